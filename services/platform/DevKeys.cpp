/*
 * Keeps an RSA key pair in a folder and signs JWTs with it. OpenOrCreate is the way to get an
 * instance: it loads or generates the private key, derives the key id from it and writes the
 * public key set. After that the object is only read: PlayerToken assembles the claims and hands
 * them to Sign, which puts the same key id in the header as the key set carries.
 */
#include "services/platform/DevKeys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/Base64.h"

namespace sky::platformserver {

namespace {

// Returns the number as big-endian bytes without leading zeros, the form a JWK takes before
// Base64url; 65537 becomes the bytes 01 00 01. OpenSSL allocates the number because `bn` starts as
// null, so it is freed here. Empty when the key lacks the parameter.
std::string BigNumParam(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
  std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(bn);
  return bytes;
}

// Writes a sibling ".partial" file and renames it over the target, so a failed write leaves the
// earlier target as it was and a reader does not meet half a file.
bool WriteOwnerOnly(const std::filesystem::path& file, const std::string& bytes) {
  const std::filesystem::path partial = file.string() + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return false;
  ::chmod(partial.c_str(), 0600);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // The close is checked too, because buffered bytes may fail only when they are flushed.
  if (std::fclose(out) != 0 || !ok) return false;
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  return !ec;
}

}  // namespace

DevKeys::~DevKeys() { EVP_PKEY_free(static_cast<EVP_PKEY*>(pkey_)); }

std::unique_ptr<DevKeys> DevKeys::OpenOrCreate(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path privatePath = std::filesystem::path(folder) / "private.pem";
  std::unique_ptr<DevKeys> keys(new DevKeys());
  keys->jwksPath_ = (std::filesystem::path(folder) / "jwks.json").string();

  EVP_PKEY* key = nullptr;
  if (FILE* in = std::fopen(privatePath.c_str(), "rb")) {
    key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    // A file that does not parse is an error rather than a reason to make a new key, which would
    // overwrite it and leave tokens signed with the old key unverifiable.
    if (!key) {
      error = fmt::format("{} is not a PEM private key", privatePath.string());
      return nullptr;
    }
  } else {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
    if (!key) {
      error = "the signing key could not be made";
      return nullptr;
    }
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    const std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    if (!WriteOwnerOnly(privatePath, pem)) {
      // `keys` does not own the key until pkey_ is set below, so this path has to free it itself.
      EVP_PKEY_free(key);
      error = fmt::format("{} cannot be written", privatePath.string());
      return nullptr;
    }
  }
  keys->pkey_ = key;
  const std::string n = BigNumParam(key, OSSL_PKEY_PARAM_RSA_N);
  const std::string e = BigNumParam(key, OSSL_PKEY_PARAM_RSA_E);
  // The key id is derived from the key, so a key set written again names the same key.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(n.data(), n.size(), digest, &length, EVP_sha256(), nullptr);
  // Twelve bytes of the SHA-256 digest make exactly 16 Base64url characters, with no padding
  // needed.
  keys->kid_ = Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), 12));
  const nlohmann::json jwks = {
      {"keys",
       {{{"kty", "RSA"}, {"use", "sig"}, {"alg", "RS256"}, {"kid", keys->kid_}, {"n", Base64UrlEncode(n)},
         {"e", Base64UrlEncode(e)}}}}};
  // Written on each open, not only for a new key, so the public file always matches the private
  // key just loaded.
  if (!WriteOwnerOnly(keys->jwksPath_, jwks.dump())) {
    error = fmt::format("{} cannot be written", keys->jwksPath_);
    return nullptr;
  }
  return keys;
}

// Builds header.claims.signature. The signature covers the two encoded parts and the dot between
// them, so `input` must go out exactly as it was signed. An empty string means that signing
// failed.
std::string DevKeys::Sign(const nlohmann::json& claims) const {
  const nlohmann::json header = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", kid_}};
  const std::string input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  size_t size = 0;
  // The first EVP_DigestSign call has no output buffer and only reports the size needed, 256 bytes
  // for a 2048-bit key; the second one signs, and `size` then holds the length really used.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(pkey_)) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
    return {};
  std::string signature(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
    return {};
  signature.resize(size);
  return input + "." + Base64UrlEncode(signature);
}

// Times are whole seconds since the Unix epoch: issued at 1000 with a ttl of 60, the token expires
// at 1060. A zero or negative ttl gives a token that is already expired. An empty issuer or
// audience is left out of the claims instead of being sent as an empty string.
std::string DevKeys::PlayerToken(const std::string& subject, const std::string& name, int64_t ttlSeconds,
                                 const std::string& issuer, const std::string& audience) const {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  nlohmann::json claims = {{"sub", subject}, {"preferred_username", name}, {"iat", now}, {"exp", now + ttlSeconds}};
  if (!issuer.empty()) claims["iss"] = issuer;
  if (!audience.empty()) claims["aud"] = audience;
  return Sign(claims);
}

}  // namespace sky::platformserver
