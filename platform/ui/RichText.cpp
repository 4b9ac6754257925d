/*
 * Splits marked-up text into visible bytes and a list of colour runs in one pass. ParseRichText
 * tries ReadTag at each '<'; a recognised tag is skipped and may start a run, and anything else is
 * copied through as text. Open colours sit on a small fixed stack, so a closing tag can return to
 * the enclosing colour. Run positions count bytes of the visible text, not of the source.
 */
#include "platform/ui/RichText.h"

#include <cctype>

namespace sky {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct Named {
  const char* name;
  uint32_t rgba;
};
constexpr Named kNamed[] = {
    {"aqua", 0x00ffffff},      {"black", 0x000000ff},     {"blue", 0x0000ffff},   {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},      {"darkblue", 0x0000a0ff},  {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},
    {"grey", 0x808080ff},      {"gray", 0x808080ff},      {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff},   {"maroon", 0x800000ff},    {"navy", 0x000080ff},   {"olive", 0x808000ff},
    {"orange", 0xffa500ff},    {"purple", 0x800080ff},    {"red", 0xff0000ff},    {"silver", 0xc0c0c0ff},
    {"teal", 0x008080ff},      {"white", 0xffffffff},     {"yellow", 0xffff00ff},
};

// Unpacks 0xRRGGBBAA, with red in the top byte.
Color FromRgba(uint32_t v) {
  return Color(((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
               (v & 0xff) / 255.0f);
}

// Reads "<tag>" or "<tag=value>" at text[pos] (which is '<'); on success sets name, value and the end.
bool ReadTag(std::string_view text, size_t pos, std::string_view& name, std::string_view& value, size_t& end) {
  size_t close = text.find('>', pos + 1);
  if (close == std::string_view::npos) return false;
  std::string_view inner = text.substr(pos + 1, close - pos - 1);
  // In "a < b <color=red>" the first '<' finds the '>' of the later tag. Refusing an inner '<'
  // keeps that first one as text and lets the real tag be read when the scan reaches it.
  if (inner.empty() || inner.find('<') != std::string_view::npos) return false;
  size_t eq = inner.find('=');
  name = inner.substr(0, eq);
  value = eq == std::string_view::npos ? std::string_view() : inner.substr(eq + 1);
  // One matching pair of quotes is stripped, so "red" in quotes reads the same as without them.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  end = close + 1;
  return true;
}

}  // namespace

bool ParseRichTextColor(std::string_view v, Color& out) {
  if (v.empty()) return false;
  if (v[0] == '#') {
    std::string_view h = v.substr(1);
    int digits[8];
    // At most 8 digits are stored; longer strings are turned down by the length checks below, as
    // are lengths such as 5 or 7.
    for (size_t i = 0; i < h.size() && i < 8; ++i) digits[i] = Hex(h[i]);
    for (size_t i = 0; i < h.size() && i < 8; ++i)
      if (digits[i] < 0) return false;
    if (h.size() == 3 || h.size() == 4) {
      float c[4] = {1, 1, 1, 1};
      // Multiplying by 17 doubles the digit: F becomes 255 and 8 becomes 136 (0x88). A missing
      // alpha stays 1.
      for (size_t i = 0; i < h.size(); ++i) c[i] = (digits[i] * 17) / 255.0f;
      out = Color(c[0], c[1], c[2], c[3]);
      return true;
    }
    if (h.size() == 6 || h.size() == 8) {
      float c[4] = {1, 1, 1, 1};
      for (size_t i = 0; i < h.size() / 2; ++i) c[i] = (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
      out = Color(c[0], c[1], c[2], c[3]);
      return true;
    }
    return false;
  }
  for (const Named& n : kNamed) {
    if (EqualsIgnoreCase(v, n.name)) {
      out = FromRgba(n.rgba);
      return true;
    }
  }
  return false;
}

void ParseRichText(std::string_view text, std::string& visible, std::vector<RichTextRun>& runs) {
  visible.clear();
  runs.clear();
  // Nested colours; deeper nesting than this keeps counting but reuses the last slot.
  constexpr int kMaxDepth = 16;
  Color stack[kMaxDepth];
  int depth = 0;
  auto pushRun = [&](bool colored, Color c) {
    uint32_t at = static_cast<uint32_t>(visible.size());
    // Tags with no visible text between them share a position, and the last one wins. This keeps
    // the `begin` values strictly increasing.
    if (!runs.empty() && runs.back().begin == at) runs.pop_back();
    runs.push_back({at, c, colored});
  };
  size_t pos = 0;
  while (pos < text.size()) {
    char ch = text[pos];
    if (ch == '<') {
      std::string_view name, value;
      size_t end = 0;
      if (ReadTag(text, pos, name, value, end)) {
        bool handled = true;
        Color c;
        if (EqualsIgnoreCase(name, "color") && ParseRichTextColor(value, c)) {
          // The slot is capped but the depth is not, so closing tags still pair up with their
          // opening ones beyond 16 levels.
          stack[depth < kMaxDepth ? depth : kMaxDepth - 1] = c;
          ++depth;
          pushRun(true, c);
        } else if (EqualsIgnoreCase(name, "/color") && value.empty()) {
          // A stray closing tag leaves the depth at zero and yields an uncoloured run.
          if (depth > 0) --depth;
          if (depth > 0) pushRun(true, stack[(depth < kMaxDepth ? depth : kMaxDepth) - 1]);
          else pushRun(false, Color());
        } else if ((EqualsIgnoreCase(name, "b") || EqualsIgnoreCase(name, "i") || EqualsIgnoreCase(name, "/b") ||
                    EqualsIgnoreCase(name, "/i") || EqualsIgnoreCase(name, "/size")) &&
                   value.empty()) {
        } else if (EqualsIgnoreCase(name, "size") && !value.empty()) {
        } else {
          // Also reached by a color tag whose value does not parse, which therefore shows up as
          // written.
          handled = false;
        }
        if (handled) {
          pos = end;
          continue;
        }
      }
    }
    // Only this one byte is consumed, so a tag starting right after a literal '<' is still found.
    visible.push_back(ch);
    ++pos;
  }
  // A run that starts where the text ends colours nothing.
  if (!runs.empty() && runs.back().begin >= visible.size()) runs.pop_back();
}

}  // namespace sky
