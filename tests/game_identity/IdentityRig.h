// What the identity tests share: an engine with the identity holder, an API controller whose start-up
// download can be counted, and a gaming-platform stand-in on loopback that records what it was asked.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "game/backend/APIController.h"
#include "game/identity/SSOHelper.h"
#include "services/httpd/HttpServer.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

struct PlatformCall {
  std::string method, path, authorization;
};

class IdentityRig : public sky::test::EngineTest {
 protected:
  void StartPlatform(int initStatus = 200, const std::string& gameInfo =
                                               R"({"status":200,"message":"ok","payload":{"id":"g1","xp_generated_type":"xp"}})") {
    platform.Route("*", "/*", [this, initStatus, gameInfo](const sky::httpd::Request& r) {
      {
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.push_back({r.method, r.path, r.Header("Authorization")});
      }
      if (r.path == "/api/init") return sky::httpd::Response::Json(initStatus, "{}");
      if (r.path == "/api/gameinfo") return sky::httpd::Response::Json(200, gameInfo);
      return sky::httpd::Response::Json(404, "{}");
    });
    ASSERT_TRUE(platform.Start());
  }

  // The identity holder and an API controller on one kept object, as the first scene has them.
  void Build(bool withPlatform = true) {
    services = sky::GameObject::Create("SSOHelper");
    api = services->AddComponent<APIController>();
    helper = services->AddComponent<SSOHelper>();
    helper->gameConfigData = std::make_shared<GamingAPI::GameConfigData>();
    helper->gameConfigData->gameKey.value = "skyvane-key";
    if (withPlatform) {
      helper->devGamingApiUrlConfig = std::make_shared<GamingAPIConfig>();
      helper->devGamingApiUrlConfig->baseUrl = platform.running() ? platform.BaseUrl() + "/api" : "http://127.0.0.1:9/api";
      helper->devGamingApiUrlConfig->initCallUrl = "init";
      helper->devGamingApiUrlConfig->gameInfoUri = "gameinfo";
    }
  }

  // Steps frames until `done` holds (at most `frames`).
  template <class F>
  bool StepUntil(F done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  int Downloads() const { return log.Count("APIController: start-up download finished"); }

  std::vector<PlatformCall> Calls() {
    std::lock_guard<std::mutex> lock(callsMutex);
    return calls;
  }

  sky::httpd::Server platform;
  std::mutex callsMutex;
  std::vector<PlatformCall> calls;
  sky::GameObject* services = nullptr;
  APIController* api = nullptr;
  SSOHelper* helper = nullptr;
};

}  // namespace skyvane::test
