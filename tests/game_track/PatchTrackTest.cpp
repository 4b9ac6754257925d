// The endless track: the patch ring, special patches, environments laid down in front of one another, the
// environment counter, the loading screen, and the switch into and out of the first-run tutorial.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "game/core/EventManager.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentCatalog.h"
#include "platform/content/Sha256.h"
#include "tests/game_track/TrackFixture.h"

namespace skyvane::test {
namespace {

class PatchTrackTest : public TrackTest {
 protected:
  ~PatchTrackTest() override {
    // Leave the shared catalogue without this test's entries.
    sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
    for (int i = 0; i < 600 && engine && !catalog.idle(); ++i) Step();
    catalog.SetCatalog({}, "");
  }

  struct Hosted {
    std::string key;
    std::filesystem::path bundle;
    sky::CatalogData data;
    std::string baseUrl;
  };
  // Packs the written environment's scene into a bundle hosted under a file: address and lists it in a
  // catalogue under `key`; the plain scene stays installed only with `keepInstalled`.
  Hosted HostInCatalogue(const std::string& name, const std::string& key, bool keepInstalled) {
    const std::filesystem::path plain = content.path() / "scenes" / (name + ".json");
    std::stringstream sceneJson;
    sceneJson << std::ifstream(plain).rdbuf();
    if (!keepInstalled) std::filesystem::remove(plain);
    sky::BundleWriter bundle;
    bundle.Add("packed.scene.json", sceneJson.str());
    const std::string bytes = bundle.Build();
    Hosted hosted;
    hosted.key = key;
    const std::filesystem::path folder = content.path() / "hosted";
    std::filesystem::create_directories(folder);
    hosted.bundle = folder / ("env_" + name + ".skb");
    EXPECT_TRUE(bundle.WriteFile(hosted.bundle));
    hosted.data.Upsert({key, hosted.bundle.filename().string(), bytes.size(), sky::Sha256::Of(bytes), {},
                        "packed.scene.json"});
    hosted.baseUrl = "file://" + folder.string() + "/";
    EXPECT_TRUE(sky::ContentCatalog::Shared().SetCacheFolder(content.path() / "cache"));
    return hosted;
  }

  std::vector<float> Zs(const std::string& env, int count) {
    std::vector<float> z;
    for (int i = 0; i < count; ++i) z.push_back(Z(PatchName(env, i)));
    return z;
  }
};

TEST_F(PatchTrackTest, EachRecycleMovesTheOldestPatchInFrontOfTheFrontOne) {
  TutorialSeen();
  // Patches of 10, 20 and 30 m authored at z = 0, 10 and 30: the chain ends at 60.
  WriteEnvironment({.name = "Env", .lengths = {10, 20, 30}});
  StartGameplay({"Env"});
  EXPECT_EQ(Zs("Env", 3), (std::vector<float>{0, 10, 30})) << "the first environment stays as authored";
  EXPECT_EQ(manager->m_CurrentPatch, 0);
  EXPECT_EQ(manager->m_LastPatch, 2);

  struct Step {
    const char* moved;
    float z;
    int current, last;
  } steps[] = {{"Env_P0", 60, 1, 0}, {"Env_P1", 70, 2, 1}, {"Env_P2", 90, 0, 2}, {"Env_P0", 120, 1, 0}};
  for (const Step& s : steps) {
    manager->MovePreviousPatchForward();
    EXPECT_FLOAT_EQ(Z(s.moved), s.z) << s.moved;
    EXPECT_EQ(manager->m_CurrentPatch, s.current) << s.moved;
    EXPECT_EQ(manager->m_LastPatch, s.last) << s.moved;
    EXPECT_EQ(manager->m_LastTf.Get(), FindInactive(s.moved)->transform());
  }
  for (const auto& p : manager->ActivePatches) {
    EXPECT_EQ(p->transform()->position().x, 0.0f);
    EXPECT_EQ(p->transform()->position().y, 0.0f);
  }
}

TEST_F(PatchTrackTest, APatchListOfOneRecyclesOntoItself) {
  TutorialSeen();
  WriteEnvironment({.name = "Solo", .lengths = {15}});
  StartGameplay({"Solo"});
  for (float expected : {15.0f, 30.0f, 45.0f}) {
    manager->MovePreviousPatchForward();
    EXPECT_FLOAT_EQ(Z("Solo_P0"), expected);
  }
}

TEST_F(PatchTrackTest, ASpecialPatchLeavesTheRingWhereItLiesAndTheRingClosesOverIt) {
  // Wherever the special patch sits in the list, including the last place, the ring keeps going one
  // patch shorter with every other patch still moving to the front in turn.
  struct Case {
    int special;
    std::vector<const char*> moved;  // the patch each recycle moves, nullptr where the special one drops out
  } cases[] = {{1, {"P0", nullptr, "P2", "P3", "P0", "P2"}}, {3, {"P0", "P1", "P2", nullptr, "P0", "P1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    TutorialSeen();
    const std::string env = fmt::format("Env{}", c.special);
    WriteEnvironment({.name = env, .lengths = {10, 10, 10, 10}, .special = {c.special}});
    StartGameplay({env});
    const float specialZ = 10.0f * c.special;
    float front = 40.0f;
    for (const char* moved : c.moved) {
      const size_t before = manager->ActivePatches.size();
      manager->MovePreviousPatchForward();
      if (!moved) {
        EXPECT_EQ(manager->ActivePatches.size(), before - 1);
        continue;
      }
      EXPECT_FLOAT_EQ(Z(env + "_" + moved), front) << moved;
      front += 10.0f;
    }
    EXPECT_FLOAT_EQ(Z(PatchName(env, c.special)), specialZ) << "never moved again";
    EXPECT_EQ(manager->ActivePatches.size(), 3u);
    sky::SceneManager::UnloadSceneAsync(env);
    Step(2);
  }
}

TEST_F(PatchTrackTest, AnInsertedSpecialPatchGoesToTheFrontAndTheOldestKeepsItsTurn) {
  TutorialSeen();
  WriteEnvironment({.name = "Env", .lengths = {10, 10, 10}, .extraSpecialLength = 5});
  StartGameplay({"Env"});
  // Each row: a call, then the patch it moved (or that ended where it is) and that patch's z.
  enum Call { Recycle, Insert };
  struct Row {
    Call call;
    const char* patch;
    float z;
  } rows[] = {
      // Straight after the start the oldest is P0 and the front is the end of the list.
      {Insert, "Env_S", 30}, {Recycle, "Env_P0", 35}, {Recycle, "Env_P1", 45}, {Recycle, "Env_P2", 55},
      {Recycle, "Env_S", 30},  // its turn: it leaves the ring where it lies
      {Recycle, "Env_P0", 65},
      // In mid-ring: the oldest is P1, the front P0; the insertion lands just before P1.
      {Insert, "Env_S", 75}, {Recycle, "Env_P1", 80}, {Recycle, "Env_P2", 90}, {Recycle, "Env_P0", 100},
      {Recycle, "Env_S", 75}, {Recycle, "Env_P1", 110}};
  int n = 0;
  for (const Row& r : rows) {
    if (r.call == Insert) manager->SpecialPatch();
    else manager->MovePreviousPatchForward();
    EXPECT_FLOAT_EQ(Z(r.patch), r.z) << "row " << n << " " << r.patch;
    ++n;
  }
  EXPECT_EQ(manager->ActivePatches.size(), 3u);
}

TEST_F(PatchTrackTest, FirstEnvironmentBecomesActiveThenTheScreenHidesAndThePlayerAppearsTwoSecondsLater) {
  TutorialSeen();
  WriteEnvironment({.name = "EnvA", .lengths = {10}});
  StartGameplay({"EnvA"});
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "EnvA"}));
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "EnvA");
  Seconds(1.8);
  EXPECT_TRUE(FindInactive("Loading")->activeSelf());
  EXPECT_FALSE(player->activeSelf());
  Seconds(0.3);
  EXPECT_FALSE(FindInactive("Loading")->activeSelf());
  EXPECT_TRUE(player->activeSelf());
}

TEST_F(PatchTrackTest, EnvironmentsFollowEveryTwentySecondsFromTheFirstMoveAndStopAtGameOver) {
  TutorialSeen();
  for (const char* e : {"EnvA", "EnvB", "EnvC"}) WriteEnvironment({.name = e, .lengths = {10, 10, 10}});
  StartGameplay({"EnvA", "EnvB", "EnvC"});
  Seconds(25);
  EXPECT_EQ(sky::SceneManager::sceneCount(), 2) << "standing still loads nothing";

  player->GetComponent<PlayerMovement>()->PlayerHasMoved.Invoke();
  Seconds(19.9);
  EXPECT_EQ(sky::SceneManager::sceneCount(), 2);
  Seconds(0.2);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "EnvA", "EnvB"}));
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), "EnvA") << "only environment 0 becomes the active scene";
  Seconds(40);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "EnvA", "EnvB", "EnvC", "EnvA"}))
      << "the list wraps around";
  EXPECT_EQ(manager->m_CurrentEnv, 0);

  EventManager::InvokeOnGameOver();
  Seconds(45);
  EXPECT_EQ(sky::SceneManager::sceneCount(), 5) << "no environment loads after the run ends";
}

TEST_F(PatchTrackTest, ANewEnvironmentIsLaidInFrontAndTheOldOnesTriggersSwitchOff) {
  TutorialSeen();
  WriteEnvironment({.name = "EnvA", .lengths = {10, 10, 10}});
  WriteEnvironment({.name = "EnvB", .lengths = {20, 5}});
  StartGameplay({"EnvA", "EnvB"});
  manager->MovePreviousPatchForward();  // EnvA_P0 -> 30: the front is now P0, ending at 40
  player->GetComponent<PlayerMovement>()->PlayerHasMoved.Invoke();
  Seconds(20.1);
  EXPECT_EQ(Zs("EnvB", 2), (std::vector<float>{40, 60})) << "in list order, after the front patch";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(FindInactive(PatchName("EnvA", i))->transform()->Find("Volume")->gameObject()->activeSelf());
  EXPECT_EQ(manager->ActivePatches.size(), 2u);
  EXPECT_EQ(manager->m_CurrentPatch, 0);
  EXPECT_EQ(manager->m_LastPatch, 1);
  manager->MovePreviousPatchForward();
  EXPECT_FLOAT_EQ(Z("EnvB_P0"), 65) << "the new ring recycles on its own";
}

TEST_F(PatchTrackTest, WithOneEnvironmentEachReloadIsLaidInFrontOfThePreviousCopy) {
  TutorialSeen();
  WriteEnvironment({.name = "Loop", .lengths = {10, 30}});
  StartGameplay({"Loop"});
  player->GetComponent<PlayerMovement>()->PlayerHasMoved.Invoke();
  Seconds(40.1);
  ASSERT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "Loop", "Loop", "Loop"}));
  std::vector<float> starts;
  for (int s = 1; s <= 3; ++s) {
    for (sky::GameObject* root : sky::SceneManager::GetSceneAt(s).GetRootGameObjects())
      if (root->name() == "Loop_P0") starts.push_back(root->transform()->position().z);
  }
  EXPECT_EQ(starts, (std::vector<float>{0, 40, 80}));
}

TEST_F(PatchTrackTest, FirstRunPlaysTheTutorialWithTheSpawnerOffUntilItCompletes) {
  WriteEnvironment({.name = "EnvA", .lengths = {10}});
  WriteEnvironment({.name = "EnvB", .lengths = {10}});
  StartGameplay({"EnvA", "EnvB"});
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::TutorialKey, 0), 1) << "stored at once";
  EXPECT_EQ(manager->isTutorial, 1);
  EXPECT_FALSE(FindInactive("Spawner")->activeSelf());
  sky::GameObject* tutorial = FindInactive("Tutorial");
  EXPECT_TRUE(tutorial->activeSelf());
  player->GetComponent<PlayerMovement>()->PlayerHasMoved.Invoke();
  Seconds(30);
  EXPECT_EQ(sky::SceneManager::sceneCount(), 2) << "the counter waits for the tutorial";

  tutorial->GetComponent<TutorialManager>()->TutorialComplete();
  EXPECT_TRUE(FindInactive("Spawner")->activeSelf());
  EXPECT_FALSE(tutorial->activeSelf());
  Seconds(20.1);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Gameplay", "EnvA", "EnvB"}));
}

TEST_F(PatchTrackTest, ASecondRunSkipsTheTutorial) {
  TutorialSeen();
  WriteEnvironment({.name = "EnvA", .lengths = {10}});
  StartGameplay({"EnvA"});
  EXPECT_TRUE(FindInactive("Spawner")->activeSelf());
  EXPECT_FALSE(FindInactive("Tutorial")->activeSelf());
}

TEST_F(PatchTrackTest, AnEnvironmentInTheContentCatalogueLoadsFromItsBundle) {
  TutorialSeen();
  // The environment is only in a bundle of the installed catalogue, not among the plain scenes.
  WriteEnvironment({.name = "Packed", .lengths = {12, 12}});
  Hosted hosted = HostInCatalogue("Packed", "Environments/Packed", /*keepInstalled=*/false);
  sky::ContentCatalog::Shared().SetCatalog(hosted.data, hosted.baseUrl);

  StartGameplay({"Environments/Packed"});
  for (int i = 0; i < 600 && manager->ActivePatches.empty(); ++i) Step();
  ASSERT_EQ(manager->ActivePatches.size(), 2u);
  Step(2);  // the catalogue reports the finished load at its next pump
  EXPECT_EQ(sky::SceneManager::sceneCount(), 2);
  EXPECT_EQ(sky::SceneManager::GetActiveScene(), manager->ActivePatches[0]->scene());
  manager->MovePreviousPatchForward();
  EXPECT_FLOAT_EQ(Z("Packed_P0"), 24);
}

// A first environment whose content cannot be used must not hold the run on its loading screen for good: the
// copy installed with the game is played, or, without one, the run starts in the next environment.
TEST_F(PatchTrackTest, ADamagedFirstEnvironmentFallsBackToTheInstalledCopyOrTheNextEnvironment) {
  struct Damage {
    const char* what;
    std::function<void(Hosted&)> apply;
  };
  const Damage damages[] = {
      {"one flipped byte in the bundle", [](Hosted& h) {
         std::fstream f(h.bundle, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(100);
         char c = 0;
         f.read(&c, 1);
         c = static_cast<char>(c ^ 0x20);
         f.seekp(100);
         f.write(&c, 1);
       }},
      {"a wrong hash in the catalogue", [](Hosted& h) {
         sky::CatalogEntry entry = *h.data.Find(h.key);
         entry.sha256[0] ^= 1;
         h.data.Upsert(entry);
       }},
      {"the cache folder replaced by a file", [this](Hosted&) {
         ASSERT_TRUE(sky::ContentCatalog::Shared().SetCacheFolder(content.path() / "cache-file"));
         std::ofstream(content.path() / "cache-file") << "not a folder";
       }},
  };
  for (const Damage& damage : damages) {
    for (const bool installed : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {} installed copy", damage.what, installed ? "with an" : "without an"));
      engine.reset();
      engine = std::make_unique<sky::Engine>();
      TutorialSeen();
      WriteEnvironment({.name = "Packed", .lengths = {12, 12}});
      WriteEnvironment({.name = "Next", .lengths = {10, 10, 10}});
      Hosted hosted = HostInCatalogue("Packed", "Packed", installed);
      damage.apply(hosted);
      sky::ContentCatalog::Shared().SetCatalog(hosted.data, hosted.baseUrl);
      log.Clear();

      StartGameplay({"Packed", "Next"});
      for (int i = 0; i < 600 && manager->ActivePatches.empty(); ++i) Step();
      ASSERT_EQ(manager->ActivePatches.size(), installed ? 2u : 3u);
      EXPECT_EQ(manager->ActivePatches[0]->name(), installed ? "Packed_P0" : "Next_P0");
      EXPECT_EQ(sky::SceneManager::GetActiveScene(), manager->ActivePatches[0]->scene());
      if (installed) {
        EXPECT_TRUE(log.Contains("Environment 'Packed' could not be loaded from its content")) << damage.what;
        EXPECT_TRUE(log.Contains("the installed copy is played instead"));
      } else {
        EXPECT_TRUE(log.Contains("environment 'Packed' is skipped; the run starts in 'Next'"));
      }
      Seconds(2.1);
      EXPECT_FALSE(FindInactive("Loading")->activeSelf()) << "the loading screen goes";
      EXPECT_TRUE(player->activeSelf());
    }
  }
}
}  // namespace
}  // namespace skyvane::test
