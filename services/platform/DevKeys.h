// The platform server's own signing key for local play and tests, until an identity provider's keys are
// configured: an RSA key pair kept in a folder (private.pem, owner-only; jwks.json, the public half as a JSON
// Web Key Set the verifier reads like any provider's), and RS256 tokens signed with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace sky::platformserver {

class DevKeys {
 public:
  ~DevKeys();
  DevKeys(const DevKeys&) = delete;
  DevKeys& operator=(const DevKeys&) = delete;

  // Loads the key pair from `folder`, or makes one there when it has none. Null with `error` on failure.
  static std::unique_ptr<DevKeys> OpenOrCreate(const std::string& folder, std::string& error);

  const std::string& jwksPath() const { return jwksPath_; }
  const std::string& kid() const { return kid_; }

  // A compact RS256 JWT of `claims` (the header names this key).
  std::string Sign(const nlohmann::json& claims) const;
  // A token for a player: sub, preferred_username, iat, exp = now + ttl, plus issuer and audience if given.
  std::string PlayerToken(const std::string& subject, const std::string& name, int64_t ttlSeconds,
                          const std::string& issuer = {}, const std::string& audience = {}) const;

 private:
  DevKeys() = default;
  void* pkey_ = nullptr;  // EVP_PKEY
  std::string kid_;
  std::string jwksPath_;
};

}  // namespace sky::platformserver
