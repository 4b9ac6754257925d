// The authentication state the hosting page's script delivers (and the phone login fills in part), with the
// decoded tokens. Keys are the member names; members absent from the text keep their defaults. The three
// tokens are secrets: they read like any text but never reach a log or a dump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace skyvane {

struct RealmAccess {
  std::vector<std::string> roles;
  void Fields(sky::FieldVisitor& v) { v("roles", roles); }
};
// Declared by the page's records beside the one in use.
struct RealmAccess2 : RealmAccess {};

struct Account {
  std::vector<std::string> roles;
  void Fields(sky::FieldVisitor& v) { v("roles", roles); }
};

struct ResourceAccess {
  Account account;
  void Fields(sky::FieldVisitor& v) { v("account", account); }
};
struct ResourceAccess2 : ResourceAccess {};

// The identity server's addresses; the game reads none of them.
struct Endpoints {
  void Fields(sky::FieldVisitor&) {}
};

struct TokenParsed {
  int32_t exp = 0, iat = 0, auth_time = 0;
  std::string jti, iss, aud, sub, typ, azp, nonce, session_state, acr;
  std::vector<std::string> allowedorigins;
  RealmAccess realm_access;
  ResourceAccess resource_access;
  std::string scope, sid;
  bool email_verified = false;
  std::string role;
  bool has_passcode = false;
  int32_t id = 0;
  std::string preferred_username, username;

  void Fields(sky::FieldVisitor& v);
};

struct IdTokenParsed {
  int32_t exp = 0, iat = 0, auth_time = 0;
  std::string jti, iss, aud, sub, typ, azp, nonce, session_state, at_hash, acr, sid;
  bool email_verified = false;
  std::string role;
  bool has_passcode = false;
  int32_t id = 0;
  std::string preferred_username, username;

  void Fields(sky::FieldVisitor& v);
};

struct RefreshTokenParsed {
  int32_t exp = 0, iat = 0;
  std::string jti, iss, aud, sub, typ, azp, nonce, session_state, scope, sid;

  void Fields(sky::FieldVisitor& v);
};

struct SSOAuthData {
  bool authenticated = false;
  std::string responseMode, responseType, flow;
  bool silentCheckSsoFallback = false;
  std::string pkceMethod;
  bool enableLogging = false;
  int32_t messageReceiveTimeout = 0;
  std::string authServerUrl, realm, clientId;
  Endpoints endpoints;
  sky::SecretString refreshToken;
  RefreshTokenParsed refreshTokenParsed;
  sky::SecretString idToken;
  // Whether the page sent a decoded identity token: the login screen shows its name only then.
  bool hasIdTokenParsed = false;
  IdTokenParsed idTokenParsed;
  sky::SecretString token;
  bool hasTokenParsed = false;
  TokenParsed tokenParsed;
  std::string sessionId, subject;
  RealmAccess realmAccess;
  ResourceAccess resourceAccess;
  int32_t timeSkew = 0, tokenTimeoutHandle = 0;

  void Fields(sky::FieldVisitor& v);
};

// Reads the page's text into `out`, which starts from an empty record. False (with one log line that never
// holds the text, which carries tokens) when it is not such a record.
bool ReadAuthData(const std::string& text, SSOAuthData& out);

}  // namespace skyvane
