#include "game/identity/OpenLoginOverlay.h"

#include "game/identity/SSOLogin.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(OpenLoginOverlay);
SKY_UI_METHOD(OpenLoginOverlay, Open);

void OpenLoginOverlay::Open() {
  if (SSOLogin* overlay = SSOLogin::Instance()) overlay->HandleLoginUI();
  else sky::Log::Warning("There is no login overlay to open");
}

}  // namespace skyvane
