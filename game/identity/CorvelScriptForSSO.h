// A second driver of the same login plug-in, always with the development configuration: it runs the login,
// reads the token and the profile, refreshes and ends the session, and only writes what it hears to the log
// (the token it keeps to itself). Nothing of the identity holder changes through it.
#pragma once

#include <memory>
#include <string>

#include "game/identity/PluginMessages.h"
#include "game/identity/SSOPluginConfig.h"
#include "platform/core/Core.h"
#include "platform/login/SsoManager.h"

namespace skyvane {

class CorvelScriptForSSO : public sky::Behaviour, public IPluginMessageReceiver {
 public:
  std::shared_ptr<sky::login::SsoManager> ssoManagerObject;
  sky::login::LoginActivity currentActivity;
  SSOPluginConfig configuration;
  std::string _token;

  void Login();
  void initlizerwait();
  void tokengetting();
  void OnTokenCallBAck(const std::string& token) { _token = token; }
  void getProfile();
  void OnsuceesHandler(const std::string& text);
  void OnFailHandler(const std::string& text);
  void refreshtoken();
  void Logout();
  void intiatToken() {}

  bool OnPluginMessage(const std::string& method, const std::string& argument) override;
  void Awake() override;
  void Update() override;
  void Fields(sky::FieldVisitor& v) override { v("configuration", configuration); }

 protected:
  friend struct sky::ComponentAccess;
  CorvelScriptForSSO() = default;

 private:
  sky::Routine AfterPause();
};

}  // namespace skyvane
