// The protocol steps of a native OpenID Connect client, each a blocking call for the plug-in's worker thread:
// discovery and the provider's keys, the authorisation address (PKCE S256, state, nonce), the code exchange,
// refresh (optionally for a resource server), identity token checks, userinfo, revocation and the end-session
// address. Errors come back as one line that never holds a token.
#pragma once

#include <cstdint>
#include <string>

#include "platform/login/Jwt.h"
#include "platform/login/OidcConfig.h"
#include "platform/login/OidcHttp.h"
#include "platform/login/Pkce.h"

namespace sky::login {

struct TokenSet {
  std::string accessToken;
  std::string refreshToken;
  std::string idToken;
  int64_t expiresIn = 0;
};

enum class OidcFailure { None, Unreachable, Refused, Invalid };

class OidcClient {
 public:
  explicit OidcClient(OidcConfig config) : config_(std::move(config)) {}

  const OidcConfig& config() const { return config_; }
  bool prepared() const { return prepared_; }
  // Reads the discovery document (when configured) and the provider's keys. Safe to call again: a prepared
  // client does nothing.
  OidcFailure Prepare(std::string& error);

  std::string AuthorizationUrl(const AuthorizationRequest& request, const std::string& redirectUri) const;
  OidcFailure ExchangeCode(const std::string& code, const std::string& verifier, const std::string& redirectUri,
                           TokenSet& out, std::string& error) const;
  // `resource` empty: a token for the identity server's own userinfo.
  OidcFailure Refresh(const std::string& refreshToken, const std::string& resource, TokenSet& out,
                      std::string& error) const;
  // Signature against the provider's keys (read again once when the token names an unknown key), then the
  // claims. On success `subject` receives the token's "sub".
  bool VerifyIdToken(const std::string& idToken, const std::string& nonce, const std::string& expectedSubject,
                     int64_t now, std::string& subject, std::string& error);
  OidcFailure UserInfo(const std::string& accessToken, std::string& json, std::string& error) const;
  OidcFailure Revoke(const std::string& token, const std::string& hint, std::string& error) const;
  // Empty when the provider has no end-session endpoint.
  std::string EndSessionUrl() const;

 private:
  OidcFailure ReadTokens(const HttpAnswer& answer, TokenSet& out, std::string& error) const;
  OidcFailure FetchKeys(std::string& error);

  OidcConfig config_;
  OidcHttp http_;
  RsaKeySet keys_;
  bool prepared_ = false;
};

}  // namespace sky::login
