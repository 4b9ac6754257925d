/*
 * Checks names taken from content and turns relative URIs into such names. ResolveAssetUri decodes
 * and folds the URI first and then puts the result through IsSafeAssetName, so a resolved name
 * obeys the same rules as one given directly.
 */
#include "platform/content/AssetName.h"

#include <vector>

namespace sky {

namespace {
bool Fail(std::string* why, const char* text) {
  if (why != nullptr) *why = text;
  return false;
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool IsSafeAssetName(std::string_view name, std::string* why) {
  if (name.empty()) return Fail(why, "empty name");
  if (name.size() > kMaxAssetNameBytes) return Fail(why, "name longer than 255 bytes");
  if (name.front() == '/') return Fail(why, "absolute name");
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters;
    // the cast lets UTF-8 names through.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return Fail(why, "control character in name");
    if (c == '\\') return Fail(why, "backslash in name");
    if (c == ':') return Fail(why, "':' in name");
  }
  size_t start = 0;
  // The <= gives a trailing slash one more round: for "a/" the last part is empty, and the name is
  // refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty()) return Fail(why, "empty part in name");
    if (part == "." || part == "..") return Fail(why, "'.' or '..' in name");
    start = end + 1;
  }
  return true;
}

bool IsSafeBundleFileName(std::string_view name) {
  // Refusing a leading dot also rules out "." and "..".
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ResolveAssetUri(std::string_view baseName, std::string_view uri, std::string& resolved) {
  if (uri.empty() || uri.front() == '/') return false;
  // A ':' before the first '/' is a scheme ("http:", "file:", "C:"); data: URIs never name a bundle asset.
  size_t colon = uri.find(':');
  // Without any '/', find returns npos and every ':' counts as a scheme. In "a/b:c" the colon
  // passes here, but the final name check refuses it.
  if (colon != std::string_view::npos && colon < uri.find('/')) return false;
  // Decoding comes before splitting, so "%2e%2e" is folded as ".." and "%2f" separates parts.
  std::string decoded;
  for (size_t i = 0; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == '%') {
      if (i + 2 >= uri.size()) return false;
      int hi = HexValue(uri[i + 1]);
      int lo = HexValue(uri[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    decoded.push_back(c);
  }
  // For base "models/a.gltf" and URI "../tex/b.png", "models" is pushed, ".." removes it, and the
  // result is "tex/b.png". The parts are views into baseName and decoded, so `resolved` must not
  // be the string behind baseName.
  std::vector<std::string_view> parts;
  size_t slash = baseName.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : baseName.substr(0, slash);
  auto split = [&parts](std::string_view text) {
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
      size_t end = text.find('/', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
    return true;
  };
  if (!split(folder) || !split(decoded)) return false;
  resolved.clear();
  for (std::string_view part : parts) {
    if (!resolved.empty()) resolved.push_back('/');
    resolved.append(part);
  }
  // Catches what the escapes may have brought in, such as a backslash or NUL, and an empty or
  // overlong result. On false `resolved` may still hold the joined name, so go by the return
  // value.
  return IsSafeAssetName(resolved);
}

std::string_view AssetStem(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  // A leading dot is no extension: ".cfg" stays whole, while "a.tar.gz" becomes "a.tar".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

}  // namespace sky
