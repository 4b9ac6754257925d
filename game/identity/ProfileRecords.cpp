/*
 * Turns profile JSON into typed records and decides which picture addresses may be fetched. Both
 * ReadProfile overloads go through ReadQuietly, which parses the text, fills a fresh record
 * through its Fields keys and replaces the caller's record only on success. The page profile then
 * gets two flags from the raw JSON, and GetProfileURL depends on them.
 */
#include "game/identity/ProfileRecords.h"

#include <fmt/format.h>

#include "platform/app/AppServices.h"
#include "platform/core/Log.h"

namespace skyvane {

// Keys must match the JSON exactly, mixed spelling included: the readers here ignore unknown keys,
// so a mistyped one goes unnoticed and its member keeps the default.
void Attribute::Fields(sky::FieldVisitor& v) {
  v("name", name);
  v("displayName", displayName);
  v("required", required);
  v("readOnly", readOnly);
  v("is_eth_payment_restriction", is_eth_payment_restriction);
  v("country", country);
  v("verification_attempts", verification_attempts);
  v("role", role);
  v("is_metamask", is_metamask);
  v("team_id", team_id);
  v("type", type);
  v("is_legacy", is_legacy);
  v("platform", platform);
  v("pending_payment_count", pending_payment_count);
  v("password", password);
  v("profile_image", profile_image);
  v("is_deleted", is_deleted);
  v("is_sync_collection", is_sync_collection);
  v("dark_mode", dark_mode);
  v("isPublicInventory", isPublicInventory);
  v("legacy_id", legacy_id);
  v("is_set_avatar", is_set_avatar);
  v("login_attempts", login_attempts);
  v("avatar", avatar);
  v("birthDate", birthDate);
  v("version", version);
  v("cardano_address", cardano_address);
  v("enable_two_fa", enable_two_fa);
  v("avatar_id", avatar_id);
  v("avatar_url", avatar_url);
  v("build", build);
  v("has_passcode", has_passcode);
  v("is_anonymous", is_anonymous);
  v("walletAddress", walletAddress);
  v("passcode", passcode);
  v("contactNo", contactNo);
}

// hasAttributes and lastAvatarUrlNull are not visited; ReadProfile works them out from the raw
// JSON.
void SSOUserProfileData::Fields(sky::FieldVisitor& v) {
  v("id", id);
  v("username", username);
  v("firstName", firstName);
  v("lastName", lastName);
  v("email", email);
  v("emailVerified", emailVerified);
  v("attributes", attributes);
}

std::optional<std::string> SSOUserProfileData::GetProfileURL() const {
  // The empty test must come before back(), which is undefined on an empty vector. With ["a", "b"]
  // the answer is "b"; with a null last entry it is none, not an earlier address.
  if (!hasAttributes || attributes.avatar_url.empty() || lastAvatarUrlNull) return std::nullopt;
  return attributes.avatar_url.back();
}

void AndroidProfileData::Fields(sky::FieldVisitor& v) {
  v("sub", sub);
  v("email_verified", email_verified);
  v("role", role);
  v("has_passcode", has_passcode);
  v("name", name);
  v("id", id);
  v("preferred_username", preferred_username);
  v("given_name", given_name);
  v("family_name", family_name);
  v("picture", picture);
  v("email", email);
  v("username", username);
}

namespace {

// Passes the parsed document back in `j`, so the caller can check what the typed record cannot
// express, such as a null entry.
template <class T>
bool ReadQuietly(const std::string& text, T& out, const char* what, sky::Json& j) {
  j = sky::Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    sky::Log::Warning(fmt::format("The {} is not a JSON object; it was not read", what));
    return false;
  }
  T fresh;
  sky::ReadContext ctx(what);
  ctx.set_ignoreUnknownKeys(true);
  sky::FieldCodec<T>::Read(fresh, j, ctx);
  // `out` is still untouched here, so a failed read leaves the caller's previous profile in place.
  if (ctx.errors() != 0) return false;
  out = std::move(fresh);
  return true;
}

}  // namespace

bool ReadProfile(const std::string& text, SSOUserProfileData& out) {
  sky::Json j;
  if (!ReadQuietly(text, out, "user profile", j)) return false;
  const auto attributes = j.find("attributes");
  out.hasAttributes = attributes != j.end() && attributes->is_object();
  if (out.hasAttributes) {
    const auto urls = attributes->find("avatar_url");
    // A std::string cannot hold null, so this is read from the JSON. The flag needs no reset:
    // `out` was just replaced by a fresh record in which it is false.
    out.lastAvatarUrlNull = urls != attributes->end() && urls->is_array() && !urls->empty() && urls->back().is_null();
  }
  return true;
}

bool ReadProfile(const std::string& text, AndroidProfileData& out) {
  sky::Json j;
  return ReadQuietly(text, out, "profile", j);
}

bool IsFetchableUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  if (url.find(' ') != std::string::npos) return false;
  return sky::IsOpenableUrl(url);
}

bool IsFetchablePictureUrl(const std::string& url) {
  if (IsFetchableUrl(url)) return true;
  sky::Log::Error(fmt::format("Error downloading texture: not an http(s) address ({})", url.substr(0, 200)));
  return false;
}

}  // namespace skyvane
