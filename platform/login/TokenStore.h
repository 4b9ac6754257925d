// The login state kept between runs: the refresh token and the latest tokens with their expiry, the player's
// subject, and the fingerprint of the configuration they were issued under. One file, readable and writable
// by its owner only (0600, in a 0700 folder), written whole through a temporary file so a crash never leaves
// half of it. Nothing here is ever logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace sky::login {

struct StoredLogin {
  std::string configFingerprint;
  std::string subject;
  std::string refreshToken;
  std::string idToken;
  // The token for reading the player's profile at the identity server.
  std::string userInfoToken;
  int64_t userInfoExpiresAt = 0;
  // The token the game sends to the gaming platform.
  std::string apiToken;
  int64_t apiExpiresAt = 0;

  bool empty() const { return refreshToken.empty() && apiToken.empty() && userInfoToken.empty(); }
};

class TokenStore {
 public:
  explicit TokenStore(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }
  // False when there is no state; a file that cannot be read as one is removed (with `error` saying so),
  // so a damaged file costs a login, never a crash.
  bool Load(StoredLogin& out, std::string& error) const;
  bool Save(const StoredLogin& state, std::string& error) const;
  void Erase() const;

 private:
  std::filesystem::path file_;
};

}  // namespace sky::login
