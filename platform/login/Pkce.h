// The one-time values of an interactive login (RFC 7636 and OpenID Connect): the PKCE verifier and its S256
// challenge, the state that ties the browser's answer to our request, and the nonce that ties the identity
// token to it. All come from OpenSSL's random generator.
#pragma once

#include <string>

namespace sky::login {

// `bytes` random bytes as base64url text (32 bytes give 43 characters).
std::string RandomToken(size_t bytes = 32);
std::string CodeChallengeS256(const std::string& verifier);
// Percent-encodes everything outside RFC 3986's unreserved characters.
std::string UrlEncode(const std::string& text);
std::string UrlDecode(const std::string& text);

struct AuthorizationRequest {
  std::string verifier;
  std::string state;
  std::string nonce;
};

AuthorizationRequest NewAuthorizationRequest();

}  // namespace sky::login
