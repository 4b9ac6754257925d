// The login plug-in's configuration as the game keeps it: one set for production and one for development,
// written as the JSON text the plug-in reads, with the keys in the plug-in's order.
#pragma once

#include <string>

#include "platform/core/Fields.h"

namespace skyvane {

struct SSOPluginConfig {
  std::string client_id;
  std::string redirect_uri;
  std::string end_session_redirect_uri;
  std::string authorization_scope = "openid email profile";
  std::string discovery_uri;
  std::string authorization_endpoint_uri;
  std::string token_endpoint_uri;
  std::string end_session_endpoint;
  std::string registration_endpoint_uri;
  std::string user_info_endpoint_uri;
  bool https_required = true;
  // The desktop client's additions: the provider's issuer and keys when there is no discovery document, its
  // revocation address, and the gaming platform as the resource its tokens are for.
  std::string issuer;
  std::string jwks_uri;
  std::string revocation_endpoint_uri;
  std::string api_resource;

  void Fields(sky::FieldVisitor& v) {
    v("client_id", client_id);
    v("redirect_uri", redirect_uri);
    v("end_session_redirect_uri", end_session_redirect_uri);
    v("authorization_scope", authorization_scope);
    v("discovery_uri", discovery_uri);
    v("authorization_endpoint_uri", authorization_endpoint_uri);
    v("token_endpoint_uri", token_endpoint_uri);
    v("end_session_endpoint", end_session_endpoint);
    v("registration_endpoint_uri", registration_endpoint_uri);
    v("user_info_endpoint_uri", user_info_endpoint_uri);
    v("https_required", https_required);
    v("issuer", issuer);
    v("jwks_uri", jwks_uri);
    v("revocation_endpoint_uri", revocation_endpoint_uri);
    v("api_resource", api_resource);
  }
};

}  // namespace skyvane
