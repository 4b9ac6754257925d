/*
 * Converts between colour strings and Color. TryParseHtmlString reads strings starting with '#' as
 * hex digits and looks the others up in kNames; both routes build one packed value, red in the top
 * byte and alpha in the lowest, which FromRgba spreads into floats. Formatting goes back through
 * ToByte, whose rounding returns the same byte a parsed colour came from.
 */
#include "platform/render/ColorUtility.h"

#include <fmt/format.h>

#include <cctype>

namespace sky::ColorUtility {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Named {
  const char* name;
  uint32_t rgba;
};
// Names must be in lower case, because the lookup lowers the input but not the table.
constexpr Named kNames[] = {
    {"red", 0xFF0000FF},     {"cyan", 0x00FFFFFF},    {"blue", 0x0000FFFF},     {"darkblue", 0x0000A0FF},
    {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF}, {"yellow", 0xFFFF00FF},  {"lime", 0x00FF00FF},
    {"fuchsia", 0xFF00FFFF}, {"white", 0xFFFFFFFF},   {"silver", 0xC0C0C0FF},   {"grey", 0x808080FF},
    {"gray", 0x808080FF},    {"black", 0x000000FF},   {"orange", 0xFFA500FF},   {"brown", 0xA52A2AFF},
    {"maroon", 0x800000FF},  {"green", 0x008000FF},   {"olive", 0x808000FF},    {"navy", 0x000080FF},
    {"teal", 0x008080FF},    {"aqua", 0x00FFFFFF},    {"magenta", 0xFF00FFFF},
};

Color FromRgba(uint32_t v) {
  return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
          (v & 0xFF) / 255.0f};
}

// Clamping keeps a channel within two hex digits, so 1.5 is written as FF.
int ToByte(float f) { return Mathf::RoundToInt(Mathf::Clamp01(f) * 255.0f); }

}  // namespace

bool TryParseHtmlString(std::string_view html, Color& color) {
  if (html.empty()) return false;
  if (html[0] != '#') {
    for (const Named& n : kNames) {
      std::string_view name = n.name;
      if (name.size() != html.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(html[i])) == name[i];
      if (same) {
        color = FromRgba(n.rgba);
        return true;
      }
    }
    return false;
  }
  std::string_view hex = html.substr(1);
  // This length check also keeps the loop below inside digits[8].
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
  uint32_t digits[8];
  for (size_t i = 0; i < hex.size(); ++i) {
    int d = HexDigit(hex[i]);
    if (d < 0) return false;
    digits[i] = static_cast<uint32_t>(d);
  }
  uint32_t rgba = 0;
  if (hex.size() <= 4) {
    // Short forms repeat each digit: "#F80" is "#FF8800".
    for (size_t i = 0; i < 4; ++i) {
      // A missing fourth digit counts as F, full alpha, so "#F80" packs to 0xFF8800FF.
      uint32_t d = i < hex.size() ? digits[i] : 0xF;
      rgba = (rgba << 8) | (d << 4) | d;
    }
  } else {
    for (size_t i = 0; i < 8; i += 2) {
      // With six digits, i = 6 is past the end and alpha becomes 0xFF. The accepted lengths here
      // are even, so digits[i + 1] is set whenever digits[i] is.
      uint32_t byte = i < hex.size() ? (digits[i] << 4) | digits[i + 1] : 0xFF;
      rgba = (rgba << 8) | byte;
    }
  }
  color = FromRgba(rgba);
  return true;
}

std::string ToHtmlStringRGB(Color c) { return fmt::format("{:02X}{:02X}{:02X}", ToByte(c.r), ToByte(c.g), ToByte(c.b)); }

std::string ToHtmlStringRGBA(Color c) {
  return fmt::format("{:02X}{:02X}{:02X}{:02X}", ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

}  // namespace sky::ColorUtility
