// The player's profile as the identity server describes it: the page script's profile with its user
// attributes, and the phone login's profile (the userinfo claims), whose `picture` is the profile picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Fields.h"

namespace skyvane {

struct Attribute {
  std::string name, displayName;
  bool required = false, readOnly = false;
  std::vector<std::string> is_eth_payment_restriction, country, verification_attempts, role, is_metamask, team_id,
      type, is_legacy, platform, pending_payment_count, password, profile_image, is_deleted, is_sync_collection,
      dark_mode, isPublicInventory, legacy_id, is_set_avatar, login_attempts, avatar, birthDate, version,
      cardano_address, enable_two_fa, avatar_id, avatar_url, build, has_passcode, is_anonymous, walletAddress,
      passcode, contactNo;
  void Fields(sky::FieldVisitor& v);
};

struct SSOUserProfileData {
  std::string id, username, firstName, lastName, email;
  bool emailVerified = false;
  Attribute attributes;
  // Known only from the text: whether it had attributes at all, and whether the last picture address was null.
  bool hasAttributes = false;
  bool lastAvatarUrlNull = false;

  // The last entry of `attributes.avatar_url`; none when there are no attributes, no or an empty list, or a
  // null last entry.
  std::optional<std::string> GetProfileURL() const;
  void Fields(sky::FieldVisitor& v);
};

struct AndroidProfileData {
  std::string sub;
  bool email_verified = false;
  std::string role;
  bool has_passcode = false;
  std::string name;
  int32_t id = 0;
  std::string preferred_username, given_name, family_name, picture, email, username;

  void Fields(sky::FieldVisitor& v);
};

// Profile metadata of the identity server; declared for its records, read by no operation.
struct Email {
  bool ignoreemptyvalue = false;
  void Fields(sky::FieldVisitor& v) { v("$ignore.empty.value", ignoreemptyvalue); }
};
struct Android_Validators {
  Email email;
  void Fields(sky::FieldVisitor& v) { v("email", email); }
};
struct Android_UserProfileMetadata {
  std::vector<Attribute> attributes;
  void Fields(sky::FieldVisitor& v) { v("attributes", attributes); }
};

// Reads a profile text (members we do not know are ignored). False, with one log line naming `what`, when it is
// not such a record.
bool ReadProfile(const std::string& text, SSOUserProfileData& out);
bool ReadProfile(const std::string& text, AndroidProfileData& out);

// Whether an address from outside (a profile, the page script) may be fetched: http or https, no control
// characters or blanks, through the app's own URL check.
bool IsFetchableUrl(const std::string& url);
// IsFetchableUrl for a profile picture's address, with the line that says why one is not fetched.
bool IsFetchablePictureUrl(const std::string& url);

}  // namespace skyvane
