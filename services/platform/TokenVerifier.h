// Checks the bearer tokens the game sends: compact JWTs signed with RS256, verified against the RSA keys of a
// JSON Web Key Set (the login's own JWT code), then an access token's claims (expiry, not-before, issuer and audience when configured). The keys
// come from a KeySource: a JWKS file (the server's own development keys, or a provider's key file) or a JWKS
// address (an identity provider's published keys, fetched again when a token names a key not yet known).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/login/Jwt.h"

namespace sky::platformserver {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The current keys; `refresh` asks for a fresh copy (a token named an unknown key). Null when none could be
  // had; `error` says why.
  virtual std::shared_ptr<const login::RsaKeySet> Keys(bool refresh, std::string& error) = 0;
  virtual std::string Describe() const = 0;
};

// A JWKS file, read when first needed and again when it has changed on disk.
std::unique_ptr<KeySource> JwksFileKeySource(std::string path);
// A JWKS address (http or https), fetched when first needed and again on an unknown key, at most once every
// `minRefreshSeconds` so a stream of forged key ids cannot make the server hammer the provider.
std::unique_ptr<KeySource> JwksUrlKeySource(std::string url, int minRefreshSeconds = 30);

struct TokenRules {
  std::string issuer;    // empty: any
  std::string audience;  // empty: any
  int64_t leewaySeconds = 30;
};

struct VerifiedToken {
  std::string subject;
  std::string name;  // "preferred_username", else "name", else the subject
  nlohmann::json claims;
};

class TokenVerifier {
 public:
  using Clock = std::function<int64_t()>;  // seconds since the epoch

  TokenVerifier(std::unique_ptr<KeySource> keys, TokenRules rules, Clock clock = {});

  // False with `why` (safe to log: it never holds the token) when the token is not valid now.
  bool Verify(const std::string& token, VerifiedToken& out, std::string& why);
  std::string Describe() const;

 private:
  std::unique_ptr<KeySource> keys_;
  TokenRules rules_;
  Clock clock_;
};

}  // namespace sky::platformserver
