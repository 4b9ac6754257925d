// Maps a URL path below a served folder to a file, refusing anything that could leave the folder:
// "..", absolute paths, backslashes, NUL bytes, bad escapes, and symbolic links that resolve outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sky::httpd {

struct StaticLookup {
  int status = 404;  // 200 when `file` is a regular file inside the root; otherwise 400, 403 or 404
  std::filesystem::path file;
};

// `relativeUrlPath` is the part of the URL path after the served prefix, still percent-encoded.
StaticLookup ResolveStaticPath(const std::filesystem::path& root, std::string_view relativeUrlPath);

// Decodes %XX escapes. False on a malformed escape or a decoded NUL byte.
bool PercentDecode(std::string_view in, std::string& out);

// A content type for a file name's extension ("application/octet-stream" when unknown).
const char* ContentTypeFor(const std::filesystem::path& file);

}  // namespace sky::httpd
