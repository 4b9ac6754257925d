// URL text helpers: schemes, percent-escaping, and file: URLs for local content (the content installed with the game
// is served through the same HTTP client).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sky {

// The schemes the HTTP clients serve, matched without regard to case ("HTTPS://" is https).
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);
bool IsHttpUrl(std::string_view url);
bool IsFileUrl(std::string_view url);

// Every byte other than unreserved characters (letters, digits, "-._~") and those in `keep` becomes %XX, so
// a text joined into a path stays one segment ("a/b c" -> "a%2Fb%20c").
std::string PercentEncode(std::string_view text, std::string_view keep = {});

// "file://" followed by the absolute form of `path`, each byte other than unreserved characters and '/'
// percent-escaped, so spaces, '%', '#' and '?' in folder names survive.
std::string FileUrl(const std::filesystem::path& path);

// The local path a file: URL names ("file:///a%20b" and "file://localhost/a%20b" -> "/a b"), its escapes
// undone; empty when the URL names no absolute local path (another host, a relative path, not file:).
std::string FileUrlPath(std::string_view url);

}  // namespace sky
