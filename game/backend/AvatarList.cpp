#include "game/backend/AvatarList.h"

#include "platform/core/JsonUtility.h"

namespace skyvane {

std::string FirstAvatarBundleUrl(std::string_view listText) {
  const sky::Json avatars = sky::Json::parse(listText.begin(), listText.end(), nullptr, false);
  if (!avatars.is_array() || avatars.empty() || !avatars[0].is_object()) return {};
  // Not value(): it throws when the key holds a number or an object instead of a text.
  auto url = avatars[0].find("webgl_url");
  return url != avatars[0].end() && url->is_string() ? url->get<std::string>() : std::string();
}

}  // namespace skyvane
