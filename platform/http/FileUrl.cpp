/*
 * Tells URL schemes apart and converts between local paths and file: URLs, one byte at a time.
 * FileUrl makes a path absolute and escapes it through PercentEncode; FileUrlPath goes the other
 * way, checking the scheme before it cuts the prefix off and undoes the escapes.
 */
#include "platform/http/FileUrl.h"

#include <cctype>

namespace sky {

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lowerPrefix[i]) return false;
  }
  return true;
}

bool IsHttpUrl(std::string_view url) { return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"); }
bool IsFileUrl(std::string_view url) { return StartsWithNoCase(url, "file://"); }

std::string PercentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool plain = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
                       (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first: a space is 32, so 32 >> 4 = 2 and 32 & 15 = 0 give "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FileUrl(const std::filesystem::path& path) {
  return "file://" + PercentEncode(std::filesystem::absolute(path).lexically_normal().generic_string(), "/");
}

std::string FileUrlPath(std::string_view url) {
  if (!IsFileUrl(url)) return {};
  std::string_view rest = url.substr(std::string_view("file://").size());
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return {};
  auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; };
  std::string path;
  path.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands, so "/50%" stays "/50%", while
    // "%2F" becomes 2 * 16 + 15 = 47, a '/'.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path.push_back(static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2])));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

}  // namespace sky
