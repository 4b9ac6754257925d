// The long-lived holder of the player's identity: the authentication state with the access token, the game's
// records from the gaming platform, and the token hand-out. Callers ask for the token with a callback; while
// there is no token (a guest) the callbacks wait, in the order they asked, for the next delivery.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/GameConfigData.h"
#include "game/backend/GameInfo.h"
#include "platform/core/Core.h"

namespace skyvane {

struct SSOAuthData {
  bool authenticated = false;
  sky::SecretString token;

  void Fields(sky::FieldVisitor& v) {
    v("authenticated", authenticated);
    v("token", token);
  }
};

class SSOHelper : public sky::Behaviour {
 public:
  using TokenCallback = std::function<void(bool success, const std::string& token)>;

  static SSOHelper* Instance() { return instance_.Get(); }

  SSOAuthData _root;
  // The player's name (a made-up guest name when playing as a guest); it also names the player's race rooms.
  std::string Username;
  std::shared_ptr<GamingAPI::GameConfigData> gameConfigData;
  GameInfo gameInfo;
  std::vector<TokenCallback> gettingTokenAct;

  bool isLoggedIn() const { return _root.authenticated; }

  void GetToken(TokenCallback callback);
  // A delivery of fresh authentication data: empty data answers the waiting callbacks with (true, none);
  // otherwise the data replaces the state and they get its token. The waiting list is cleared.
  void UpdateAuthDataCallback(const std::string& data);
  // A failed delivery: the waiting callbacks hear (false, data) and keep waiting for the next one.
  void UpdateAuthDataFallback(const std::string& data);

  void Awake() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void Answer(bool success, const std::string& token, bool clear);

  static inline sky::Ref<SSOHelper> instance_;
};

}  // namespace skyvane
