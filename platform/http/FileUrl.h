// file: URLs for local content (the content installed with the game is served through the same HTTP client).
#pragma once

#include <filesystem>
#include <string>

namespace sky {

// "file://" followed by the absolute form of `path`, each byte other than unreserved characters and '/'
// percent-escaped, so spaces, '%', '#' and '?' in folder names survive.
std::string FileUrl(const std::filesystem::path& path);

}  // namespace sky
