/*
 * Makes the random values and the text encodings a login needs. NewAuthorizationRequest draws its
 * tokens through RandomToken, and CodeChallengeS256 derives the public challenge from the
 * verifier. Nothing is kept between calls.
 */
#include "platform/login/Pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/core/Base64.h"

namespace sky::login {

std::string RandomToken(size_t bytes) {
  std::string raw(bytes, '\0');
  // Without randomness a login would be guessable: better no login at all.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(raw.size())) != 1)
    throw std::runtime_error("no secure random bytes");
  return Base64UrlEncode(raw);
}

std::string CodeChallengeS256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  // The hash covers the verifier's text as it is sent, not the random bytes behind it, as the
  // provider repeats it on that text.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      // The high half of the byte comes first: '/' is 0x2F and becomes "%2F".
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string UrlDecode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && value(text[i + 1]) >= 0 && value(text[i + 2]) >= 0) {
      out += char(value(text[i + 1]) * 16 + value(text[i + 2]));
      i += 2;
    } else {
      // A '%' that is cut short or not followed by two hex digits is kept as it stands.
      out += text[i];
    }
  }
  return out;
}

// 32 bytes give the 43 characters that RFC 7636 sets as the shortest verifier.
AuthorizationRequest NewAuthorizationRequest() { return {RandomToken(32), RandomToken(16), RandomToken(16)}; }

}  // namespace sky::login
