/*
 * Decides whether a token is acceptable now and, if so, hands back who it names. The flow is size
 * check, decoding, key lookup, signature, then the time, issuer and audience claims, and last the
 * copy of subject and name. Keys come from a file or a URL source, each caching its last good set
 * under its own mutex and lending it as a shared pointer, so a set in use outlives its
 * replacement. A source whose refresh fails goes on serving the set it already has and puts the
 * reason in the error string.
 */
#include "services/platform/TokenVerifier.h"

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace sky::platformserver {

using Json = nlohmann::json;

namespace {

constexpr size_t kMaxJwksBytes = 256 * 1024;
constexpr size_t kMaxTokenBytes = 16 * 1024;

// Absent and non-string members both come back as an empty string, so callers treat "missing" and
// "empty" alike.
std::string StringMember(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Leaves `out` untouched on false. Fractional values are cut toward zero: 1700000000.9 becomes
// 1700000000.
bool NumberMember(const Json& j, const char* key, int64_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  out = it->is_number_float() ? static_cast<int64_t>(it->get<double>()) : it->get<int64_t>();
  return true;
}

std::shared_ptr<const login::RsaKeySet> ParseKeys(const std::string& text, const std::string& where, std::string& error) {
  auto keys = std::make_shared<login::RsaKeySet>();
  std::string why;
  if (!keys->Parse(text, why)) {
    error = fmt::format("{}: {}", where, why);
    return nullptr;
  }
  return keys;
}

class FileSource : public KeySource {
 public:
  explicit FileSource(std::string path) : path_(std::move(path)) {}

  std::shared_ptr<const login::RsaKeySet> Keys(bool refresh, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path_, ec);
    // A change on disk is noticed when a refresh is asked for, not on ordinary calls. An unchanged
    // time stamp then saves reading the file again.
    if (keys_ && (!refresh || (!ec && stamp == stamp_))) return keys_;
    if (ec) {
      error = fmt::format("key file {} cannot be read: {}", path_, ec.message());
      return keys_;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open sets the fail bit without end-of-file and is caught here. An empty file gets
    // past this and is left to the parser.
    if (!in && !in.eof()) {
      error = fmt::format("key file {} cannot be read", path_);
      return keys_;
    }
    auto fresh = ParseKeys(text.str(), "key file " + path_, error);
    // The stamp, taken before the read, is stored only with a set that parsed. A file caught
    // half-written therefore still looks changed at the next refresh and is read again.
    if (fresh) {
      keys_ = std::move(fresh);
      stamp_ = stamp;
    }
    return keys_;
  }
  std::string Describe() const override { return "key file " + path_; }

 private:
  std::string path_;
  std::mutex mutex_;
  std::shared_ptr<const login::RsaKeySet> keys_;
  std::filesystem::file_time_type stamp_{};
};

// libcurl calls this once per chunk. Returning fewer bytes than were offered makes it abort the
// transfer with a write error, which Fetch reports as a failure.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() + size * count > kMaxJwksBytes) return 0;  // a key set this large is not a key set
  out->append(data, size * count);
  return size * count;
}

class UrlSource : public KeySource {
 public:
  UrlSource(std::string url, int minRefreshSeconds) : url_(std::move(url)), minRefreshSeconds_(minRefreshSeconds) {}

  std::shared_ptr<const login::RsaKeySet> Keys(bool refresh, std::string& error) override {
    // Held during the fetch too, so concurrent callers wait for one download, up to its
    // five-second timeout, instead of each starting their own.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // With a 30 second minimum and a fetch at second 0, a refresh at second 10 gets the cached set
    // and one at second 30 goes out again.
    const bool due = !fetched_ || now - lastFetch_ >= std::chrono::seconds(minRefreshSeconds_);
    if (keys_ && !refresh) return keys_;
    if (!due) {
      if (!keys_) error = fmt::format("keys from {} are not available (the last fetch failed)", url_);
      return keys_;
    }
    // Recorded before the attempt, so a failed fetch also counts against the interval.
    fetched_ = true;
    lastFetch_ = now;
    std::string body;
    if (!Fetch(body, error)) return keys_;
    if (auto fresh = ParseKeys(body, "keys from " + url_, error)) keys_ = std::move(fresh);
    return keys_;
  }
  std::string Describe() const override { return "keys from " + url_; }

 private:
  bool Fetch(std::string& body, std::string& error) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
      error = "no HTTP client for the key set";
      return false;
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports CURLE_OK for an HTTP error page as well, so the status has to be checked
    // separately.
    if (code != CURLE_OK || status != 200) {
      error = code != CURLE_OK ? fmt::format("keys from {}: {}", url_, curl_easy_strerror(code))
                               : fmt::format("keys from {}: HTTP {}", url_, status);
      return false;
    }
    return true;
  }

  std::string url_;
  int minRefreshSeconds_;
  std::mutex mutex_;
  std::shared_ptr<const login::RsaKeySet> keys_;
  bool fetched_ = false;
  std::chrono::steady_clock::time_point lastFetch_{};
};

// The JWT standard allows "aud" to be one string or an array. With ["game","web"], an audience of
// "web" matches; non-string elements are skipped.
bool AudienceMatches(const Json& payload, const std::string& audience) {
  auto it = payload.find("aud");
  if (it == payload.end()) return false;
  if (it->is_string()) return it->get<std::string>() == audience;
  if (it->is_array()) {
    for (const Json& a : *it) {
      if (a.is_string() && a.get<std::string>() == audience) return true;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<KeySource> JwksFileKeySource(std::string path) { return std::make_unique<FileSource>(std::move(path)); }

std::unique_ptr<KeySource> JwksUrlKeySource(std::string url, int minRefreshSeconds) {
  return std::make_unique<UrlSource>(std::move(url), minRefreshSeconds);
}

TokenVerifier::TokenVerifier(std::unique_ptr<KeySource> keys, TokenRules rules, Clock clock)
    : keys_(std::move(keys)), rules_(std::move(rules)), clock_(std::move(clock)) {
  // An empty std::function throws when called, so a missing clock is replaced by the system time
  // in whole seconds.
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

std::string TokenVerifier::Describe() const { return keys_ ? keys_->Describe() : "no keys"; }

// `out` is first written after the signature and all configured rules have passed. A token that
// fails on its missing subject has by then cleared `out.subject`.
bool TokenVerifier::Verify(const std::string& token, VerifiedToken& out, std::string& why) {
  if (token.empty() || token.size() > kMaxTokenBytes) {
    why = token.empty() ? "empty token" : "token too long";
    return false;
  }
  login::Jwt jwt;
  if (!login::DecodeJwt(token, jwt, why)) return false;
  if (!keys_) {
    why = "no keys to check tokens with";
    return false;
  }
  const std::string kid = StringMember(jwt.header, "kid");
  std::string keyError;
  std::shared_ptr<const login::RsaKeySet> keys = keys_->Keys(false, keyError);
  // A key id not yet known may be a key the provider has just rotated in.
  if (!keys || (!kid.empty() && !keys->HasKey(kid))) keys = keys_->Keys(true, keyError);
  if (!keys) {
    why = keyError;
    return false;
  }
  // No claim is read from the payload before the signature is accepted; until then only the
  // header's key id has been used, to pick keys.
  if (!keys->VerifyRs256(jwt, why)) return false;
  const int64_t now = clock_();
  int64_t exp = 0;
  if (!NumberMember(jwt.payload, "exp", exp)) {
    why = "token has no expiry";
    return false;
  }
  // With an expiry of 1000 and a leeway of 30, the token is accepted up to and including second
  // 1030.
  if (now > exp + rules_.leewaySeconds) {
    why = "token expired";
    return false;
  }
  int64_t nbf = 0;
  // Unlike the expiry, not-before is optional. With a value of 1000 and a leeway of 30, the token
  // is accepted from second 970.
  if (NumberMember(jwt.payload, "nbf", nbf) && now + rules_.leewaySeconds < nbf) {
    why = "token not valid yet";
    return false;
  }
  if (!rules_.issuer.empty() && StringMember(jwt.payload, "iss") != rules_.issuer) {
    why = "token from another issuer";
    return false;
  }
  if (!rules_.audience.empty() && !AudienceMatches(jwt.payload, rules_.audience)) {
    why = "token for another audience";
    return false;
  }
  out.subject = StringMember(jwt.payload, "sub");
  if (out.subject.empty()) {
    why = "token has no subject";
    return false;
  }
  out.name = StringMember(jwt.payload, "preferred_username");
  if (out.name.empty()) out.name = StringMember(jwt.payload, "name");
  if (out.name.empty()) out.name = out.subject;
  // Moves the payload away, so this must stay after the last read of a claim.
  out.claims = std::move(jwt.payload);
  return true;
}

}  // namespace sky::platformserver
