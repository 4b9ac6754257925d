// Name checks and URI resolution on any input: a resolved URI is always a safe name, and resolving never
// climbs out of the bundle. The input is split at its first newline into a base name and a URI.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/content/AssetName.h"

namespace {
// An independent statement of "cannot leave the folder": no part is empty, "." or "..", and no leading '/'.
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\n');
  std::string_view base = input.substr(0, split);
  std::string_view uri = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  bool safe = sky::IsSafeAssetName(base);
  if (safe && !StaysInside(base)) std::abort();
  std::string resolved;
  if (sky::ResolveAssetUri(base, uri, resolved)) {
    if (!sky::IsSafeAssetName(resolved) || !StaysInside(resolved)) std::abort();
    if (resolved.find('\\') != std::string::npos || resolved.find('\0') != std::string::npos) std::abort();
  }
  sky::AssetStem(base);
  return 0;
}
