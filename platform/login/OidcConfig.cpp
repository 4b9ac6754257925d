/*
 * Turns the configuration text into an OidcConfig and decides which addresses a login may use.
 * ParseOidcConfig comes first, then ConfigUsable, and ApplyDiscovery once a discovery document has
 * been fetched. The checks on configured and discovered endpoints share one rule, EndpointAllowed,
 * which cuts the host out of the address with HostOf. ConfigFingerprint stands apart from this
 * path and reduces the identifying settings to a short text.
 */
#include "platform/login/OidcConfig.h"

#include <nlohmann/json.hpp>

#include "platform/content/Sha256.h"
#include "platform/core/Base64.h"

namespace sky::login {

namespace {

using Json = nlohmann::json;

// A missing or null key counts as success and leaves `out` untouched, so callers that require the
// value must test it for empty themselves. Only a value of another type is an error.
bool ReadString(const Json& j, const char* key, std::string& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = std::string("\"") + key + "\" is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

std::string HostOf(const std::string& url, size_t schemeLength) {
  std::string rest = url.substr(schemeLength);
  const size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  if (authority.find('@') != std::string::npos) return std::string();  // no user info in our addresses
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool IsLoopbackHttpUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0) return false;
  const std::string host = HostOf(url, 7);
  // The whole host is compared, so "127.0.0.1.example.com" does not pass, and neither does the
  // name "localhost".
  return host == "127.0.0.1" || host == "[::1]";
}

bool EndpointAllowed(const std::string& url, bool httpsRequired) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  if (url.rfind("https://", 0) == 0) return !HostOf(url, 8).empty();
  if (url.rfind("http://", 0) == 0) return !HostOf(url, 7).empty() && (!httpsRequired || IsLoopbackHttpUrl(url));
  return false;
}

bool ParseOidcConfig(const std::string& text, OidcConfig& out, std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // test catches.
  const sky::Json j = sky::Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the configuration is not a JSON object";
    return false;
  }
  // Reading into a local keeps `out` as it was when a key has the wrong type.
  OidcConfig c;
  ReadContext ctx("login configuration");
  ctx.set_ignoreUnknownKeys(true);
  FieldCodec<OidcConfig>::Read(c, j, ctx);
  if (ctx.errors() != 0) {
    error = "a key of the configuration has the wrong type";
    return false;
  }
  out = std::move(c);
  return true;
}

bool ConfigUsable(const OidcConfig& c, std::string& why) {
  if (c.client_id.empty()) {
    why = "no client_id";
    return false;
  }
  // The redirect is always a loopback listener of ours, whatever https_required says.
  if (!IsLoopbackHttpUrl(c.redirect_uri)) {
    why = "redirect_uri is not an http://127.0.0.1 address";
    return false;
  }
  // With a discovery document the endpoints may still be empty here, so only its own address is
  // checked; ApplyDiscovery checks the rest after merging.
  if (!c.discovery_uri.empty()) {
    if (!EndpointAllowed(c.discovery_uri, c.https_required)) {
      why = "discovery_uri is not an allowed address";
      return false;
    }
    return true;
  }
  const std::pair<const char*, const std::string*> needed[] = {
      {"authorization_endpoint_uri", &c.authorization_endpoint_uri},
      {"token_endpoint_uri", &c.token_endpoint_uri},
      {"jwks_uri", &c.jwks_uri},
      {"issuer", &c.issuer},
  };
  for (const auto& [key, value] : needed) {
    if (value->empty()) {
      why = std::string("no ") + key + " and no discovery_uri";
      return false;
    }
  }
  const std::string* endpoints[] = {&c.authorization_endpoint_uri, &c.token_endpoint_uri, &c.jwks_uri,
                                    &c.user_info_endpoint_uri, &c.end_session_endpoint, &c.revocation_endpoint_uri};
  for (const std::string* e : endpoints) {
    if (!e->empty() && !EndpointAllowed(*e, c.https_required)) {
      why = "an endpoint is not an allowed address";
      return false;
    }
  }
  return true;
}

bool ApplyDiscovery(OidcConfig& c, const std::string& document, std::string& error) {
  Json j = Json::parse(document, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the discovery document is not a JSON object";
    return false;
  }
  std::string issuer;
  if (!ReadString(j, "issuer", issuer, error)) return false;
  if (issuer.empty()) {
    error = "the discovery document names no issuer";
    return false;
  }
  if (!c.issuer.empty() && c.issuer != issuer) {
    error = "the discovery document is for another issuer";
    return false;
  }
  c.issuer = issuer;
  const std::pair<const char*, std::string*> fields[] = {
      {"authorization_endpoint", &c.authorization_endpoint_uri},
      {"token_endpoint", &c.token_endpoint_uri},
      {"userinfo_endpoint", &c.user_info_endpoint_uri},
      {"end_session_endpoint", &c.end_session_endpoint},
      {"registration_endpoint", &c.registration_endpoint_uri},
      {"jwks_uri", &c.jwks_uri},
      {"revocation_endpoint", &c.revocation_endpoint_uri},
  };
  for (const auto& [key, field] : fields) {
    std::string value;
    if (!ReadString(j, key, value, error)) return false;
    // A configured address wins over the document's. The document's value is still read first, so
    // a wrong type fails even for a field that is already set.
    if (field->empty()) *field = value;
  }
  if (c.authorization_endpoint_uri.empty() || c.token_endpoint_uri.empty() || c.jwks_uri.empty()) {
    error = "the discovery document lacks the authorization, token or key address";
    return false;
  }
  // This looks at the merged result, so addresses from the configuration are covered too, which
  // ConfigUsable passed over because discovery_uri was set.
  const std::string* endpoints[] = {&c.authorization_endpoint_uri, &c.token_endpoint_uri, &c.jwks_uri,
                                    &c.user_info_endpoint_uri, &c.end_session_endpoint, &c.revocation_endpoint_uri};
  for (const std::string* e : endpoints) {
    if (!e->empty() && !EndpointAllowed(*e, c.https_required)) {
      error = "the discovery document names an address that is not allowed";
      return false;
    }
  }
  return true;
}

std::string ConfigFingerprint(const OidcConfig& c) {
  // The JSON object sorts its keys, so the order of this list does not matter, but renaming a key
  // or adding one changes every digest and makes kept logins look foreign.
  const Json j = {{"client_id", c.client_id},          {"redirect_uri", c.redirect_uri},
                  {"scope", c.authorization_scope},    {"discovery", c.discovery_uri},
                  {"authorization", c.authorization_endpoint_uri}, {"token", c.token_endpoint_uri},
                  {"issuer", c.issuer},                {"resource", c.api_resource}};
  const std::string text = j.dump();
  const Sha256Digest digest = Sha256::Of(text);
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace sky::login
