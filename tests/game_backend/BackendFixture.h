// The game's backend on a headless engine: the player rig (for deaths), the identity holder with a login or
// without, the event logger pointed at a platform, and a wait that steps frames while loopback answers come.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "game/backend/EventLogger.h"
#include "game/backend/HttpClientUtility.h"
#include "game/identity/SSOHelper.h"
#include "tests/game_player/PlayerRig.h"
#include "tests/support/RecordingPlatform.h"

namespace skyvane::test {

using sky::test::RecordingPlatform;

class BackendTest : public PlayerRig {
 protected:
  BackendTest() { HttpClientUtility::timeoutSeconds = 5.0; }
  ~BackendTest() override { HttpClientUtility::timeoutSeconds = 20.0; }

  // The long-lived services of the first scene that the backend needs.
  void StartServices(std::shared_ptr<GamingAPIConfig> config, const std::string& gameKey) {
    sky::GameObject* services = sky::GameObject::Create("Services");
    identity = services->AddComponent<SSOHelper>();
    auto key = std::make_shared<GamingAPI::GameConfigData>();
    key->gameKey.value = gameKey;
    identity->gameConfigData = key;
    logger = services->AddComponent<EventLogger>();
    logger->devGamingApiUrlConfig = std::move(config);
    logger->GameConfigData = key;
    Step();
  }
  void LogIn(const std::string& token) {
    identity->UpdateAuthDataCallback(R"({"authenticated": true, "token": ")" + token + R"("})");
  }
  template <class Done>
  bool WaitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return sky::test::StepUntil(*engine, done, limit);
  }
  // Runs a routine on the event logger until it ends.
  bool RunToEnd(sky::Routine routine) {
    const sky::RoutineHandle handle = logger->StartCoroutine(std::move(routine));
    return WaitFor([&] { return !engine->routines().IsRunning(handle); });
  }

  SSOHelper* identity = nullptr;
  EventLogger* logger = nullptr;
};

}  // namespace skyvane::test
