// Where the game keeps what must survive a restart on this device (preferences, caches, stored tokens).
// Chosen in this order: SetUserDataDirectory, $SKYVANE_DATA_DIR, $XDG_DATA_HOME/skyvane, ~/.local/share/skyvane.
#pragma once

#include <filesystem>

namespace sky {

std::filesystem::path UserDataDirectory();
// Tests and tools point the game at a folder of their own; an empty path returns to the environment's choice.
void SetUserDataDirectory(const std::filesystem::path& dir);

}  // namespace sky
