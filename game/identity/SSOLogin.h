// The main menu's login overlay: the panel that offers to continue with the marketplace account, the thank-you
// panel of a signed-in player, the consent panel and the loading overlay. It starts the plug-in's login and
// shows what the identity holder says.
#pragma once

#include <string>

#include "platform/core/Core.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace skyvane {

class SSOLogin : public sky::Behaviour {
 public:
  static SSOLogin* Instance() { return instance.Get(); }
  static inline sky::EngineRef<SSOLogin> instance;

  sky::Ref<sky::GameObject> ThankYouScreen;
  sky::Ref<sky::GameObject> ContinueWithKestrix;
  sky::Ref<sky::GameObject> ConsentScreen;
  sky::Ref<sky::GameObject> LoadingCanvasParent;
  sky::Ref<sky::Button> continueWithKestrix;
  sky::Ref<sky::Image> ThankyouUserImageDefault;
  sky::Ref<sky::Image> ThankyouUserImage;
  sky::Ref<sky::Text> consentContinueText;
  sky::Ref<sky::Text> ThankYouNameText;

  void Login();
  void LogOut();
  void OpenURL(const std::string& url);
  void ShowConsentScreen();
  void HandleLoginUI();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  SSOLogin() = default;
};

}  // namespace skyvane
