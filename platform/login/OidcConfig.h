// The login plug-in's configuration: the JSON text the game hands to setConfigValues, with the identity
// server's addresses for the game's client. Addresses may come from the text itself or, when it names a
// discovery document, from that document.
#pragma once

#include <string>

#include "platform/core/Fields.h"

namespace sky::login {

struct OidcConfig {
  std::string client_id;
  // The loopback redirect, e.g. "http://127.0.0.1/oauth2redirect"; the port is chosen at each login.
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
  // Beyond the phone plug-in's keys: what the desktop client needs to check tokens and to end a session.
  std::string issuer;
  std::string jwks_uri;
  std::string revocation_endpoint_uri;
  // The gaming platform as a resource server: the token handed out by getToken is issued for it.
  std::string api_resource;

  // The keys in the plug-in's order: the same declaration reads the text and lets the game keep the settings.
  void Fields(FieldVisitor& v) {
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

// Reads the configuration text. False (with `error`) when it is not a JSON object or a key has the wrong type.
bool ParseOidcConfig(const std::string& text, OidcConfig& out, std::string& error);

// Whether an address may carry the login: https, or http only to this machine's loopback (RFC 8252 section 8.3)
// when https is required; http anywhere otherwise.
bool EndpointAllowed(const std::string& url, bool httpsRequired);
bool IsLoopbackHttpUrl(const std::string& url);

// What a login needs: a client, a loopback redirect, and the endpoints (or a discovery document), all allowed.
// `why` names the first thing missing.
bool ConfigUsable(const OidcConfig& config, std::string& why);

// Fills the endpoints the configuration leaves empty from a discovery document, whose issuer must match the
// configured one when both are set. False (with `error`) on a malformed document.
bool ApplyDiscovery(OidcConfig& config, const std::string& document, std::string& error);

// A digest of what identifies the client and its provider: stored with the login state, so a state kept for
// another configuration is noticed (hasConfigurationChanged).
std::string ConfigFingerprint(const OidcConfig& config);

}  // namespace sky::login
