// The game started from its first scene over the built content, pointed at a local platform server of the
// test's own (gaming platform and connected score server), with saved data in a folder of the test's own.
// Players' rankings and race results are put on the server through its HTTP API before the game asks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/backend/APIController.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/identity/SSOHelper.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/content/ContentCatalog.h"
#include "platform/core/Core.h"
#include "platform/input/InputTestDevices.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform_server/PlatformCalls.h"
#include "tests/support/LocalPlatform.h"

namespace skyvane::test {

class MenuScreensTest : public ::testing::Test {
 protected:
  static constexpr const char* kMenu = "Main Menu";
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    ASSERT_TRUE(platform.Start());
    setenv("SKYVANE_PLATFORM_URL", platform.url().c_str(), 1);
    setenv("SKYVANE_GAME_SERVER_URL", (platform.url() + "/score/").c_str(), 1);
    setenv("SKYVANE_SCORE_SERVER_CONNECTED", "1", 1);
    sky::Content::SetRoots({SKY_BUILT_CONTENT});
    sky::SetUserDataDirectory(data_.path());
    sky::PlayerPrefs::Close();
    ASSERT_TRUE(sky::ContentCatalog::Shared().SetCacheFolder(cache_.path()));
    audio = &sky::AudioOutput::UseHeadless();
    sky::EngineOptions options;
    options.seed = 5;
    engine = std::make_unique<sky::Engine>(options);
    sky::ProjectSettings::Load();
  }
  void TearDown() override {
    for (int i = 0; i < 600 && !sky::ContentCatalog::Shared().idle(); ++i) Step();
    engine.reset();
    sky::AudioOutput::Close();
    sky::PlayerPrefs::Close();
    sky::SetUserDataDirectory("");
    unsetenv("SKYVANE_PLATFORM_URL");
    unsetenv("SKYVANE_GAME_SERVER_URL");
    unsetenv("SKYVANE_SCORE_SERVER_CONNECTED");
  }

  void Step(int frames = 1) { engine->Run(frames, kFrame); }
  // Steps until `done` holds, at most `seconds` of game time, with a short real pause per frame so that
  // loopback answers arrive. False when it never held.
  template <class F>
  bool StepUntil(F done, double seconds = 10.0) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Step();
    }
    return done();
  }
  static GameController* Hub() { return GameController::Current(); }

  // From build index 0 to the main menu, the way the game starts.
  void ReachMenu() {
    sky::SceneManager::LoadScene(0);
    ASSERT_TRUE(StepUntil([] { return sky::SceneManager::GetActiveScene().name() == kMenu; }))
        << "still on " << sky::SceneManager::GetActiveScene().name();
    Step();
  }

  // The first object of that name in the loaded scenes, or below `under` when given.
  static sky::GameObject* Named(const std::string& name, sky::GameObject* under = nullptr) {
    sky::GameObject* found = nullptr;
    sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
      if (found || go->name() != name) return;
      for (sky::Transform* t = go->transform(); t; t = t->parent())
        if (!under || t == under->transform()) {
          found = go;
          return;
        }
    });
    return found;
  }
  // A left click in the middle of the named button, through the mouse and the event system.
  void Click(const std::string& buttonName, sky::GameObject* under = nullptr) {
    sky::GameObject* go = Named(buttonName, under);
    ASSERT_NE(go, nullptr) << buttonName;
    ClickObject(*go);
  }
  void ClickObject(sky::GameObject& go) {
    ASSERT_TRUE(go.activeInHierarchy()) << go.name() << " is not shown";
    auto* rect = dynamic_cast<sky::RectTransform*>(go.transform());
    ASSERT_NE(rect, nullptr);
    sky::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    const sky::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    devices.MoveMouseTo({middle.x, middle.y});
    Step();
    devices.Press(devices.mouse().leftButton());
    Step();
    devices.Release(devices.mouse().leftButton());
    Step();
  }

  // The player logs in: the identity holder gets a token, and the login event signs the game in to the score
  // server as that player.
  void SignIn(const std::string& subject, const std::string& name) {
    SSOHelper* identity = SSOHelper::Instance();
    ASSERT_NE(identity, nullptr);
    identity->UpdateAuthDataCallback(R"({"authenticated": true, "token": ")" + platform.Token(subject, name) + R"("})");
    EventManager::InvokeOnLogin();
    APIController* api = Hub()->_ApiController.Get();
    ASSERT_NE(api, nullptr);
    ASSERT_TRUE(StepUntil([&] { return api->PlayerServerModel.username == name; })) << platform.output();
  }

  // ---- the server's side ----
  sky::HttpHeaders GameHeaders(const std::string& token) const {
    return {{"Authorization", "Bearer " + token}, {"key", sky::test::LocalPlatform::kGameKey}};
  }
  // One run's coins event for a player: the platform ranks players by their best.
  void PostRun(const std::string& subject, const std::string& name, int coins) {
    const auto r = sky::test::PostJson(http_, platform.Api("game/event"), GameHeaders(platform.Token(subject, name)),
                                       nlohmann::json{{"event_type", "skyvane_coins"}, {"score", coins}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
  }
  // A player known to the score server with `wins` races won out of `matches`.
  void PostRaces(const std::string& subject, const std::string& name, int wins, int matches) {
    const sky::HttpHeaders token = {{"Token", platform.Token(subject, name)}};
    ASSERT_EQ(sky::test::Call(http_, "GET", platform.url() + "/score/signin/authtoken", token).status, 200);
    for (int i = 0; i < matches; ++i) {
      const auto r = sky::test::PostJson(http_, platform.url() + "/score/playerdata/updatemultiplayerdata", token,
                                         nlohmann::json{{"username", name}, {"result", i < wins}}.dump());
      ASSERT_EQ(r.status, 200) << r.body;
    }
  }

  sky::test::LocalPlatform platform;
  sky::LogCapture log;
  sky::HeadlessAudioBackend* audio = nullptr;
  std::unique_ptr<sky::Engine> engine;
  sky::InputTestDevices devices;

 private:
  sky::test::TempDir data_;
  sky::test::TempDir cache_;
  sky::HttpClient http_;
};

}  // namespace skyvane::test
