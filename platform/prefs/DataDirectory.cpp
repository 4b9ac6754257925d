/*
 * Picks the folder for user data: the first source that is set wins, and each call decides afresh.
 * The folder is only named here, not created.
 */
#include "platform/prefs/DataDirectory.h"

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>

#include "platform/core/Log.h"

namespace sky {

namespace {
std::mutex g_mutex;
std::filesystem::path g_override;

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}
}  // namespace

std::filesystem::path UserDataDirectory() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
  }
  if (const char* dir = NonEmptyEnv("SKYVANE_DATA_DIR")) return std::filesystem::absolute(dir);
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "skyvane";
  }
  if (const char* home = NonEmptyEnv("HOME")) return std::filesystem::path(home) / ".local" / "share" / "skyvane";
  std::error_code ec;
  // With an error code current_path does not throw; if it fails, the path is empty and the result
  // is the relative "skyvane-data".
  auto fallback = std::filesystem::current_path(ec) / "skyvane-data";
  Log::Warning(fmt::format("No HOME or data folder set; keeping user data in {}", fallback.string()));
  return fallback;
}

void SetUserDataDirectory(const std::filesystem::path& dir) {
  std::lock_guard lock(g_mutex);
  // Made absolute now, so a later change of the working directory does not move the folder.
  g_override = dir.empty() ? dir : std::filesystem::absolute(dir);
}

}  // namespace sky
