/*
 * Reads lists of avatars from JSON and answers which avatar is in use. A list's text is parsed, a
 * mark inside its strings is replaced by the address the avatar content comes from, and the result
 * is converted to records. The default list goes through this path on first use and is then kept
 * for the engine's lifetime; lookups by name and the fallback for the current selection both read
 * that kept copy. Failures are reported through an error text or a warning, and leave the caller
 * with an empty default list.
 */
#include "game/backend/AvatarList.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "game/backend/APIController.h"
#include "game/core/GameController.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/Event.h"
#include "platform/core/JsonUtility.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/TextAsset.h"
#include "platform/http/FileUrl.h"
#include "platform/json/JsonMapper.h"

namespace skyvane {

namespace {

// The search resumes after the inserted text, so a replacement that itself contains the mark is
// not expanded again. The mark must not be empty.
void ReplaceAll(std::string& text, std::string_view mark, const std::string& with) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
    text.replace(at, mark.size(), with);
}

// The comparison is case-sensitive and looks at the scheme alone; what follows it is not checked.
bool IsContentAddress(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://") || url.starts_with("file://");
}

struct Shipped {
  // Set once a read has been tried, whether or not it worked, so an empty list can mean a failed
  // read.
  bool read = false;
  std::vector<KestrixInventoryResponse> avatars;
};
// Per engine: a new engine is a new run of the program, and reads the list again from its content folders.
sky::EngineLocal<Shipped> shippedList;
Shipped& ShippedList() { return shippedList.Get(); }

}  // namespace

// Returns false with a reason in error, and then leaves out as it was. Parsing comes before the
// mark is filled in, and conversion to records after it.
bool ReadAvatarList(std::string_view listText, const std::string& contentBase,
                    std::vector<KestrixInventoryResponse>& out, std::string& error) {
  sky::Json list;
  if (!sky::JsonMapper::Parse(listText, list, error)) return false;
  if (!list.is_array()) {
    error = "the avatar list is not a JSON array";
    return false;
  }
  // The mark is filled in inside the texts only, so an address can never change the list's structure.
  std::function<void(sky::Json&)> fill = [&](sky::Json& j) {
    if (j.is_string()) {
      std::string text = j.get<std::string>();
      if (text.find(kContentMark) != std::string::npos) {
        ReplaceAll(text, kContentMark, contentBase);
        j = std::move(text);
      }
    } else if (j.is_array() || j.is_object()) {
      // Iterating an object visits its values, so keys keep the mark if they contain it.
      for (sky::Json& child : j) fill(child);
    }
  };
  fill(list);
  // Converted into a local first, so a record that fails halfway cannot leave the caller with part
  // of a list.
  std::vector<KestrixInventoryResponse> avatars;
  if (!sky::JsonMapper::FromValue(list, avatars, error)) return false;
  out = std::move(avatars);
  return true;
}

std::string AvatarContentBase(const std::string& contentFolder) {
  if (const char* setting = std::getenv(kContentUrlSetting); setting && *setting) {
    std::string base = setting;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (IsContentAddress(base)) return base;
    // Static to the process, not the engine, so the warning appears once even if several engines
    // run.
    static bool told = false;
    if (!std::exchange(told, true))
      sky::Log::Warning(fmt::format("{}='{}' is not an http, https or file address; avatars come from the content "
                                    "folder",
                                    kContentUrlSetting, setting));
  }
  std::string base = sky::FileUrl(std::filesystem::absolute(contentFolder));
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

bool ReadAvatarListAsset(const sky::TextAsset& asset, std::vector<KestrixInventoryResponse>& out, std::string& error) {
  // The content folder the text was found in: its path without the text's own place inside it.
  std::string folder;
  for (const char* extension : {".json", ".txt"}) {
    const std::string relative = "resources/" + asset.name() + extension;
    const std::string file = sky::Content::Find(relative);
    // Guards the subtraction below, which needs a path longer than its relative part.
    // "/data/resources/x.json" less the 16 characters of "resources/x.json" leaves "/data/".
    if (file.empty() || file.size() <= relative.size()) continue;
    folder = file.substr(0, file.size() - relative.size());
    break;
  }
  // With neither extension found, the first content root stands in as the base.
  if (folder.empty() && !sky::Content::Roots().empty()) folder = sky::Content::Roots().front();
  return ReadAvatarList(asset.text(), AvatarContentBase(folder), out, error);
}

const std::vector<KestrixInventoryResponse>& DefaultAvatars() {
  Shipped& shipped = ShippedList();
  if (shipped.read) return shipped.avatars;
  // Marked before the load, so a missing or broken list is not read again and its warning is not
  // repeated on every call.
  shipped.read = true;
  // Stays as the reason when the load returns nothing; a failed parse or conversion is expected to
  // replace it.
  std::string error = "it is not installed";
  if (auto list = sky::Resources::Load<sky::TextAsset>(kDefaultAvatarList); list && ReadAvatarListAsset(*list, shipped.avatars, error)) {
    if (shipped.avatars.empty()) sky::Log::Warning(fmt::format("The default avatar list '{}' is empty", kDefaultAvatarList));
    return shipped.avatars;
  }
  // The run still flies, in the built-in rig.
  sky::Log::Warning(fmt::format("The default avatar list '{}' could not be read: {}", kDefaultAvatarList, error));
  return shipped.avatars;
}

// The pointer leads into the kept default list, so it must not be held beyond the engine that owns
// it. With duplicate names the first wins; null means no match.
const KestrixInventoryResponse* FindDefaultAvatar(std::string_view name) {
  for (const KestrixInventoryResponse& avatar : DefaultAvatars())
    if (avatar.name == name) return &avatar;
  return nullptr;
}

// A choice counts only if its record has a name. Otherwise the first default is used, and if there
// is none, a shared empty record, so callers always get a valid reference but must be ready for an
// empty name.
const KestrixInventoryResponse& SelectedAvatar() {
  static const KestrixInventoryResponse kNone;
  GameController* hub = GameController::Current();
  if (APIController* api = hub ? hub->_ApiController.Get() : nullptr; api && !api->SelectedKestrixNFT.name.empty())
    return api->SelectedKestrixNFT;
  const std::vector<KestrixInventoryResponse>& defaults = DefaultAvatars();
  return defaults.empty() ? kNone : defaults.front();
}

std::string FirstAvatarBundleUrl(std::string_view listText) {
  // Parsing with exceptions turned off yields a discarded value for bad text, which fails the
  // array test below and ends in an empty string. The content mark is not filled in on this path.
  const sky::Json avatars = sky::Json::parse(listText.begin(), listText.end(), nullptr, false);
  if (!avatars.is_array() || avatars.empty() || !avatars[0].is_object()) return {};
  // Not value(): it throws when the key holds a number or an object instead of a text.
  auto url = avatars[0].find("webgl_url");
  return url != avatars[0].end() && url->is_string() ? url->get<std::string>() : std::string();
}

}  // namespace skyvane
