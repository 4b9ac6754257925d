// HTML colour strings: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and the common colour names.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace sky::ColorUtility {

// On failure `color` is left as it was and false is returned. Alpha is 1 when the string has none.
bool TryParseHtmlString(std::string_view html, Color& color);
// "RRGGBB" / "RRGGBBAA" in upper case, without '#'.
std::string ToHtmlStringRGB(Color c);
std::string ToHtmlStringRGBA(Color c);

}  // namespace sky::ColorUtility
