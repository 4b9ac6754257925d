// The window executable: the game in an SDL window (see WindowGame.h), with its options (see --help).
#include <cstdio>
#include <string>

#include "apps/skyvane/WindowGame.h"
#include "apps/skyvane/WindowOptions.h"
#include "game/GameModules.h"

int main(int argc, char** argv) {
  using namespace skyvane::window;
  std::string error;
  auto options = ParseWindowOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "skyvane: %s\n\n%s", error.c_str(), WindowUsage());
    return 2;
  }
  if (options->help) {
    std::fputs(WindowUsage(), stdout);
    return 0;
  }
  skyvane::RegisterGameModules();
  WindowGame game;
  if (!game.Open(*options)) return 1;
  const int exitCode = game.Run();
  game.Close();
  return exitCode;
}
