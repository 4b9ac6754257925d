/*
 * Keeps the login state as one versioned JSON object. Save writes a temporary file, flushes it and
 * renames it over the target, so Load meets either the previous state or the new one. Load fills a
 * local copy and hands it over only after the version matches, and drops unusable content through
 * Erase. Load and Save each spell out the key names, which must stay the same in both.
 */
#include "platform/login/TokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace sky::login {

namespace {

using Json = nlohmann::json;
constexpr int kVersion = 1;
constexpr uintmax_t kMaxFileBytes = 256 * 1024;

// A write may take only part of the bytes, so each round goes on from `done`: if 600 of 1000 go
// out first, the next call offers 400 from offset 600.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool TokenStore::Load(StoredLogin& out, std::string& error) const {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return false;
  const uintmax_t size = std::filesystem::file_size(file_, ec);
  Json j;
  // An oversized file is not read: `j` stays null and fails the object check below, as does text
  // that will not parse, since parse is told not to throw.
  if (!ec && size <= kMaxFileBytes) {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    j = Json::parse(text.str(), nullptr, false);
  }
  StoredLogin s;
  // A missing key or a value of another type leaves the field at its default instead of failing
  // the load.
  auto str = [&](const char* key, std::string& field) {
    if (j.contains(key) && j[key].is_string()) field = j[key].get<std::string>();
  };
  auto num = [&](const char* key, int64_t& field) {
    if (j.contains(key) && j[key].is_number_integer()) field = j[key].get<int64_t>();
  };
  if (!j.is_object() || !j.contains("version") || j["version"] != kVersion) {
    error = "the stored login could not be read and has been removed";
    Erase();
    return false;
  }
  str("config", s.configFingerprint);
  str("subject", s.subject);
  str("refresh_token", s.refreshToken);
  str("id_token", s.idToken);
  str("userinfo_token", s.userInfoToken);
  num("userinfo_expires_at", s.userInfoExpiresAt);
  str("api_token", s.apiToken);
  num("api_expires_at", s.apiExpiresAt);
  out = std::move(s);
  return true;
}

bool TokenStore::Save(const StoredLogin& s, std::string& error) const {
  std::error_code ec;
  const std::filesystem::path dir = file_.parent_path();
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  const Json j = {{"version", kVersion},
                  {"config", s.configFingerprint},
                  {"subject", s.subject},
                  {"refresh_token", s.refreshToken},
                  {"id_token", s.idToken},
                  {"userinfo_token", s.userInfoToken},
                  {"userinfo_expires_at", s.userInfoExpiresAt},
                  {"api_token", s.apiToken},
                  {"api_expires_at", s.apiExpiresAt}};
  // A leftover from an interrupted save has to go first, because O_EXCL refuses an existing name.
  const std::filesystem::path temp = file_.string() + ".tmp";
  ::unlink(temp.c_str());
  // Created owner-only from the start: the tokens are never readable by others, not even for a moment.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = std::string("cannot write the login state: ") + std::strerror(errno);
    return false;
  }
  const bool ok = WriteAll(fd, j.dump()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
    error = std::string("cannot write the login state: ") + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void TokenStore::Erase() const {
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

}  // namespace sky::login
