// The list of avatar records the game reads as JSON text (the default list shipped with the game): an array of
// objects whose "webgl_url" names the avatar's content bundle. The text is outside input: anything that is not
// such a list reads as having no avatar.
#pragma once

#include <string>
#include <string_view>

namespace skyvane {

// The first record's bundle address; empty when the text is not a list, the first record is not an object, or
// its "webgl_url" is missing or not a text.
std::string FirstAvatarBundleUrl(std::string_view listText);

}  // namespace skyvane
