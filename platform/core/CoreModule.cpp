/*
 * Registers the text asset loader on the first call and ignores later ones.
 */
#include "platform/core/CoreModule.h"

#include "platform/core/Registration.h"
#include "platform/core/TextAsset.h"

namespace sky {

void RegisterCoreModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  TextAsset::RegisterLoader();
}

}  // namespace sky
