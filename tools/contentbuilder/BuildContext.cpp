/*
 * Gives the build steps their shared plumbing: reporting, file reading and writing, and the
 * conversion of JSON values into vectors, colours and rotations. Messages and the list of written
 * paths share one mutex, and an error also raises the count behind errors(), which a caller can
 * check once its work is done. WriteJson hands its text to WriteIfChanged, which reads the old
 * file back through ReadText before it decides to write.
 */
#include "tools/contentbuilder/BuildContext.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace skybuild {

void BuildContext::Error(const std::string& where, const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++errors_;
  std::fprintf(stderr, "contentbuilder: error: %s: %s\n", where.c_str(), what.c_str());
}

void BuildContext::Warning(const std::string& where, const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fprintf(stderr, "contentbuilder: warning: %s: %s\n", where.c_str(), what.c_str());
}

void BuildContext::Info(const std::string& what) {
  if (!verbose) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::printf("contentbuilder: %s\n", what.c_str());
}

bool BuildContext::ReadText(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool BuildContext::WriteIfChanged(const fs::path& file, std::string_view bytes) {
  {
    // The lock lives only in this block. Error takes the same mutex, which is not recursive, so
    // holding it further down would deadlock on a failed write.
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    fs::path rel = fs::relative(file, out, ec);
    // The path is recorded before the comparison below, so an unchanged file still counts as
    // produced by this run. Paths that lead out of the output folder start with ".." and are left
    // off the list.
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0) written_.push_back(rel.generic_string());
  }
  std::string old;
  if (ReadText(file, old) && old == bytes) return true;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temporary = file;
  // The new bytes go to a neighbouring file first, so an interrupted write leaves the old file
  // whole.
  temporary += ".partial";
  {
    std::ofstream o(temporary, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A folder that could not be created shows up here too, since the stream then never opened.
    // The enclosing block closes the stream before the rename.
    if (!o.flush()) {
      Error(file.string(), "cannot write");
      return false;
    }
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    Error(file.string(), "cannot rename into place: " + ec.message());
    return false;
  }
  return true;
}

// The ordered JSON type keeps keys in insertion order, so equal documents give equal bytes and the
// comparison in WriteIfChanged holds.
bool BuildContext::WriteJson(const fs::path& file, const Json& doc) { return WriteIfChanged(file, doc.dump(1, '\t') + "\n"); }

Json BuildContext::ReadJson(const fs::path& file) {
  std::string text;
  if (!ReadText(file, text)) {
    Error(file.string(), "cannot read");
    return Json(Json::value_t::discarded);
  }
  Json j = Json::parse(text, nullptr, false, /*ignore_comments=*/true);
  if (j.is_discarded()) Error(file.string(), "not valid JSON");
  return j;
}

std::vector<std::string> BuildContext::ListFiles(const fs::path& folder, std::string_view suffix) const {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), folder).generic_string();
    if (rel.size() >= suffix.size() && rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(rel);
  }
  // Directory iteration has no fixed order; sorting makes the result repeatable between runs and
  // machines.
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadVector3(const Json& j, sky::Vector3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (const Json& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}

bool ReadVector2(const Json& j, sky::Vector2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

bool ReadColor(const Json& j, sky::Color& out) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Each pass reads one pair of digits. "#FF8000" gives 255, 128 and 0, and alpha keeps its
    // preset 255; the nine-character form overwrites it.
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      unsigned byte = 0;
      for (int k = 0; k < 2; ++k) {
        char c = s[1 + i * 2 + k];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        byte = byte * 16 + static_cast<unsigned>(d);
      }
      v[i] = byte;
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (const Json& e : j)
      if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
  }
  return false;
}

bool ReadRotation(const Json& j, sky::Quaternion& out) {
  if (!j.is_array()) return false;
  for (const Json& e : j)
    if (!e.is_number()) return false;
  if (j.size() == 3) {
    out = sky::Quaternion::Euler(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
  }
  if (j.size() == 4) {
    out = sky::Quaternion{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()}.normalized();
    return true;
  }
  return false;
}

std::string HashText(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  // Reading as unsigned char keeps bytes above 127 from being sign-extended into the hash.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return fmt::format("{:016x}", h);
}

}  // namespace skybuild
