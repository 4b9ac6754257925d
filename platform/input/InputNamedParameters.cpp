/*
 * Breaks definition text into named entries and reads their parameters as typed values. ParseList
 * scans the text once from left to right and keeps each value as a trimmed string; numbers and
 * booleans are converted later, when a caller asks through a getter. The getters share Find and
 * leave the wording of an error in the caller's string.
 */
#include "platform/input/InputNamedParameters.h"

#include <cctype>

#include <fmt/format.h>

#include "platform/input/InputStrings.h"

namespace sky {

const std::string* InputNamedParameters::Find(std::string_view parameter) const {
  // Names compare without case, and the first match wins: for "x=1,X=2" a lookup of "x" gives "1".
  for (const auto& [key, value] : parameters) {
    if (inputstr::EqualsIgnoreCase(key, parameter)) return &value;
  }
  return nullptr;
}

bool InputNamedParameters::GetFloat(std::string_view parameter, float& out, std::string& error) const {
  const std::string* text = Find(parameter);
  // An absent parameter is a success that leaves out untouched, so the caller must store the
  // default before calling.
  if (text == nullptr) return true;
  if (!inputstr::ParseFloat(*text, out)) {
    error = fmt::format("{}: parameter '{}' is not a number ('{}')", name, parameter, *text);
    return false;
  }
  return true;
}

bool InputNamedParameters::GetInt(std::string_view parameter, int& out, std::string& error) const {
  const std::string* text = Find(parameter);
  if (text == nullptr) return true;
  if (!inputstr::ParseInt(*text, out)) {
    error = fmt::format("{}: parameter '{}' is not a whole number ('{}')", name, parameter, *text);
    return false;
  }
  return true;
}

bool InputNamedParameters::GetBool(std::string_view parameter, bool& out, std::string& error) const {
  const std::string* text = Find(parameter);
  if (text == nullptr) return true;
  if (!inputstr::ParseBool(*text, out)) {
    error = fmt::format("{}: parameter '{}' is not true or false ('{}')", name, parameter, *text);
    return false;
  }
  return true;
}

namespace {
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' '; }
}  // namespace

bool InputNamedParameters::ParseList(std::string_view text, std::vector<InputNamedParameters>& out,
                                     std::string& error) {
  out.clear();
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  skipSpace();
  if (i == text.size()) return true;
  while (true) {
    skipSpace();
    size_t start = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    InputNamedParameters entry;
    // A space counts as a name character, so "scale (factor=2)" scans as "scale " and needs the
    // trim.
    entry.name = std::string(inputstr::Trim(text.substr(start, i - start)));
    if (entry.name.empty()) {
      error = fmt::format("expected a name at position {} of '{}'", start, text);
      return false;
    }
    skipSpace();
    if (i < text.size() && text[i] == '(') {
      // The first ')' ends the parameters, so a value cannot contain one.
      size_t close = text.find(')', i);
      if (close == std::string_view::npos) {
        error = fmt::format("'(' after '{}' is never closed in '{}'", entry.name, text);
        return false;
      }
      std::string_view inner = text.substr(i + 1, close - i - 1);
      for (std::string_view pair : inputstr::SplitNonEmpty(inner, ',')) {
        size_t eq = pair.find('=');
        // Without '=' eq is npos and substr takes the whole pair, so key can be built before the
        // check.
        std::string_view key = inputstr::Trim(pair.substr(0, eq));
        if (eq == std::string_view::npos || key.empty()) {
          error = fmt::format("'{}' in '{}' is not name=value", pair, text);
          return false;
        }
        entry.parameters.emplace_back(std::string(key), std::string(inputstr::Trim(pair.substr(eq + 1))));
      }
      i = close + 1;
      skipSpace();
    }
    out.push_back(std::move(entry));
    if (i == text.size()) return true;
    if (text[i] != ',' && text[i] != ';') {
      error = fmt::format("unexpected '{}' at position {} of '{}'", text[i], i, text);
      return false;
    }
    // A separator must be followed by another name: "a," fails at position 2.
    ++i;
  }
}

}  // namespace sky
