/*
 * Makes a randomly named folder under the temporary folder and removes it with its contents on
 * destruction.
 */
#include "platform/prefs/ScratchDataDir.h"

#include <random>
#include <string>
#include <system_error>

namespace sky {

ScratchDataDir::ScratchDataDir() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  std::random_device rd;
  for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
    std::filesystem::path p = base / ("skyvane-session-" + std::to_string(rd()));
    // False when the name already exists, so a folder made by someone else is not adopted and
    // later deleted.
    if (std::filesystem::create_directory(p, ec)) path_ = p;
  }
}

ScratchDataDir::~ScratchDataDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace sky
