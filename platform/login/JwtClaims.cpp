// The parts of the JWT handling that need no cryptography: decoding a compact token and checking an identity
// token's claims. They build everywhere, the browser too; the signature check (Jwt.cpp) needs OpenSSL.
#include <nlohmann/json.hpp>

#include "platform/core/Base64.h"
#include "platform/login/Jwt.h"

namespace sky::login {

// find() on a value that is not an object gives end(), so that too yields an empty text.
std::string StringClaim(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {

using Json = nlohmann::json;

// Accepts whole and fractional numbers; a fraction is cut off, so 1700000000.9 reads as
// 1700000000. When it returns false, `out` is untouched.
bool IntClaim(const Json& j, const char* key, int64_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return false;
  out = it->is_number_float() ? static_cast<int64_t>(it->get<double>()) : it->get<int64_t>();
  return true;
}

}  // namespace

bool DecodeJwt(const std::string& token, Jwt& out, std::string& error) {
  const size_t a = token.find('.');
  const size_t b = a == std::string::npos ? a : token.find('.', a + 1);
  // Exactly two dots are required; a third one means another token form, such as the five-part
  // encrypted one.
  if (a == std::string::npos || b == std::string::npos || token.find('.', b + 1) != std::string::npos) {
    error = "not a compact JWT";
    return false;
  }
  auto header = Base64UrlDecode(std::string_view(token).substr(0, a));
  auto payload = Base64UrlDecode(std::string_view(token).substr(a + 1, b - a - 1));
  auto signature = Base64UrlDecode(std::string_view(token).substr(b + 1));
  if (!header || !payload || !signature) {
    error = "a JWT segment is not base64url";
    return false;
  }
  // Everything is built in a local, so a refused token leaves `out` as it was.
  Jwt jwt;
  jwt.header = Json::parse(*header, nullptr, false);
  jwt.payload = Json::parse(*payload, nullptr, false);
  if (!jwt.header.is_object() || !jwt.payload.is_object()) {
    error = "a JWT segment is not a JSON object";
    return false;
  }
  // The signature covers the text before the second dot: for "aa.bb.cc", b is 5 and this is
  // "aa.bb".
  jwt.signingInput = token.substr(0, b);
  jwt.signature = std::move(*signature);
  out = std::move(jwt);
  return true;
}

// Looks at the payload only, so its answer means something only once the signature has been
// verified. The first failed check ends it.
bool CheckIdTokenClaims(const Jwt& jwt, const IdTokenExpectations& expect, std::string& error) {
  const Json& p = jwt.payload;
  if (StringClaim(p, "iss") != expect.issuer) {
    error = "the token is from another issuer";
    return false;
  }
  // "aud" may be one text or a list. If it is absent or of another type, audienceOk stays false
  // and the token is refused.
  bool audienceOk = false;
  size_t audiences = 0;
  if (auto it = p.find("aud"); it != p.end()) {
    if (it->is_string()) {
      audiences = 1;
      audienceOk = it->get<std::string>() == expect.clientId;
    } else if (it->is_array()) {
      audiences = it->size();
      for (const Json& a : *it) audienceOk = audienceOk || (a.is_string() && a.get<std::string>() == expect.clientId);
    }
  }
  if (!audienceOk) {
    error = "the token is not for this game";
    return false;
  }
  // With several audiences, being on the list is not enough: "azp" must name this client as the
  // one the token was issued to.
  if (audiences > 1 && StringClaim(p, "azp") != expect.clientId) {
    error = "the token was issued to another party";
    return false;
  }
  int64_t exp = 0, iat = 0;
  // The leeway absorbs clock differences: with exp 1000 and 60 seconds, the token passes at 1060
  // and fails at 1061. A missing "exp" counts as expired.
  if (!IntClaim(p, "exp", exp) || exp + expect.leewaySeconds < expect.now) {
    error = "the token has expired";
    return false;
  }
  // The same leeway the other way: at now 1000, an "iat" of 1060 passes and 1061 fails.
  if (!IntClaim(p, "iat", iat) || iat - expect.leewaySeconds > expect.now) {
    error = "the token is issued in the future";
    return false;
  }
  // A subject is required even when none is expected; OidcClient::VerifyIdToken reads "sub"
  // afterwards without testing it.
  if (StringClaim(p, "sub").empty() || (!expect.subject.empty() && StringClaim(p, "sub") != expect.subject)) {
    error = "the token names another player";
    return false;
  }
  const std::string nonce = StringClaim(p, "nonce");
  if (!expect.nonce.empty() && nonce != expect.nonce) {
    error = "nonce mismatch";
    return false;
  }
  return true;
}

}  // namespace sky::login
