// Avatar downloads over loopback HTTP: the queue's ten slots counted at the server, the cache's one fetch per
// address, and every way a download can go wrong ending with the avatar in its built-in rig and one line
// that says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game/avatars/DLCFetcher.h"
#include "game/backend/APIController.h"
#include "game/backend/DownloadManager.h"
#include "game/backend/ResourceManager.h"
#include "game/core/GameController.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentBundle.h"
#include "platform/render/Renderer.h"
#include "services/httpd/HttpServer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RecordingPlatform.h"

namespace skyvane {
namespace {

using sky::httpd::Request;
using sky::httpd::Response;

std::string AvatarModel() {
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
             "nodes": [{"name": "Root", "children": [1]}, {"name": "Jetpack"}]})";
}

std::string AvatarBundle(const std::string& name) {
  sky::BundleWriter writer;
  writer.Add("avatars/" + name + ".gltf", AvatarModel());
  return writer.Build();
}

// A PNG of one pixel.
std::string OnePixelPng() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

class AvatarDownloadTest : public sky::test::EngineTest {
 protected:
  void TearDown() override { server.Stop(); }

  bool Wait(const std::function<bool()>& done, double seconds = 10.0) {
    return sky::test::StepUntil(*engine, done, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  }
  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
  int Errors() const { return log.CountLevel(sky::LogLevel::Error) + log.CountLevel(sky::LogLevel::Warning); }

  sky::httpd::Server server{[] {
    sky::httpd::ServerOptions options;
    options.threads = 16;  // more than the queue's slots, so the server could see more if they were sent
    return options;
  }()};
};

// 25 downloads against a server that holds each answer a while: never more than ten at the server at once,
// every one ends, each progress reaches 1, and the failing one in the middle does not hold up the rest.
TEST_F(AvatarDownloadTest, TheQueueKeepsTenInFlightAndEveryDownloadEnds) {
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  const std::string bundle = AvatarBundle("avtr_base");
  server.Route("GET", "/bundles/*", [&](const Request& request) {
    const int now = ++inFlight;
    int seen = mostInFlight.load();
    while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    --inFlight;
    if (request.path.find("/12/") != std::string::npos) return Response::Text(404, "gone");
    Response answer;
    answer.body = bundle;
    return answer;
  });
  ASSERT_TRUE(server.Start());
  Step();

  constexpr int kCount = 25;
  std::vector<int> succeeded(kCount, 0), failed(kCount, 0);
  std::vector<float> progress(kCount, 0.0f);
  DownloadManager* queue = DownloadManager::Instance();
  for (int i = 0; i < kCount; ++i) {
    auto content = std::make_shared<DownloadContent>();
    content->url = Url(fmt::format("/bundles/{}/avtr_base.skb", i));
    content->request = DownloadRequest::ForBundle(content->url);
    content->OnSuccess = [&, i](DownloadContent& done) { succeeded[i] += BundleOf(done.dataToReturn) ? 1 : 0; };
    content->OnFail = [&, i] { ++failed[i]; };
    content->OnProgress = [&, i](const DownloadProgressData& p) { progress[i] = p.progress; };
    queue->StartDownload(content);
  }
  EXPECT_EQ(queue->OnGoingRequests(), 10);
  EXPECT_EQ(queue->PendingRequests(), 15);
  ASSERT_TRUE(Wait([&] { return queue->OnGoingRequests() == 0 && queue->PendingRequests() == 0; }));
  Step();

  EXPECT_LE(mostInFlight.load(), 10);
  EXPECT_GE(mostInFlight.load(), 2) << "the slots run side by side";
  EXPECT_EQ(server.RequestCount(), kCount);
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(succeeded[i], i == 12 ? 0 : 1);
    EXPECT_EQ(failed[i], i == 12 ? 1 : 0);
    EXPECT_FLOAT_EQ(progress[i], 1.0f);
  }
  EXPECT_EQ(log.Count(DownloadManager::kAddedFromPending), 15);
}

TEST_F(AvatarDownloadTest, EachAddressIsFetchedOnceAndAskersWhileItComesShareIt) {
  const std::string bundle = AvatarBundle("avtr_pnt");
  server.Route("GET", "/*", [&](const Request& request) {
    Response answer;
    answer.delay = std::chrono::milliseconds(20);
    answer.body = request.path.ends_with(".png") ? OnePixelPng() : bundle;
    return answer;
  });
  ASSERT_TRUE(server.Start());
  ResourceManager* cache = ResourceManager::Instance();

  // Two asks for one bundle before it has come: one fetch, both hear of the same bundle.
  // The third ask is for another address ending in the same file name: another bundle.
  std::vector<std::shared_ptr<sky::ContentBundle>> heard(3);
  for (int i = 0; i < 3; ++i) {
    auto content = std::make_shared<DownloadContent>();
    content->url = Url(i < 2 ? "/a/avtr_pnt.skb" : "/b/avtr_pnt.skb");
    cache->GetAsset(content, [&, i](DownloadContent& c) { heard[i] = BundleOf(c.dataToReturn); });
  }
  ASSERT_TRUE(Wait([&] { return heard[0] && heard[1] && heard[2]; }));
  ASSERT_NE(heard[0], nullptr);
  EXPECT_EQ(heard[0], heard[1]);
  EXPECT_NE(heard[0], heard[2]);
  EXPECT_EQ(server.RequestCount("/a/avtr_pnt.skb"), 1);
  EXPECT_EQ(server.RequestCount("/b/avtr_pnt.skb"), 1);
  EXPECT_EQ(cache->resources.size(), 2u);

  // A picture asked for again comes from memory at once.
  int pictures = 0;
  cache->GetTexture(Url("/face.png"), [&](DownloadContent& c) { pictures += TextureOf(c.dataToReturn) ? 1 : 0; });
  ASSERT_TRUE(Wait([&] { return pictures == 1; }));
  cache->GetTexture(Url("/face.png"), [&](DownloadContent& c) { pictures += TextureOf(c.dataToReturn) ? 1 : 0; });
  EXPECT_EQ(pictures, 2) << "a cached picture calls back in the same call";
  EXPECT_TRUE(log.Contains("From resources"));
  EXPECT_EQ(server.RequestCount("/face.png"), 1);
}

// The selected avatar's bundle cannot be had: the run starts with the avatar in its built-in rig, and the
// reason is told once.
TEST_F(AvatarDownloadTest, ABadBundleDressesTheBuiltInRigStartsTheRunAndSaysWhyOnce) {
  const std::string good = AvatarBundle("avtr_ptg");
  std::string corrupt = good;
  corrupt.back() ^= 0x5a;  // an asset byte: the index is whole, the model fails its digest when read
  server.Route("GET", "/missing/*", [](const Request&) { return Response::Text(404, "no such avatar"); });
  server.Route("GET", "/truncated/*", [&](const Request&) {
    Response answer;
    answer.body = good.substr(0, good.size() / 2);
    return answer;
  });
  server.Route("GET", "/corrupt/*", [&](const Request&) {
    Response answer;
    answer.body = corrupt;
    return answer;
  });
  server.Route("GET", "/notabundle/*", [](const Request&) { return Response::Text(200, "<html>hello</html>"); });
  server.Route("GET", "/good/*", [&](const Request&) {
    Response answer;
    answer.body = good;
    return answer;
  });
  ASSERT_TRUE(server.Start());
  sky::LayerMask::SetLayerName(8, DLCFetcher::kPlayerLayer);
  // The selection holder only (kept inactive: its start-up downloads are not what is tested here).
  auto* services = sky::GameObject::Create("API");
  services->SetActive(false);
  APIController* api = services->AddComponent<APIController>();
  GameController::Instance()->_ApiController = api;
  Step();  // the hub's own start-up lines come before the cases

  struct Case {
    const char* folder;
    const char* said;  // part of the one line
  };
  for (const Case c : {Case{"missing", "HTTP 404"}, Case{"truncated", "avtr_ptg"}, Case{"corrupt", "avtr_ptg"},
                       Case{"notabundle", "avtr_ptg"}, Case{"good", nullptr}}) {
    SCOPED_TRACE(c.folder);
    log.Clear();
    GameController* hub = GameController::Instance();
    hub->isGameStarted = false;
    KestrixInventoryResponse chosen;
    chosen.name = std::string("Pilot ") + c.folder;
    chosen.webgl_url = Url(fmt::format("/{}/avtr_ptg.skb", c.folder));
    api->SelectedKestrixNFT = chosen;

    auto* avatar = sky::GameObject::Create("Player");
    auto* rig = sky::GameObject::Create("Character", avatar->transform());
    sky::GameObject::Create(DLCFetcher::kPelvisName, rig->transform());
    auto* body = sky::GameObject::Create("Body", rig->transform());
    auto* bodyRenderer = body->AddComponent<sky::MeshRenderer>();
    auto* fetcher = avatar->AddComponent<DLCFetcher>();
    fetcher->LocalCharacter = rig;
    ASSERT_TRUE(Wait([&] { return hub->isGameStarted; })) << "the run must start whatever the download did";
    if (!c.said) {
      ASSERT_NE(fetcher->dressedModel(), nullptr);
      EXPECT_EQ(fetcher->wornAvatar(), "avtr_ptg");
      EXPECT_FALSE(bodyRenderer->enabled()) << "the rig's own body hides under the avatar";
      EXPECT_EQ(Errors(), 0) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
    } else {
      EXPECT_EQ(fetcher->dressedModel(), nullptr);
      EXPECT_TRUE(bodyRenderer->enabled()) << "the built-in rig is what the player sees";
      EXPECT_EQ(Errors(), 1) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
      EXPECT_TRUE(log.Contains(c.said)) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
      EXPECT_TRUE(log.Contains("The avatar wears its built-in rig"));
    }
    sky::DestroyImmediate(avatar);
  }
}

}  // namespace
}  // namespace skyvane
