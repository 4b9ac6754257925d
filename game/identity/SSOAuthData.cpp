/*
 * Fills the authentication record from the page's JSON. ReadAuthData parses the text and lets the
 * codec walk SSOAuthData::Fields, whose nested records bring their own key lists. It works on a
 * local record and hands it over whole, so a failed read leaves the caller's record as it was. Two
 * flags about the decoded tokens come from the JSON itself, after the codec has run.
 */
#include "game/identity/SSOAuthData.h"

#include "platform/core/JsonUtility.h"
#include "platform/core/Log.h"

namespace skyvane {

// These are the claims as the page decoded them. SSOHelper::DeliverToken replaces only the raw
// token, so they can be older than it; the expiry test in SSOHelper decodes the raw token and does
// not use this exp.
void TokenParsed::Fields(sky::FieldVisitor& v) {
  v("exp", exp);
  v("iat", iat);
  v("auth_time", auth_time);
  v("jti", jti);
  v("iss", iss);
  v("aud", aud);
  v("sub", sub);
  v("typ", typ);
  v("azp", azp);
  v("nonce", nonce);
  v("session_state", session_state);
  v("acr", acr);
  // The hyphen cannot appear in a C++ name, so key and member differ here.
  v("allowed-origins", allowedorigins);
  v("realm_access", realm_access);
  v("resource_access", resource_access);
  v("scope", scope);
  v("sid", sid);
  v("email_verified", email_verified);
  v("role", role);
  v("has_passcode", has_passcode);
  v("id", id);
  v("preferred_username", preferred_username);
  v("username", username);
}

void IdTokenParsed::Fields(sky::FieldVisitor& v) {
  v("exp", exp);
  v("iat", iat);
  v("auth_time", auth_time);
  v("jti", jti);
  v("iss", iss);
  v("aud", aud);
  v("sub", sub);
  v("typ", typ);
  v("azp", azp);
  v("nonce", nonce);
  v("session_state", session_state);
  v("at_hash", at_hash);
  v("acr", acr);
  v("sid", sid);
  v("email_verified", email_verified);
  v("role", role);
  v("has_passcode", has_passcode);
  v("id", id);
  v("preferred_username", preferred_username);
  v("username", username);
}

void RefreshTokenParsed::Fields(sky::FieldVisitor& v) {
  v("exp", exp);
  v("iat", iat);
  v("jti", jti);
  v("iss", iss);
  v("aud", aud);
  v("sub", sub);
  v("typ", typ);
  v("azp", azp);
  v("nonce", nonce);
  v("session_state", session_state);
  v("scope", scope);
  v("sid", sid);
}

// hasIdTokenParsed and hasTokenParsed are not keys of the text; ReadAuthData sets them.
void SSOAuthData::Fields(sky::FieldVisitor& v) {
  v("authenticated", authenticated);
  v("responseMode", responseMode);
  v("responseType", responseType);
  v("flow", flow);
  v("silentCheckSsoFallback", silentCheckSsoFallback);
  v("pkceMethod", pkceMethod);
  v("enableLogging", enableLogging);
  v("messageReceiveTimeout", messageReceiveTimeout);
  v("authServerUrl", authServerUrl);
  v("realm", realm);
  v("clientId", clientId);
  v("endpoints", endpoints);
  v("refreshToken", refreshToken);
  v("refreshTokenParsed", refreshTokenParsed);
  v("idToken", idToken);
  v("idTokenParsed", idTokenParsed);
  v("token", token);
  v("tokenParsed", tokenParsed);
  v("sessionId", sessionId);
  v("subject", subject);
  v("realmAccess", realmAccess);
  v("resourceAccess", resourceAccess);
  v("timeSkew", timeSkew);
  v("tokenTimeoutHandle", tokenTimeoutHandle);
}

bool ReadAuthData(const std::string& text, SSOAuthData& out) {
  sky::Json j;
  // Parse errors name the place, never the text, which carries the tokens.
  j = sky::Json::parse(text, nullptr, false);
  // Valid JSON of another shape, such as [] or a bare string, is refused like broken text.
  if (j.is_discarded() || !j.is_object()) {
    sky::Log::Warning("The authentication data is not a JSON object; it was not read");
    return false;
  }
  SSOAuthData fresh;
  sky::ReadContext ctx("authentication data");
  ctx.set_ignoreUnknownKeys(true);
  sky::FieldCodec<SSOAuthData>::Read(fresh, j, ctx);
  if (ctx.errors() != 0) {
    sky::Log::Warning("The authentication data has members of the wrong type; it was not read");
    return false;
  }
  // An absent object leaves a default record that looks like one with empty claims, so presence is
  // recorded apart. contains() comes first because operator[] on a non-const document would insert
  // the missing key.
  fresh.hasIdTokenParsed = j.contains("idTokenParsed") && j["idTokenParsed"].is_object();
  fresh.hasTokenParsed = j.contains("tokenParsed") && j["tokenParsed"].is_object();
  out = std::move(fresh);
  return true;
}

}  // namespace skyvane
