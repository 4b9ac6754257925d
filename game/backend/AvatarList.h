// The avatar list the game ships (the default avatars, "data/DefaultNimbrels"): a JSON array of avatar
// records whose addresses may start with "{content}". That mark stands for where the game's content is
// served from: the content folder the list was installed in (a file: address) unless SKYVANE_CONTENT_URL
// names a content host (for example the local platform server's http://127.0.0.1:8720/content), so the
// same list plays from the install folder or over HTTP. The text is outside input: anything that is not such
// a list reads as no avatar, never an exception.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/backend/InventoryRecords.h"

namespace sky {
class TextAsset;
}

namespace skyvane {

// Reads `listText` as a list of avatar records, "{content}" replaced by `contentBase`. False with `error`
// (and `out` untouched) when the text is not a list of records.
bool ReadAvatarList(std::string_view listText, const std::string& contentBase,
                    std::vector<KestrixInventoryResponse>& out, std::string& error);

// Reads an installed text asset as an avatar list, "{content}" pointing at the content folder it was found in
// (or the content host of SKYVANE_CONTENT_URL).
bool ReadAvatarListAsset(const sky::TextAsset& asset, std::vector<KestrixInventoryResponse>& out, std::string& error);

// Where "{content}" points for a list installed in `contentFolder`: SKYVANE_CONTENT_URL when it is set to an
// http, https or file address, else the file: address of that folder.
std::string AvatarContentBase(const std::string& contentFolder);

// The default avatars as shipped, read once per run of the program; empty (logged once) when the list is
// missing or unreadable.
const std::vector<KestrixInventoryResponse>& DefaultAvatars();

// The default avatar named `name`, or null. Avatars are matched by their name.
const KestrixInventoryResponse* FindDefaultAvatar(std::string_view name);

// The avatar the player flies with: the API controller's selected avatar, or the first default one while
// nothing has been selected (a run started without the menu); an empty record when there is neither.
const KestrixInventoryResponse& SelectedAvatar();

// The first record's bundle address; empty when the text is not a list, the first record is not an object, or
// its "webgl_url" is missing or not a text.
std::string FirstAvatarBundleUrl(std::string_view listText);

inline constexpr const char* kDefaultAvatarList = "data/DefaultNimbrels";
inline constexpr const char* kContentUrlSetting = "SKYVANE_CONTENT_URL";
inline constexpr const char* kContentMark = "{content}";

}  // namespace skyvane
