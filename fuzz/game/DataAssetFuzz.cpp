// Any text handed to the data-asset reader as a resource file (game constants, sound manager, power-up kinds,
// achievements, service settings), with every type the game registers: refused with a log line, or read. As in
// the game, an engine is running (an asset may name a prefab); no content folder is searched, so each input
// stands alone.
#include <cstdint>
#include <string>

#include "platform/core/Core.h"
#include "platform/core/Resources.h"
#include "tests/support/LinkedModules.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  sky::test::RegisterLinkedModules();  // every data-asset type of the game
  sky::Content::SetRoots({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sky::Engine engine;
  (void)sky::Resources::ParseDataAsset(text, "fuzz.json");
  return 0;
}
