// The login through the login plug-in (on the desktop, our native OpenID Connect client behind the phone
// plug-in's calls): configures it, decides at start between a silent login and guest play, runs the
// interactive login when the player asks, and copies token, name and authenticated flag into the identity
// holder. Every sign-in that fails ends with the player as a guest and one log line, never waiting.
#pragma once

#include <memory>
#include <string>

#include "game/identity/PluginMessages.h"
#include "game/identity/ProfileRecords.h"
#include "game/identity/SSOPluginConfig.h"
#include "platform/core/Core.h"
#include "platform/login/SsoManager.h"

namespace skyvane {

class SSOHelperAndroid : public sky::Behaviour, public IPluginMessageReceiver {
 public:
  static SSOHelperAndroid* Instance() { return instance_.Get(); }

  // The plug-in: its manager and the activity it runs in.
  std::shared_ptr<sky::login::SsoManager> ssoManagerObject;
  sky::login::LoginActivity currentActivity;
  AndroidProfileData ProfileData;
  bool hasProfileData = false;
  std::string _token;
  bool logout = false;
  bool isProd = false;
  SSOPluginConfig productionConfiguration;
  SSOPluginConfig developmentConfiguration;

  void Login();
  void initlizerwait();
  void LoginSucess(const std::string& arg);
  void LoginFail(const std::string& arg);
  void tokengetting();
  void OnTokenCallBAck(const std::string& token);
  void getProfile();
  void OnProfileSuccess(const std::string& sucessstring);
  void ProfileGettingFailed();
  void OnFailHandler(const std::string& text);
  void intiatToken() {}
  void InitGame(const std::string& gameKey);
  void ReadGameInfo(const std::string& gameKey);
  void Logout();
  void LogoutUser();

  bool OnPluginMessage(const std::string& method, const std::string& argument) override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr float kPluginPauseSeconds = 1.0f;

 protected:
  friend struct sky::ComponentAccess;
  SSOHelperAndroid() = default;

 private:
  enum class Stage { None, Silent, Interactive, SignedIn };
  void OnRenewedToken(const std::string& token);
  // The login did not work out: the player plays (on) as a guest, and start-up goes on.
  void EndAsGuest();
  sky::Routine After(float seconds, void (SSOHelperAndroid::*step)());
  std::string GameKey() const;

  Stage stage_ = Stage::None;
  static inline sky::EngineRef<SSOHelperAndroid> instance_;
};

}  // namespace skyvane
