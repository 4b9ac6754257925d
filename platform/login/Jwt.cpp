/*
 * Turns a provider's JSON Web Key Set into OpenSSL public keys and checks RS256 signatures with
 * them. Parse fills keys_, and VerifyRs256 later picks one entry by the token's kid. The set owns
 * its OpenSSL keys through raw pointers, so Parse, move assignment and the destructor all release
 * them through Clear. Claims are not looked at here; a token comes in already split by DecodeJwt.
 */
#include "platform/login/Jwt.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "platform/core/Base64.h"

namespace sky::login {

namespace {

using Json = nlohmann::json;

// Takes modulus and exponent as raw big-endian bytes. The caller owns the returned key and must
// free it; null means some OpenSSL step failed.
EVP_PKEY* RsaPublicKey(const std::string& n, const std::string& e) {
  using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
  Bn bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), int(n.size()), nullptr), &BN_free);
  Bn be(BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), int(e.size()), nullptr), &BN_free);
  if (!bn || !be) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
  if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
    return nullptr;
  // The builder only refers to the pushed BIGNUMs until this call, so bn and be must live at least
  // this long.
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(bld.get()), &OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                   &EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return nullptr;
  return key;
}

}  // namespace

RsaKeySet::~RsaKeySet() { Clear(); }

// Key holds a bare pointer, so an entry left behind in `other` would be freed twice.
RsaKeySet::RsaKeySet(RsaKeySet&& other) noexcept : keys_(std::move(other.keys_)) { other.keys_.clear(); }

RsaKeySet& RsaKeySet::operator=(RsaKeySet&& other) noexcept {
  // Without this test a self-move would free the very keys it is about to keep.
  if (this != &other) {
    Clear();
    keys_ = std::move(other.keys_);
    other.keys_.clear();
  }
  return *this;
}

void RsaKeySet::Clear() {
  // The vector cannot free a void*, so the keys go before the entries.
  for (Key& k : keys_) EVP_PKEY_free(static_cast<EVP_PKEY*>(k.pkey));
  keys_.clear();
}

bool RsaKeySet::Parse(const std::string& jwks, std::string& error) {
  // The old keys go first, so a failed Parse leaves the set empty.
  Clear();
  Json j = Json::parse(jwks, nullptr, false);
  if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array()) {
    error = "not a JSON Web Key Set";
    return false;
  }
  for (const Json& k : j["keys"]) {
    if (!k.is_object() || StringClaim(k, "kty") != "RSA") continue;
    const std::string use = StringClaim(k, "use");
    const std::string alg = StringClaim(k, "alg");
    // Both members are optional in a key record, so only a present, different value rules the key
    // out.
    if ((!use.empty() && use != "sig") || (!alg.empty() && alg != "RS256")) continue;
    auto n = Base64UrlDecode(StringClaim(k, "n"));
    auto e = Base64UrlDecode(StringClaim(k, "e"));
    if (!n || !e || n->empty() || e->empty()) continue;
    // A leading zero byte does not count towards the key's size.
    size_t bits = n->size() * 8;
    // For example, 257 bytes with one leading zero count as 2056 - 8 = 2048 bits.
    for (size_t i = 0; i < n->size() && (*n)[i] == 0; ++i) bits -= 8;
    if (bits < 2048 - 8) continue;
    EVP_PKEY* key = RsaPublicKey(*n, *e);
    if (!key) continue;
    // From here the set owns the key.
    keys_.push_back({StringClaim(k, "kid"), key});
  }
  if (keys_.empty()) {
    error = "the key set holds no RSA signing key of 2048 bits or more";
    return false;
  }
  return true;
}

bool RsaKeySet::HasKey(const std::string& kid) const {
  for (const Key& k : keys_)
    if (k.kid == kid) return true;
  return false;
}

bool RsaKeySet::VerifyRs256(const Jwt& jwt, std::string& error) const {
  // The algorithm is fixed by us, never taken from the token: "none" or an HMAC header is refused here.
  if (StringClaim(jwt.header, "alg") != "RS256") {
    error = "the token is not signed with RS256";
    return false;
  }
  const std::string kid = StringClaim(jwt.header, "kid");
  const Key* key = nullptr;
  for (const Key& k : keys_) {
    // A token without a kid is accepted only if the choice is unambiguous: a lone key is taken
    // whatever its own kid. With several keys, an empty kid matches only an entry that has none
    // either.
    if (k.kid == kid || (kid.empty() && keys_.size() == 1)) {
      key = &k;
      break;
    }
  }
  if (!key) {
    error = "the token is signed with a key the provider does not publish";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Only 1 means a match; OpenSSL reports errors with other values, some negative, so a plain
  // truth test would accept them. The hash runs over the text as received, because JSON written
  // out again could differ in its bytes.
  const bool ok =
      md && EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(key->pkey)) == 1 &&
      EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(jwt.signature.data()), jwt.signature.size(),
                       reinterpret_cast<const unsigned char*>(jwt.signingInput.data()), jwt.signingInput.size()) == 1;
  if (!ok) error = "the token's signature does not match";
  return ok;
}

}  // namespace sky::login
