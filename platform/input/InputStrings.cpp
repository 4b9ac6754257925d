/*
 * Compares, matches, splits and converts the short texts of the input module. The results of Trim
 * and SplitNonEmpty are views into the caller's text, which must outlive them. The parsers trim
 * first and accept a text only if all of it is used, so "1.5x" is no number.
 */
#include "platform/input/InputStrings.h"

#include <cctype>
#include <charconv>
#include <locale>
#include <sstream>

namespace sky::inputstr {

namespace {
// tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool GlobMatchIgnoreCase(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtrack point per '*': linear enough for control names.
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && Lower(pattern[p]) == Lower(text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and the rest is tried again. For "a*c"
      // on "abc" the '*' first takes nothing, 'c' fails against 'b', then '*' takes 'b' and 'c'
      // matches.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, so what is left of the pattern may only be '*': "touch*" matches "touch".
  return p == pattern.size();
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // start may equal the size after a final separator; substr then gives an empty piece, which is
  // dropped.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = Trim(text.substr(start, end - start));
    if (!piece.empty()) out.push_back(piece);
    start = end + 1;
  }
  return out;
}

bool ParseFloat(std::string_view text, float& out) {
  text = Trim(text);
  if (text.empty()) return false;
  // Definition files come from another toolchain and hold values like the smallest denormal; read them as a double
  // with the classic locale (from_chars for floats is missing from the web build's libc++).
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail()) return false;
  in >> std::ws;
  if (!in.eof()) return false;
  out = static_cast<float>(value);
  return true;
}

bool ParseInt(std::string_view text, int& out) {
  text = Trim(text);
  if (text.empty()) return false;
  // from_chars takes no leading '+' and reports overflow through ec. It can store a number before
  // the end check fails, as 12 for "12x", so out counts only when the result is true.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseBool(std::string_view text, bool& out) {
  text = Trim(text);
  if (EqualsIgnoreCase(text, "true") || text == "1") {
    out = true;
    return true;
  }
  if (EqualsIgnoreCase(text, "false") || text == "0") {
    out = false;
    return true;
  }
  return false;
}

}  // namespace sky::inputstr
