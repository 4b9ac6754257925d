/*
 * Carries out the client side of an OpenID Connect login over http_. Prepare comes first: it
 * completes config_ from the discovery document and loads keys_, which the other calls draw on.
 * AuthorizationUrl then gives the address for the browser, ExchangeCode turns the returned code
 * into tokens, and VerifyIdToken checks who the player is; Refresh later renews the tokens through
 * the same ReadTokens. For the requests, no connection is reported as Unreachable, a status other
 * than 200 as Refused, and an unusable body as Invalid.
 */
#include "platform/login/OidcClient.h"

#include <nlohmann/json.hpp>

namespace sky::login {

namespace {

using Json = nlohmann::json;

std::string Unreachable(const HttpAnswer& a) { return "the identity provider is unreachable (" + a.error + ")"; }

// "invalid_grant (refresh token already used)": the provider's own error words, which never echo a token.
std::string ProviderError(const HttpAnswer& a) {
  // A body that is not JSON, such as a proxy's HTML page, becomes a discarded value instead of an
  // exception, and the text with the status number stands.
  Json j = Json::parse(a.body, nullptr, false);
  std::string text = "the identity provider answered " + std::to_string(a.status);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) {
    text = j["error"].get<std::string>();
    if (j.contains("error_description") && j["error_description"].is_string())
      text += " (" + j["error_description"].get<std::string>() + ")";
  }
  // The provider decides how long its words are, so the message is capped at 200 bytes.
  if (text.size() > 200) text.resize(200);
  return text;
}

// A configured address may already have a query: "/auth?p=x" is continued with "&", "/auth" with
// "?".
std::string Append(const std::string& url, const std::string& query) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

}  // namespace

OidcFailure OidcClient::Prepare(std::string& error) {
  // Once it has succeeded, further calls cost no request. After a failure the flag stays false, so
  // the next call starts over from discovery.
  if (prepared_) return OidcFailure::None;
  if (!config_.discovery_uri.empty()) {
    const HttpAnswer a = http_.Get(config_.discovery_uri);
    if (!a.connected) {
      error = Unreachable(a);
      return OidcFailure::Unreachable;
    }
    if (a.status != 200) {
      error = "the discovery document could not be read (" + std::to_string(a.status) + ")";
      return OidcFailure::Refused;
    }
    // This has to come before FetchKeys, which takes jwks_uri from config_.
    if (!ApplyDiscovery(config_, a.body, error)) return OidcFailure::Invalid;
  }
  const OidcFailure keys = FetchKeys(error);
  prepared_ = keys == OidcFailure::None;
  return keys;
}

OidcFailure OidcClient::FetchKeys(std::string& error) {
  const HttpAnswer a = http_.Get(config_.jwks_uri);
  if (!a.connected) {
    error = Unreachable(a);
    return OidcFailure::Unreachable;
  }
  if (a.status != 200) {
    error = "the provider's keys could not be read (" + std::to_string(a.status) + ")";
    return OidcFailure::Refused;
  }
  // Parsing into a local matters because Parse empties its set first: a bad answer would otherwise
  // cost the keys already held.
  RsaKeySet keys;
  if (!keys.Parse(a.body, error)) return OidcFailure::Invalid;
  keys_ = std::move(keys);
  return OidcFailure::None;
}

std::string OidcClient::AuthorizationUrl(const AuthorizationRequest& r, const std::string& redirectUri) const {
  std::string scope = config_.authorization_scope;
  // Only the hash of the verifier travels through the browser; the verifier itself goes out later
  // in ExchangeCode, so a caught code is of no use without it. The state comes back with the
  // redirect and the nonce inside the identity token, so the caller must keep all three until
  // then.
  std::string query = "response_type=code&client_id=" + UrlEncode(config_.client_id) +
                      "&redirect_uri=" + UrlEncode(redirectUri) + "&state=" + UrlEncode(r.state) +
                      "&nonce=" + UrlEncode(r.nonce) + "&code_challenge=" + UrlEncode(CodeChallengeS256(r.verifier)) +
                      "&code_challenge_method=S256";
  // A refresh token is only issued with offline access on a consent prompt.
  if (scope.find("offline_access") != std::string::npos) query += "&prompt=consent";
  if (!config_.api_resource.empty()) query += "&resource=" + UrlEncode(config_.api_resource);
  query += "&scope=" + UrlEncode(scope);
  return Append(config_.authorization_endpoint_uri, query);
}

// Shared by ExchangeCode and Refresh. `out` is assigned only at the very end, so a failed refresh
// leaves the caller's tokens as they were.
OidcFailure OidcClient::ReadTokens(const HttpAnswer& a, TokenSet& out, std::string& error) const {
  if (!a.connected) {
    error = Unreachable(a);
    return OidcFailure::Unreachable;
  }
  if (a.status != 200) {
    error = ProviderError(a);
    return OidcFailure::Refused;
  }
  Json j = Json::parse(a.body, nullptr, false);
  if (!j.is_object() || !j.contains("access_token") || !j["access_token"].is_string()) {
    error = "the token answer is malformed";
    return OidcFailure::Invalid;
  }
  TokenSet t;
  t.accessToken = j["access_token"].get<std::string>();
  // Only the access token is mandatory. The other members count as absent when missing or of the
  // wrong type, and their TokenSet defaults remain; a caller has to expect no new refresh token.
  if (j.contains("refresh_token") && j["refresh_token"].is_string()) t.refreshToken = j["refresh_token"].get<std::string>();
  if (j.contains("id_token") && j["id_token"].is_string()) t.idToken = j["id_token"].get<std::string>();
  // Only a whole number is taken; "3600" in quotes or 3600.5 is ignored.
  if (j.contains("expires_in") && j["expires_in"].is_number_integer()) t.expiresIn = j["expires_in"].get<int64_t>();
  if (t.accessToken.empty()) {
    error = "the token answer holds an empty token";
    return OidcFailure::Invalid;
  }
  out = std::move(t);
  return OidcFailure::None;
}

OidcFailure OidcClient::ExchangeCode(const std::string& code, const std::string& verifier,
                                     const std::string& redirectUri, TokenSet& out, std::string& error) const {
  // The provider compares these with the login's start: redirectUri must be the one given to
  // AuthorizationUrl, and verifier the one its challenge was made from. No client secret is sent,
  // so the verifier is what ties the code to this client.
  const HttpAnswer a = http_.PostForm(config_.token_endpoint_uri, {{"grant_type", "authorization_code"},
                                                                   {"code", code},
                                                                   {"redirect_uri", redirectUri},
                                                                   {"client_id", config_.client_id},
                                                                   {"code_verifier", verifier}});
  return ReadTokens(a, out, error);
}

OidcFailure OidcClient::Refresh(const std::string& refreshToken, const std::string& resource, TokenSet& out,
                                std::string& error) const {
  FormFields form = {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}, {"client_id", config_.client_id}};
  // An empty resource is left out rather than sent as an empty field.
  if (!resource.empty()) form.emplace_back("resource", resource);
  return ReadTokens(http_.PostForm(config_.token_endpoint_uri, form), out, error);
}

// Decodes, checks the signature, then the claims; `subject` is written only when all three pass.
// It is not const because an unknown key id can replace keys_.
bool OidcClient::VerifyIdToken(const std::string& idToken, const std::string& nonce,
                               const std::string& expectedSubject, int64_t now, std::string& subject,
                               std::string& error) {
  Jwt jwt;
  if (!DecodeJwt(idToken, jwt, error)) return false;
  const std::string kid = jwt.header.contains("kid") && jwt.header["kid"].is_string() ? jwt.header["kid"].get<std::string>() : "";
  // The provider may have rotated its keys since we read them.
  if (!kid.empty() && !keys_.HasKey(kid)) {
    std::string ignored;
    // The result is ignored on purpose: if the fetch fails, keys_ is unchanged and VerifyRs256
    // below reports the unknown key. There is at most one fetch per call.
    FetchKeys(ignored);
  }
  // The signature comes first, so no claim is judged before its origin is proven.
  if (!keys_.VerifyRs256(jwt, error)) return false;
  // The members are filled by position, four texts in a row, so reordering the struct would mix
  // them up without a compile error. The leeway keeps its default of 60 seconds.
  IdTokenExpectations expect{config_.issuer, config_.client_id, nonce, expectedSubject, now};
  if (!CheckIdTokenClaims(jwt, expect, error)) return false;
  // This cannot fail, since CheckIdTokenClaims has refused a missing, empty or non-text "sub".
  subject = jwt.payload["sub"].get<std::string>();
  return true;
}

// Needs an access token but does not compare the answer's "sub" with the verified identity token;
// that is up to the caller.
OidcFailure OidcClient::UserInfo(const std::string& accessToken, std::string& json, std::string& error) const {
  if (config_.user_info_endpoint_uri.empty()) {
    error = "the provider has no userinfo endpoint";
    return OidcFailure::Invalid;
  }
  const HttpAnswer a = http_.Get(config_.user_info_endpoint_uri, accessToken);
  if (!a.connected) {
    error = Unreachable(a);
    return OidcFailure::Unreachable;
  }
  if (a.status != 200) {
    error = "userinfo: " + ProviderError(a);
    return OidcFailure::Refused;
  }
  Json j = Json::parse(a.body, nullptr, false);
  if (!j.is_object()) {
    error = "userinfo is not a JSON object";
    return OidcFailure::Invalid;
  }
  // The caller gets the parsed object written out again as compact text, not the body byte for
  // byte.
  json = j.dump();
  return OidcFailure::None;
}

OidcFailure OidcClient::Revoke(const std::string& token, const std::string& hint, std::string& error) const {
  // Without a revocation endpoint there is nothing to ask, and this counts as success so that a
  // sign-out can go on.
  if (config_.revocation_endpoint_uri.empty()) return OidcFailure::None;
  const HttpAnswer a = http_.PostForm(config_.revocation_endpoint_uri,
                                      {{"token", token}, {"token_type_hint", hint}, {"client_id", config_.client_id}});
  if (!a.connected) {
    error = Unreachable(a);
    return OidcFailure::Unreachable;
  }
  if (a.status != 200) {
    error = "revocation: " + ProviderError(a);
    return OidcFailure::Refused;
  }
  return OidcFailure::None;
}

std::string OidcClient::EndSessionUrl() const {
  // Empty means the provider offers no such page, so the caller must test for it before opening a
  // browser.
  if (config_.end_session_endpoint.empty()) return std::string();
  // No id_token_hint: the address goes to the browser (its history, the process list), and a token never
  // should. The provider then asks the player to confirm, which is what a sign-out from the game means.
  return Append(config_.end_session_endpoint, "client_id=" + UrlEncode(config_.client_id));
}

}  // namespace sky::login
