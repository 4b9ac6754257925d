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
#include "game/avatars/NFTSelectionUIController.h"
#include "game/backend/APIController.h"
#include "game/backend/DownloadManager.h"
#include "game/backend/ResourceManager.h"
#include "game/core/GameController.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/TextAsset.h"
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
  // Every address ending in .png answers a picture, any other `bundle`, each a little late so that asks
  // made meanwhile find the fetch on its way.
  bool ServeBundleAndPictures(std::string bundle) {
    server.Route("GET", "/*", [bundle = std::move(bundle)](const Request& request) {
      Response answer;
      answer.delay = std::chrono::milliseconds(20);
      answer.body = request.path.ends_with(".png") ? OnePixelPng() : bundle;
      return answer;
    });
    return server.Start();
  }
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
  ASSERT_TRUE(ServeBundleAndPictures(bundle));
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

  // An answer that is not a picture is refused, said once, and not kept: the HUD keeps its own picture.
  log.Clear();
  std::string why;
  cache->GetTexture(Url("/pictures/face.jpg"), [&](DownloadContent&) { ADD_FAILURE() << "not a picture"; },
                    [&](const std::string& reason) { why = reason; });
  ASSERT_TRUE(Wait([&] { return !why.empty(); }));
  EXPECT_NE(why.find("not a PNG or JPEG"), std::string::npos) << why;
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 1) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
  EXPECT_EQ(cache->HasDataInCache(Url("/pictures/face.jpg")), nullptr);
}

// An address holds one kind of thing. A picture asked for where a bundle was found (or the other way round)
// is refused with one line and no fetch; a picture and a bundle asked for at one address while nothing is
// cached are two fetches, and neither asker hears of the other's kind.
TEST_F(AvatarDownloadTest, PicturesAndBundlesAtOneAddressAreNeverHandedOutForEachOther) {
  const std::string bundle = AvatarBundle("avtr_pnt");
  ASSERT_TRUE(ServeBundleAndPictures(bundle));
  ResourceManager* cache = ResourceManager::Instance();
  const std::string bundleUrl = Url("/a/avtr_pnt.skb");
  const std::string pictureUrl = Url("/face.png");
  bool bundleCame = false, pictureCame = false;
  auto content = std::make_shared<DownloadContent>();
  content->url = bundleUrl;
  cache->GetAsset(content, [&](DownloadContent& c) { bundleCame = BundleOf(c.dataToReturn) != nullptr; });
  cache->GetTexture(pictureUrl, [&](DownloadContent& c) { pictureCame = TextureOf(c.dataToReturn) != nullptr; });
  ASSERT_TRUE(Wait([&] { return bundleCame && pictureCame; }));

  struct Case {
    const char* what;
    std::string url;
    bool askPicture;
    const char* reason;
  };
  const Case cases[] = {
      {"a picture where a bundle is", bundleUrl, true, "not a picture"},
      {"a bundle where a picture is", pictureUrl, false, "not a content bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    std::string why;
    auto onSuccess = [&](DownloadContent&) { ADD_FAILURE() << "handed out the wrong kind"; };
    auto onFail = [&](const std::string& reason) { why = reason; };
    if (c.askPicture) {
      cache->GetTexture(c.url, onSuccess, onFail);
    } else {
      auto ask = std::make_shared<DownloadContent>();
      ask->url = c.url;
      cache->GetAsset(ask, onSuccess, onFail);
    }
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 1) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
  }
  EXPECT_EQ(server.RequestCount("/a/avtr_pnt.skb"), 1);
  EXPECT_EQ(server.RequestCount("/face.png"), 1);

  // Both kinds asked for at a new address before anything came: the bundle asker is not handed the picture.
  std::string bundleWhy;
  bool bothPicture = false;
  auto both = std::make_shared<DownloadContent>();
  both->url = Url("/both.png");
  cache->GetTexture(both->url, [&](DownloadContent& c) { bothPicture = TextureOf(c.dataToReturn) != nullptr; });
  cache->GetAsset(both, [&](DownloadContent&) { ADD_FAILURE() << "a picture handed out as a bundle"; },
                  [&](const std::string& reason) { bundleWhy = reason; });
  ASSERT_TRUE(Wait([&] { return bothPicture && !bundleWhy.empty(); }));
  EXPECT_EQ(server.RequestCount("/both.png"), 2);
  ASSERT_NE(cache->HasDataInCache(both->url), nullptr);
  EXPECT_NE(TextureOf(*cache->HasDataInCache(both->url)), nullptr);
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


// A row whose bundle cannot be had still counts as done (the loading screen waits for three), and choosing it
// shows the built-in rig on the turntable in its place.
TEST_F(AvatarDownloadTest, APanelRowWhoseBundleFailsCountsAsDoneAndShowsTheBuiltInRig) {
  const std::string bundle = AvatarBundle("avtr_base");
  server.Route("GET", "/ok/*", [&](const Request&) {
    Response answer;
    answer.body = bundle;
    return answer;
  });
  server.Route("GET", "/gone/*", [](const Request&) { return Response::Text(404, "gone"); });
  ASSERT_TRUE(server.Start());
  WriteContent("resources/models/player/rig.gltf",
               R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "Rig"}]})");
  WriteContent("resources/data/Pilots.json",
               fmt::format(R"([{{"name": "A", "webgl_url": "{0}"}}, {{"name": "B", "webgl_url": "{1}"}},
                              {{"name": "C", "webgl_url": "{0}"}}])",
                           Url("/ok/avtr_base.skb"), Url("/gone/avtr_base.skb")));
  auto* holder = sky::GameObject::Create("API");
  holder->SetActive(false);
  APIController* api = holder->AddComponent<APIController>();
  GameController* hub = GameController::Instance();
  hub->_ApiController = api;

  auto* root = sky::GameObject::Create("Panel");
  auto* row = sky::GameObject::Create("Row");
  row->AddComponent<NFTUIItem>();
  row->SetActive(false);
  auto* turntable = sky::GameObject::Create("Turntable");
  auto* panel = root->AddComponent<NFTSelectionUIController>();
  panel->itemTemplate = row;
  panel->rootTransform = root->transform();
  panel->characterRootObject = turntable;
  panel->panel = root;
  panel->defaultNimbrelsJSON = sky::Resources::Load<sky::TextAsset>("data/Pilots");
  ASSERT_TRUE(Wait([&] { return hub->totaltotalDownloadedNimbrels >= 3; })) << "a failed row counts as done";
  EXPECT_EQ(hub->totaltotalDownloadedNimbrels, 3);
  EXPECT_EQ(log.Count("Could not download"), 1) << "one line for the one avatar that failed";

  panel->UIItemClicked(panel->totalDefaultNimbrels[1], false);
  bool rigShown = false;
  for (sky::Transform* t : turntable->transform()->children())
    rigShown |= t->gameObject()->name() == "models/player/rig" && t->gameObject()->activeSelf();
  EXPECT_TRUE(rigShown) << "the built-in rig stands in for the avatar that did not come";
  panel->UIItemClicked(panel->totalDefaultNimbrels[2], false);
  EXPECT_NE(panel->ListOfUIItems[2]->avatar_model.Get(), nullptr);
  EXPECT_TRUE(panel->ListOfUIItems[2]->avatar_model->activeSelf());
}

// The other racer's call names the avatar it wears; only an avatar this game knows is dressed, from the
// address the game has for it, whatever address the call carries.
TEST_F(AvatarDownloadTest, TheOpponentsAvatarIsDressedOnlyByNameFromTheGamesOwnAddress) {
  const std::string bundle = AvatarBundle("avtr_pnt");
  server.Route("GET", "/*", [&](const Request&) {
    Response answer;
    answer.body = bundle;
    return answer;
  });
  ASSERT_TRUE(server.Start());
  WriteContent("resources/data/DefaultNimbrels.json",
               fmt::format(R"([{{"name": "Quillo", "code": "QUILLO", "webgl_url": "{}"}}])", Url("/known/avtr_pnt.skb")));
  auto* holder = sky::GameObject::Create("API");
  holder->SetActive(false);
  APIController* api = holder->AddComponent<APIController>();
  api->SelectedKestrixNFT.name = "Nobody";  // this device's own avatar: the built-in rig
  GameController* hub = GameController::Instance();
  hub->_ApiController = api;
  hub->selectedGameMode = GameModes::Multiplayer;

  auto makeCopy = [&] {
    auto* avatar = sky::GameObject::Create("Opponent");
    auto* rig = sky::GameObject::Create("Character", avatar->transform());
    sky::GameObject::Create(DLCFetcher::kPelvisName, rig->transform());
    auto* fetcher = avatar->AddComponent<DLCFetcher>();
    fetcher->LocalCharacter = rig;
    fetcher->isMultiplayer = true;
    Step();
    return fetcher;
  };
  struct Case {
    std::string call;
    bool dressed;
    const char* said;
  };
  const std::string evil = Url("/evil/avtr_pnt.skb");
  for (const Case& c : {Case{fmt::format(R"({{"name": "Quillo", "webgl_url": "{}"}})", evil), true, nullptr},
                        Case{fmt::format(R"({{"name": "Stranger", "webgl_url": "{}"}})", evil), false, "not an avatar this game knows"},
                        Case{"{not json", false, "does not read"}}) {
    SCOPED_TRACE(c.call);
    DLCFetcher* copy = makeCopy();
    log.Clear();
    copy->SpawnRemotePlayerCharacterRPC(c.call);
    copy->SpawnRemotePlayerCharacterRPC(c.call);  // said again: still one line, one download
    if (c.dressed) {
      ASSERT_TRUE(Wait([&] { return copy->dressedModel() != nullptr; }));
      EXPECT_EQ(copy->wornAvatar(), "avtr_pnt");
    } else {
      Step(5);
      EXPECT_EQ(copy->dressedModel(), nullptr);
      EXPECT_TRUE(log.Contains(c.said)) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
    }
    EXPECT_EQ(log.CountLevel(sky::LogLevel::Warning) + log.CountLevel(sky::LogLevel::Error), 1)
        << fmt::format("{}", fmt::join(log.Texts(), "\n"));
  }
  EXPECT_EQ(server.RequestCount("/evil/avtr_pnt.skb"), 0) << "a peer's address is never downloaded";
  EXPECT_EQ(server.RequestCount("/known/avtr_pnt.skb"), 1);
}

}  // namespace
}  // namespace skyvane
