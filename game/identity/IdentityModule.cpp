/*
 * Registers the login components and the methods that interface events may call, and installs the
 * lookup through which the backend reaches the identity holder.
 */
#include "game/identity/IdentityModule.h"

#include "game/backend/BackendModule.h"
#include "game/backend/IPlatformIdentity.h"
#include "game/identity/CorvelScriptForSSO.h"
#include "game/identity/OpenLoginOverlay.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOHelperAndroid.h"
#include "game/identity/SSOLogin.h"
#include "game/identity/UserProfileData.h"
#include "platform/core/Registration.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RegisterIdentityModule() {
  static bool registered = false;
  // std::exchange returns the old flag while setting it: the first call gets false and goes on,
  // and later calls get true and leave, so nothing is registered twice.
  if (std::exchange(registered, true)) return;
  // Brings in the backend module as well, so a caller needs only this one function.
  RegisterBackendModule();
  // A function is installed rather than a pointer, so the instance is asked for at lookup time and
  // may be created after this registration.
  IPlatformIdentity::SetLookup([]() -> IPlatformIdentity* { return SSOHelper::Instance(); });
  sky::ComponentRegistry::Register<SSOHelper>();
  SKY_UI_METHOD(SSOHelper, ContinueAsGuest);
  SKY_UI_METHOD(SSOHelper, LogOutFunction);
  sky::ComponentRegistry::Register<SSOHelperAndroid>();
  SKY_UI_METHOD(SSOHelperAndroid, Login);
  SKY_UI_METHOD(SSOHelperAndroid, Logout);
  sky::ComponentRegistry::Register<CorvelScriptForSSO>();
  sky::ComponentRegistry::Register<SSOLogin>();
  SKY_UI_METHOD(SSOLogin, Login);
  SKY_UI_METHOD(SSOLogin, LogOut);
  SKY_UI_METHOD(SSOLogin, HandleLoginUI);
  SKY_UI_METHOD(SSOLogin, ShowConsentScreen);
  SKY_UI_METHOD(SSOLogin, OpenURL);
  sky::ComponentRegistry::Register<UserProfileData>();
  sky::ComponentRegistry::Register<OpenLoginOverlay>();
  SKY_UI_METHOD(OpenLoginOverlay, Open);
}

}  // namespace skyvane
