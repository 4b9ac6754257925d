// JSON Web Tokens as the login needs them: split and decode a compact JWT, check an RS256 signature against
// an RSA key from a JSON Web Key Set, and check an identity token's claims (issuer, audience, expiry, nonce).
// Needs nothing of the engine, so a server can check the game's tokens with the same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky::login {

struct Jwt {
  nlohmann::json header;
  nlohmann::json payload;
  std::string signingInput;  // "<header>.<payload>" as received
  std::string signature;     // raw bytes
};

// False (with `error`) unless `token` is three base64url segments whose first two are JSON objects.
bool DecodeJwt(const std::string& token, Jwt& out, std::string& error);

// A text member of a token's header, claims or key record; empty when absent or not a text.
std::string StringClaim(const nlohmann::json& j, const char* key);

// An RSA public key from a JWK Set, ready to verify with.
class RsaKeySet {
 public:
  RsaKeySet() = default;
  ~RsaKeySet();
  RsaKeySet(RsaKeySet&& other) noexcept;
  RsaKeySet& operator=(RsaKeySet&& other) noexcept;
  RsaKeySet(const RsaKeySet&) = delete;
  RsaKeySet& operator=(const RsaKeySet&) = delete;

  // Takes the RSA signing keys of the set ("kty" "RSA", no "use" or "use" "sig", at least 2048 bits); others
  // are skipped. False (with `error`) when the text is not a key set or holds no usable key.
  bool Parse(const std::string& jwks, std::string& error);
  bool empty() const { return keys_.empty(); }
  bool HasKey(const std::string& kid) const;

  // Checks an RS256 signature: the key named by the header's "kid" (the only key when there is no kid).
  bool VerifyRs256(const Jwt& jwt, std::string& error) const;

 private:
  struct Key {
    std::string kid;
    void* pkey = nullptr;  // EVP_PKEY
  };
  void Clear();
  std::vector<Key> keys_;
};

struct IdTokenExpectations {
  std::string issuer;
  std::string clientId;
  // Empty: the token need not carry a nonce (a refreshed identity token); otherwise it must carry this one.
  std::string nonce;
  // Empty: any subject; otherwise it must be this one (a refresh keeps the player).
  std::string subject;
  int64_t now = 0;  // seconds since the epoch
  int64_t leewaySeconds = 60;
};

// The claims of a verified identity token: "iss", "aud" (and "azp" when there are several audiences), "exp",
// "iat", "nonce", "sub". False with `error` naming the first failed check.
bool CheckIdTokenClaims(const Jwt& jwt, const IdTokenExpectations& expect, std::string& error);

}  // namespace sky::login
