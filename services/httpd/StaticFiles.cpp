/*
 * Maps a URL path below a served folder to a canonical file with an HTTP status, and picks a
 * content type from a file name. ResolveStaticPath decodes the escapes once, checks the decoded
 * text segment by segment, and only then goes to the disk to resolve links and compare the result
 * with the root. The functions share no state.
 */
#include "services/httpd/StaticFiles.h"

#include <cstring>
#include <system_error>

namespace sky::httpd {

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares whole path components, so a root of /srv/www does not contain /srv/www2/a, which a
// plain string prefix test would accept. Both paths must already be canonical, since ".." and
// links are not resolved here.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}
}  // namespace

bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // An escape needs two more characters: for "%4", i is 0 and the size 2, so 2 >= 2 fails it.
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]);
      int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Tested after decoding, so a raw NUL and "%00" are both refused.
    if (c == '\0') return false;
    out.push_back(c);
  }
  return true;
}

StaticLookup ResolveStaticPath(const std::filesystem::path& root, std::string_view relativeUrlPath) {
  namespace fs = std::filesystem;
  StaticLookup result;
  std::string decoded;
  if (!PercentDecode(relativeUrlPath, decoded)) {
    result.status = 400;
    return result;
  }
  if (decoded.empty() || decoded.front() == '/' || decoded.find('\\') != std::string::npos) {
    result.status = decoded.empty() ? 404 : 403;
    return result;
  }
  fs::path relative;
  size_t start = 0;
  // The bound is inclusive so that a trailing slash is seen: "a/" leaves start at 2, equal to the
  // size, which yields an empty part and a 403.
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view part(decoded.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") {
      result.status = 403;
      return result;
    }
    relative /= std::string(part);
    start = end + 1;
  }

  std::error_code ec;
  fs::path canonicalRoot = fs::canonical(root, ec);
  // The status is still the default 404 here, as on the other bare returns below.
  if (ec) return result;
  // canonical() follows every link, so a link that points out of the folder is caught here.
  fs::path canonicalFile = fs::canonical(canonicalRoot / relative, ec);
  if (ec) return result;
  if (!IsInside(canonicalRoot, canonicalFile)) {
    result.status = 403;
    return result;
  }
  if (!fs::is_regular_file(canonicalFile, ec)) return result;
  result.status = 200;
  result.file = canonicalFile;
  return result;
}

const char* ContentTypeFor(const std::filesystem::path& file) {
  struct Entry {
    const char* extension;
    const char* type;
  };
  static constexpr Entry kTypes[] = {
      {".json", "application/json"}, {".html", "text/html; charset=utf-8"}, {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},               {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".glb", "model/gltf-binary"},        {".gltf", "model/gltf+json"},
      {".js", "text/javascript"},    {".css", "text/css"},                 {".mjs", "text/javascript"},
      // The browser build: a page compiles a wasm while it downloads only when it is served as wasm.
      {".wasm", "application/wasm"}, {".svg", "image/svg+xml"},
  };
  std::string ext = file.extension().string();
  for (const Entry& e : kTypes) {
    if (strcasecmp(ext.c_str(), e.extension) == 0) return e.type;
  }
  return "application/octet-stream";
}

}  // namespace sky::httpd
