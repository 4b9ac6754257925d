#include "platform/http/FileUrl.h"

#include <fmt/format.h>

namespace sky {

std::string FileUrl(const std::filesystem::path& path) {
  std::string text = std::filesystem::absolute(path).lexically_normal().generic_string();
  std::string url = "file://";
  for (unsigned char c : text) {
    bool keep = std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    url += keep ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
  }
  return url;
}

}  // namespace sky
