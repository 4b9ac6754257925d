// An RSA key made for one test, which signs JWTs and publishes itself as a JSON Web Key Set, like a provider.
#pragma once

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Base64.h"

namespace sky::login::test {

class TestSigner {
 public:
  // The kid goes into both the key set and the token headers, which lets a verifier pick the key;
  // a signer with another kid is unknown to it.
  explicit TestSigner(std::string kid = "test-key") : kid_(std::move(kid)), key_(EVP_RSA_gen(2048)) {}
  ~TestSigner() { EVP_PKEY_free(key_); }
  // The object owns the key, and a copy would free it twice.
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  std::string Jwks() const {
    return nlohmann::json{{"keys", {{{"kty", "RSA"}, {"kid", kid_}, {"use", "sig"}, {"alg", "RS256"},
                                     {"n", Param(OSSL_PKEY_PARAM_RSA_N)}, {"e", Param(OSSL_PKEY_PARAM_RSA_E)}}}}}
        .dump();
  }

  std::string Sign(const nlohmann::json& claims) const {
    const nlohmann::json header = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", kid_}};
    // The signature covers this encoded text, so the same string is signed and sent; dumping the
    // JSON again could differ.
    const std::string input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key_);
    // The call without a buffer only asks for the size, 256 bytes for a 2048-bit key; the second
    // call signs and sets the real length.
    EVP_DigestSign(md.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::string signature(length, '\0');
    EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(input.data()), input.size());
    signature.resize(length);
    return input + "." + Base64UrlEncode(signature);
  }

 private:
  // Gives a public number as big-endian bytes without leading zeros, in base64url. The exponent
  // 65537 is the bytes 1, 0, 1 and becomes "AQAB".
  std::string Param(const char* name) const {
    // Starting from null makes OpenSSL allocate the number, which is then ours to free.
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key_, name, &bn);
    std::string bytes(size_t(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return Base64UrlEncode(bytes);
  }
  std::string kid_;
  EVP_PKEY* key_;
};

}  // namespace sky::login::test
