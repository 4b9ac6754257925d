#include "services/platform/TokenVerifier.h"

#include <curl/curl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/core/Base64.h"

namespace sky::platformserver {

using Json = nlohmann::json;

namespace {

constexpr int kMinRsaBits = 2048;
constexpr size_t kMaxJwksBytes = 256 * 1024;
constexpr size_t kMaxTokenBytes = 16 * 1024;

EVP_PKEY* RsaPublicKey(const std::string& n, const std::string& e) {
  using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
  Bn bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr), &BN_free);
  Bn be(BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr), &BN_free);
  if (!bn || !be) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
  if (!build || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
    return nullptr;
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()), &OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                   &EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return nullptr;
  return key;
}

std::string StringMember(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool NumberMember(const Json& j, const char* key, int64_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  out = it->is_number_float() ? static_cast<int64_t>(it->get<double>()) : it->get<int64_t>();
  return true;
}

bool VerifyRs256(EVP_PKEY* key, std::string_view signingInput, const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) == 1;
}

std::shared_ptr<const RsaKeys> ParseKeys(const std::string& text, const std::string& where, std::string& error) {
  auto keys = std::make_shared<RsaKeys>();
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

  std::shared_ptr<const RsaKeys> Keys(bool refresh, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path_, ec);
    if (keys_ && (!refresh || (!ec && stamp == stamp_))) return keys_;
    if (ec) {
      error = fmt::format("key file {} cannot be read: {}", path_, ec.message());
      return keys_;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
      error = fmt::format("key file {} cannot be read", path_);
      return keys_;
    }
    auto fresh = ParseKeys(text.str(), "key file " + path_, error);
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
  std::shared_ptr<const RsaKeys> keys_;
  std::filesystem::file_time_type stamp_{};
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() + size * count > kMaxJwksBytes) return 0;  // a key set this large is not a key set
  out->append(data, size * count);
  return size * count;
}

class UrlSource : public KeySource {
 public:
  UrlSource(std::string url, int minRefreshSeconds) : url_(std::move(url)), minRefreshSeconds_(minRefreshSeconds) {}

  std::shared_ptr<const RsaKeys> Keys(bool refresh, std::string& error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    const bool due = !fetched_ || now - lastFetch_ >= std::chrono::seconds(minRefreshSeconds_);
    if (keys_ && !refresh) return keys_;
    if (!due) {
      if (!keys_) error = fmt::format("keys from {} are not available (the last fetch failed)", url_);
      return keys_;
    }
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
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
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
  std::shared_ptr<const RsaKeys> keys_;
  bool fetched_ = false;
  std::chrono::steady_clock::time_point lastFetch_{};
};

struct DecodedToken {
  Json header;
  Json payload;
  std::string_view signingInput;
  std::string signature;
};

bool Decode(const std::string& token, DecodedToken& out, std::string& why) {
  const size_t a = token.find('.');
  const size_t b = a == std::string::npos ? a : token.find('.', a + 1);
  if (a == std::string::npos || b == std::string::npos || token.find('.', b + 1) != std::string::npos) {
    why = "not a compact JWT";
    return false;
  }
  auto header = Base64UrlDecode(std::string_view(token).substr(0, a));
  auto payload = Base64UrlDecode(std::string_view(token).substr(a + 1, b - a - 1));
  auto signature = Base64UrlDecode(std::string_view(token).substr(b + 1));
  if (!header || !payload || !signature) {
    why = "a token segment is not base64url";
    return false;
  }
  out.header = Json::parse(*header, nullptr, false);
  out.payload = Json::parse(*payload, nullptr, false);
  if (!out.header.is_object() || !out.payload.is_object()) {
    why = "a token segment is not a JSON object";
    return false;
  }
  out.signingInput = std::string_view(token).substr(0, b);
  out.signature = std::move(*signature);
  return true;
}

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

RsaKeys::~RsaKeys() {
  for (Key& k : keys_) EVP_PKEY_free(static_cast<EVP_PKEY*>(k.pkey));
}

bool RsaKeys::Parse(const std::string& jwks, std::string& error) {
  const Json set = Json::parse(jwks, nullptr, false);
  if (!set.is_object() || !set.contains("keys") || !set["keys"].is_array()) {
    error = "not a JSON Web Key Set";
    return false;
  }
  for (const Json& k : set["keys"]) {
    if (!k.is_object() || StringMember(k, "kty") != "RSA") continue;
    const std::string use = StringMember(k, "use");
    const std::string alg = StringMember(k, "alg");
    if ((!use.empty() && use != "sig") || (!alg.empty() && alg != "RS256")) continue;
    auto n = Base64UrlDecode(StringMember(k, "n"));
    auto e = Base64UrlDecode(StringMember(k, "e"));
    if (!n || !e || n->empty() || e->empty()) continue;
    EVP_PKEY* key = RsaPublicKey(*n, *e);
    if (!key) continue;
    if (EVP_PKEY_get_bits(key) < kMinRsaBits) {
      EVP_PKEY_free(key);
      continue;
    }
    keys_.push_back({StringMember(k, "kid"), key});
  }
  if (keys_.empty()) {
    error = "the key set holds no RSA signing key of 2048 bits or more";
    return false;
  }
  return true;
}

void* RsaKeys::Find(const std::string& kid) const {
  if (kid.empty()) return keys_.size() == 1 ? keys_.front().pkey : nullptr;
  for (const Key& k : keys_) {
    if (k.kid == kid) return k.pkey;
  }
  return nullptr;
}

std::unique_ptr<KeySource> JwksFileKeySource(std::string path) { return std::make_unique<FileSource>(std::move(path)); }

std::unique_ptr<KeySource> JwksUrlKeySource(std::string url, int minRefreshSeconds) {
  return std::make_unique<UrlSource>(std::move(url), minRefreshSeconds);
}

TokenVerifier::TokenVerifier(std::unique_ptr<KeySource> keys, TokenRules rules, Clock clock)
    : keys_(std::move(keys)), rules_(std::move(rules)), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

std::string TokenVerifier::Describe() const { return keys_ ? keys_->Describe() : "no keys"; }

bool TokenVerifier::Verify(const std::string& token, VerifiedToken& out, std::string& why) {
  if (token.empty() || token.size() > kMaxTokenBytes) {
    why = token.empty() ? "empty token" : "token too long";
    return false;
  }
  DecodedToken jwt;
  if (!Decode(token, jwt, why)) return false;
  // The algorithm comes from our rules, never from the token: "none" or an HMAC keyed with the public key
  // would otherwise pass.
  if (StringMember(jwt.header, "alg") != "RS256") {
    why = "token not signed with RS256";
    return false;
  }
  if (!keys_) {
    why = "no keys to check tokens with";
    return false;
  }
  const std::string kid = StringMember(jwt.header, "kid");
  std::string keyError;
  std::shared_ptr<const RsaKeys> keys = keys_->Keys(false, keyError);
  void* key = keys ? keys->Find(kid) : nullptr;
  if (!key) {
    keys = keys_->Keys(true, keyError);
    key = keys ? keys->Find(kid) : nullptr;
  }
  if (!key) {
    why = keyError.empty() ? fmt::format("token signed with an unknown key \"{}\"", kid) : keyError;
    return false;
  }
  if (!VerifyRs256(static_cast<EVP_PKEY*>(key), jwt.signingInput, jwt.signature)) {
    why = "token signature does not verify";
    return false;
  }
  const int64_t now = clock_();
  int64_t exp = 0;
  if (!NumberMember(jwt.payload, "exp", exp)) {
    why = "token has no expiry";
    return false;
  }
  if (now > exp + rules_.leewaySeconds) {
    why = "token expired";
    return false;
  }
  int64_t nbf = 0;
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
  out.claims = std::move(jwt.payload);
  return true;
}

}  // namespace sky::platformserver
