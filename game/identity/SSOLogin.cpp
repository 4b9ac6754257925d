/*
 * Switches the login panels between a signed-in and a signed-out view and passes login and logout
 * on to whoever handles them. HandleLoginUI keeps no state of its own: it reads the identity
 * holder at each call and shows what holds at that moment. One instance stays across scene changes
 * and listens to the login event while it is enabled.
 */
#include "game/identity/SSOLogin.h"

#include "game/core/EventManager.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOHelperAndroid.h"
#include "platform/app/AppServices.h"
#include "platform/app/PageBridge.h"

namespace skyvane {

namespace {
// A panel that is not set or no longer exists is skipped, so callers need no check.
void Show(const sky::Ref<sky::GameObject>& panel, bool on) {
  if (sky::GameObject* go = panel.Get()) go->SetActive(on);
}
}  // namespace

void SSOLogin::Awake() {
  if (SSOLogin* existing = instance.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance = this;
  sky::DontDestroyOnLoad(gameObject());
}

void SSOLogin::OnDestroy() {
  // A duplicate destroyed in Awake must not clear the reference to the instance that stays.
  if (instance.Get() == this) instance.Reset();
}

void SSOLogin::OnEnable() { EventManager::OnLogin.Add(this, &SSOLogin::ShowConsentScreen); }
void SSOLogin::OnDisable() { EventManager::OnLogin.Remove(this, &SSOLogin::ShowConsentScreen); }

void SSOLogin::Fields(sky::FieldVisitor& v) {
  v("ThankYouScreen", ThankYouScreen);
  v("ContinueWithKestrix", ContinueWithKestrix);
  v("ConsentScreen", ConsentScreen);
  v("LoadingCanvasParent", LoadingCanvasParent);
  v("continueWithKestrix", continueWithKestrix);
  v("ThankyouUserImageDefault", ThankyouUserImageDefault);
  v("ThankyouUserImage", ThankyouUserImage);
  v("consentContinueText", consentContinueText);
  v("ThankYouNameText", ThankYouNameText);
}

void SSOLogin::Login() {
  SSOHelper* helper = SSOHelper::Instance();
  // The page is asked first: with one present, SSOHelperAndroid sets up no manager, and its Login
  // would only end in guest play.
  if (helper && sky::PageBridge::Present()) {
    helper->Login();  // the page's script runs the login
  } else if (SSOHelperAndroid* android = SSOHelperAndroid::Instance()) {
    android->Login();
  } else {
    sky::Log::Warning("No login plug-in component: the login cannot start");
  }
}

void SSOLogin::LogOut() {
  // The logout has to come before HandleLoginUI, which reads the login state from the holder.
  if (SSOHelper* helper = SSOHelper::Instance()) helper->LogOutFunction();
  HandleLoginUI();
}

void SSOLogin::OpenURL(const std::string& url) { sky::AppServices::Current().OpenURL(url); }

void SSOLogin::ShowConsentScreen() {
  Show(LoadingCanvasParent, false);
  Show(ThankYouScreen, false);
  Show(ContinueWithKestrix, false);
}

void SSOLogin::HandleLoginUI() {
  Show(LoadingCanvasParent, false);
  SSOHelper* helper = SSOHelper::Instance();
  if (helper && helper->isLoggedIn()) {
    Show(ThankYouScreen, true);
    Show(ConsentScreen, false);
    Show(ContinueWithKestrix, false);
    // The name comes from the parsed ID token; without one the label keeps its text.
    if (sky::Text* name = ThankYouNameText.Get(); name && helper->_root.hasIdTokenParsed)
      name->set_text(helper->_root.idTokenParsed.username);
    if (sky::Button* button = continueWithKestrix.Get()) button->set_interactable(false);
  } else {
    if (sky::Button* button = continueWithKestrix.Get()) button->set_interactable(true);
    Show(ThankYouScreen, false);
    Show(ConsentScreen, false);
    Show(ContinueWithKestrix, true);
  }
}

}  // namespace skyvane
