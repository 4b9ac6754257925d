/*
 * Opens the login overlay through its shared instance, and logs a warning when there is none.
 */
#include "game/identity/OpenLoginOverlay.h"

#include "game/identity/SSOLogin.h"

namespace skyvane {

void OpenLoginOverlay::Open() {
  if (SSOLogin* overlay = SSOLogin::Instance()) overlay->HandleLoginUI();
  else sky::Log::Warning("There is no login overlay to open");
}

}  // namespace skyvane
