// A folder of its own for one session's saved data under the system's temporary folder, removed when the
// session ends: a replay or a bot's session plays from fresh saved data and leaves the player's own alone.
#pragma once

#include <filesystem>

namespace sky {

class ScratchDataDir {
 public:
  ScratchDataDir();
  ~ScratchDataDir();
  ScratchDataDir(const ScratchDataDir&) = delete;
  ScratchDataDir& operator=(const ScratchDataDir&) = delete;
  // Empty when no folder could be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sky
