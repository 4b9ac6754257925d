// Environment scenes from the catalogue, loaded into a running headless engine: downloaded through the
// engine's own frame pumps, unpacked into the cache, and built additively with their dependencies' prefabs.
#include <gtest/gtest.h>

#include "platform/content/BundleWriter.h"
#include "platform/content/ContentCatalog.h"
#include "platform/http/HttpClient.h"
#include "tests/content/ContentTestSupport.h"
#include "tests/http/HttpTestSupport.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Loads environment scenes from an in-memory content host into a headless engine, using the
// process-wide ContentCatalog and HttpClient. Publish fills the host with bundles and a catalogue
// describing them; a test then loads that catalogue, requests a scene and steps frames until the
// operation is done. Because the catalogue is shared between tests, SetUp points it at a fresh
// cache folder and TearDown steps until it is idle.
class ContentSceneTest : public test::EngineTest {
 protected:
  void SetUp() override {
    // A scratch cache for each test keeps bundles of an earlier test from satisfying a load, which
    // would upset the exact request counts.
    ASSERT_TRUE(ContentCatalog::Shared().SetCacheFolder(scratch_.path() / "cache"));
    SceneManager::RegisterBuilder("Gameplay", [](Scene) {});
    SceneManager::LoadScene("Gameplay");
    Step();
  }
  // Runs before the fixture's members are destroyed, so pending work can finish while the host and
  // scratch folder still exist. The 600-frame limit keeps a stuck operation from hanging the
  // suite.
  void TearDown() override {
    // Leave the shared catalogue idle for the next test.
    for (int i = 0; i < 600 && !ContentCatalog::Shared().idle(); ++i) Step();
  }

  CatalogEntry Publish(const std::string& key, const std::string& file, const BundleWriter& writer,
                       std::vector<std::string> dependencies, const std::string& scene) {
    std::string bytes = writer.Build();
    // Size and digest come from the very bytes put on the host, so a published bundle passes the
    // catalogue's checks unless a test swaps the file afterwards.
    CatalogEntry entry{key, file, bytes.size(), Sha256::Of(bytes), std::move(dependencies), scene};
    catalog_.Upsert(entry);
    host_.Put(file, bytes);
    // The whole catalogue is served anew after each Publish, so everything must be published
    // before LoadCatalog is called.
    host_.Put("catalog.json", CatalogFile::Write(catalog_));
    return entry;
  }

  // The scene text can name the shared prefab as "Patches/Corridor", which stands for the asset
  // prefabs/Patches/Corridor.json: the folder prefix and extension are left out.
  void PublishFoundry(const std::string& sceneJson) {
    BundleWriter shared;
    shared.Add("prefabs/Patches/Corridor.json", R"({"name": "Corridor", "children": [{"name": "Floor"}]})");
    Publish("Shared/Patches", "shared.skb", shared, {}, "");
    BundleWriter env;
    env.Add("foundry.scene.json", sceneJson);
    Publish("Environments/Foundry", "env_foundry.skb", env, {"Shared/Patches"}, "foundry.scene.json");
  }

  // Steps engine frames until the operation is done (bounded).
  bool StepUntilDone(const ContentOperationPtr& op) {
    for (int i = 0; i < 3000; ++i) {
      if (op->IsDone()) return true;
      Step();
      // The pause gives the host's server threads time to answer; without it 3000 quick frames
      // could pass before a download arrives.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Catches an operation that finished during the very last Step.
    return op->IsDone();
  }

  testing::ScratchDir scratch_;
  testing::ContentHost host_;
  // The publishing side's own copy, separate from ContentCatalog::Shared(), which learns of
  // entries only by downloading catalog.json.
  CatalogData catalog_;
};

TEST_F(ContentSceneTest, SceneLoadsAdditivelyWithItsDependencies) {
  PublishFoundry(R"({"objects": [{"prefab": "Patches/Corridor", "name": "Patch 0", "position": [0, 0, 12]},
                                 {"name": "Door", "tag": "Untagged"}]})");
  ContentCatalog& catalog = ContentCatalog::Shared();
  ContentOperationPtr load = catalog.LoadCatalog(host_.Url("catalog.json"));
  ASSERT_TRUE(StepUntilDone(load));
  ASSERT_EQ(load->Status(), AsyncOperationStatus::Succeeded) << load->Error();

  Scene gameplay = SceneManager::GetActiveScene();
  ContentOperationPtr op = catalog.LoadSceneAsync("Environments/Foundry", true, true, 100);
  Scene completedWith;
  // Captures completedWith by reference, so the variable has to live until the operation is done;
  // it proves the scene is already set when the callback runs.
  op->OnCompleted([&](ContentOperation& done) { completedWith = done.scene(); });
  ASSERT_TRUE(StepUntilDone(op));
  ASSERT_EQ(op->Status(), AsyncOperationStatus::Succeeded) << op->Error();

  Scene foundry = op->scene();
  ASSERT_TRUE(foundry.IsValid());
  EXPECT_EQ(completedWith, foundry);
  // The name comes from the scene file, foundry.scene.json without its extensions, not from the
  // key's "Foundry".
  EXPECT_EQ(foundry.name(), "foundry");
  EXPECT_TRUE(foundry.isLoaded());
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetActiveScene(), gameplay);  // additive: the gameplay scene stays active
  std::vector<std::string> names;
  for (GameObject* go : foundry.GetRootGameObjects()) names.push_back(go->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Patch 0", "Door"}));
  GameObject* patch = GameObject::Find("Patch 0");
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->transform()->position().z, 12.0f);
  EXPECT_NE(GameObject::Find("Patch 0/Floor"), nullptr);  // from the dependency's prefab
  // Only the environment was requested by key, so this single request shows that the dependency
  // was fetched along with it.
  EXPECT_EQ(host_.Requests("shared.skb"), 1);
  EXPECT_EQ(host_.Requests("env_foundry.skb"), 1);

  // Loading it again costs no download: a second copy is laid down from the cache.
  ContentOperationPtr again = catalog.LoadSceneAsync("Environments/Foundry", true, true, 100);
  ASSERT_TRUE(StepUntilDone(again));
  EXPECT_EQ(again->Status(), AsyncOperationStatus::Succeeded);
  EXPECT_NE(again->scene(), foundry);
  // Gameplay, the first foundry and the second copy: loading again adds a scene and does not
  // replace the earlier one.
  EXPECT_EQ(SceneManager::sceneCount(), 3);
  EXPECT_EQ(host_.Requests("env_foundry.skb"), 1);
}

TEST_F(ContentSceneTest, SceneThatFailsItsChecksIsNeverBuilt) {
  PublishFoundry(R"({"objects": [{"name": "Should Not Exist"}]})");
  // The host serves other bytes than the catalogue describes.
  BundleWriter evil;
  evil.Add("foundry.scene.json", R"({"objects": [{"name": "Injected"}]})");
  std::string bytes = evil.Build();
  // "Injected" is shorter than "Should Not Exist", so the bundle is padded with spaces to the size
  // the catalogue states. A size check alone would then pass, leaving the digest to reject it.
  bytes.resize(catalog_.Find("Environments/Foundry")->size, ' ');
  host_.Put("env_foundry.skb", bytes);

  ContentCatalog& catalog = ContentCatalog::Shared();
  ContentOperationPtr load = catalog.LoadCatalog(host_.Url("catalog.json"));
  ASSERT_TRUE(StepUntilDone(load));
  ContentOperationPtr op = catalog.LoadSceneAsync("Environments/Foundry", true, true, 100);
  ASSERT_TRUE(StepUntilDone(op));
  EXPECT_EQ(op->Status(), AsyncOperationStatus::Failed);
  EXPECT_FALSE(op->scene().IsValid());
  // Extra frames give a wrongly queued scene build the chance to show itself before the count is
  // checked.
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(GameObject::Find("Injected"), nullptr);
  EXPECT_EQ(GameObject::Find("Should Not Exist"), nullptr);
  EXPECT_TRUE(log.Contains("bundle env_foundry.skb of \"Environments/Foundry\" rejected"));

  // A key without a scene is refused as such.
  ContentOperationPtr noScene = catalog.LoadSceneAsync("Shared/Patches");
  ASSERT_TRUE(StepUntilDone(noScene));
  // The key was published with an empty scene, so the error must speak of the missing scene and
  // not of an unknown key.
  EXPECT_EQ(noScene->Error(), "\"Shared/Patches\" has no scene");
}

// Nothing here pumps the client by hand: the callback can arrive only if Step drives
// HttpClient::Shared() itself.
TEST_F(ContentSceneTest, EngineFramesDeliverSharedHttpRequests) {
  host_.Put("hello.txt", "hello");
  auto request = HttpRequest::Create(host_.Url("hello.txt"));
  int calls = 0;
  HttpClient::Shared().Send(request, [&](HttpRequest&) { ++calls; });
  for (int i = 0; i < 2000 && calls == 0; ++i) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(request->text(), "hello");
}

}  // namespace
}  // namespace sky
