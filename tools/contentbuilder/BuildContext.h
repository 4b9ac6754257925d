// What every step of the content builder shares: the source and output folders, error reporting that names
// the file at fault, and writes that leave a file untouched when its bytes did not change (so the build's
// timestamps only move for content that really changed).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace skybuild {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

class BuildContext {
 public:
  fs::path source;      // content/ of the repository
  fs::path out;         // the build's content folder
  fs::path cache;       // scratch space kept between builds (synthesised sound, staging folders)
  fs::path contentpack; // the bundle tool
  int jobs = 2;
  bool verbose = false;

  void Error(const std::string& where, const std::string& what);
  void Warning(const std::string& where, const std::string& what);
  void Info(const std::string& what);
  int errors() const { return errors_; }

  // Writes `bytes` to `file` (creating folders) unless it already holds exactly those bytes.
  bool WriteIfChanged(const fs::path& file, std::string_view bytes);
  bool WriteJson(const fs::path& file, const Json& doc);
  bool ReadText(const fs::path& file, std::string& out);
  // Parses a JSON file; on failure reports it and returns a discarded value.
  Json ReadJson(const fs::path& file);
  // Every regular file below `folder` (relative to it, '/'-separated) with the given suffix, sorted.
  std::vector<std::string> ListFiles(const fs::path& folder, std::string_view suffix) const;

  // Every file written this run, relative to `out`; used to remove generated files that are gone.
  const std::vector<std::string>& written() const { return written_; }

 private:
  std::mutex mutex_;
  int errors_ = 0;
  std::vector<std::string> written_;
};

// JSON reading helpers: false (and nothing changed) when the value has the wrong shape.
bool ReadVector3(const Json& j, sky::Vector3& out);
bool ReadVector2(const Json& j, sky::Vector2& out);
// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
bool ReadColor(const Json& j, sky::Color& out);
// Three Euler angles in degrees (the engine's Z, X, Y order) or a quaternion [x, y, z, w].
bool ReadRotation(const Json& j, sky::Quaternion& out);

// A short hex digest of `bytes` (FNV-1a, 64 bits): enough to tell whether a recipe changed, not a checksum.
std::string HashText(std::string_view bytes);

}  // namespace skybuild
