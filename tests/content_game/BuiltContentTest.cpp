// The game's built content, checked through the real engine and game library: every scene and prefab builds
// cleanly, every sound is there and well formed, the catalogue matches its bundles, the environments carry
// what the track needs, the player's controller has what the movement drives, and the default avatars are
// installed where their list says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "game/achievements/Achievements.h"
#include "game/backend/AvatarList.h"
#include "game/core/AudioType.h"
#include "game/core/SoundManager.h"
#include "game/powerups/Powerup.h"
#include "game/track/Door.h"
#include "game/track/PatchHolder.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/GltfAnimationLoader.h"
#include "platform/content/CatalogFile.h"
#include "platform/content/ContentBundle.h"
#include "platform/content/ContentCatalog.h"
#include "platform/content/Sha256.h"
#include "platform/core/Core.h"
#include "platform/core/SceneLoader.h"
#include "platform/http/FileUrl.h"
#include "platform/json/JsonMapper.h"
#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"
#include "platform/render/ModelData.h"
#include "platform/render/Renderer.h"
#include "platform/tween/TweenAnimation.h"

namespace fs = std::filesystem;

namespace skyvane::test {
namespace {

// Loads the built content folder through a real engine and asserts on what comes out, so that a
// loader's complaint counts as well as a wrong value. The fixture points the content roots at the
// folder, starts a seeded engine and captures the log; tests then load assets or build scenes, and
// many ask Problems() what was logged meanwhile. Scenes go into the template store instead of
// being run. The environment test also fills the shared content catalogue, which outlives the
// fixture and is therefore emptied again in TearDown.
const fs::path kContent = SKY_BUILT_CONTENT;

// Does not pass on whether the read worked. A caller learns of a failed read from what it does
// with the text, such as the parse in BuildAsleep.
std::string ReadFile(const fs::path& file) {
  std::string text;
  sky::Content::ReadText(file.string(), text);
  return text;
}

// Gives paths relative to the folder, with forward slashes and the suffix still on. A folder that
// does not exist gives an empty list rather than an error, so callers that need files must check
// for them.
std::vector<std::string> FilesBelow(const fs::path& folder, const std::string& suffix) {
  std::vector<std::string> out;
  if (!fs::is_directory(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string rel = fs::relative(e.path(), folder).generic_string();
    // The name must be longer than the suffix: a file called just ".json" would leave an empty
    // asset name once callers cut the suffix off.
    if (e.is_regular_file() && rel.size() > suffix.size() && rel.ends_with(suffix)) out.push_back(rel);
  }
  // Directory iteration has no fixed order; sorting keeps the order of loads and of failure
  // messages the same on every run.
  std::sort(out.begin(), out.end());
  return out;
}

// A fresh engine over the built content folder, with the project's layers and tags, and a capture of the log.
class BuiltContentTest : public ::testing::Test {
 protected:
  // The roots are set first, so that whatever the engine and the project settings read from
  // content comes from the built folder. The log capture is a member and already exists when this
  // body runs, so messages from the start-up are caught too.
  BuiltContentTest() {
    sky::Content::SetRoots({kContent.string()});
    sky::EngineOptions options;
    // A fixed seed makes the engine's random draws repeat from run to run.
    options.seed = 4242;
    engine = std::make_unique<sky::Engine>(options);
    sky::ProjectSettings::Load();
  }
  // The engine goes first, while the log capture still exists; only then is logging switched on
  // again for whatever runs next in this process.
  ~BuiltContentTest() override {
    engine.reset();
    sky::Log::SetEnabled(true);
  }

  // Error lines, and the loader's warnings about keys that no field reads (a misspelt field is a fault too).
  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    // The warnings are recognised by their wording, so this check holds only as long as the
    // loader's message contains "unknown key".
    for (const auto& l : log.lines())
      if (l.level == sky::LogLevel::Error || l.text.find("unknown key") != std::string::npos) out.push_back(l.text);
    return out;
  }

  // Each line brings its own newline and indent, so the list hangs below the name streamed before
  // it, and an empty list adds nothing.
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
  }

  // Builds a scene file's objects into the template store, where nothing runs, and returns its roots.
  std::vector<sky::GameObject*> BuildAsleep(const std::string& json, const std::string& file) {
    sky::SceneData* store = engine->TemplateStore();
    // The store keeps what earlier calls built, so the count beforehand marks where this file's
    // roots begin. With 3 roots already there and 2 added, the result holds those at index 3 and
    // 4.
    const size_t before = store->roots.size();
    sky::Json doc = sky::Json::parse(json, nullptr, false);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_FALSE(doc.is_discarded()) << file;
    sky::ReadContext ctx(file);
    sky::SceneLoader::BuildScene(doc, store, ctx);
    // The iterators are taken after the build, since growing the vector would have invalidated
    // earlier ones.
    return {store->roots.begin() + static_cast<long>(before), store->roots.end()};
  }

  // Declared before the engine on purpose: members are destroyed in reverse order, so the capture
  // outlives the engine.
  sky::LogCapture log;
  std::unique_ptr<sky::Engine> engine;
};

TEST_F(BuiltContentTest, EveryPrefabBuildsWithoutProblems) {
  std::vector<std::string> prefabs = FilesBelow(kContent / "prefabs", ".json");
  // A lower limit lets prefabs be added freely, yet an empty or half-filled folder fails here
  // instead of giving the loop nothing to check.
  ASSERT_GE(prefabs.size(), 40u);
  for (const std::string& rel : prefabs) {
    // Cleared for each prefab, so that a problem is reported under the name of the prefab that
    // caused it.
    log.Clear();
    // Cuts the five characters of ".json": "props/Crate.json" is loaded as "props/Crate".
    const std::string name = rel.substr(0, rel.size() - 5);
    EXPECT_NE(sky::Resources::LoadPrefab(name), nullptr) << name;
    EXPECT_TRUE(Problems().empty()) << name << Joined(Problems());
  }
}

TEST_F(BuiltContentTest, EveryInstalledSceneBuildsWithoutProblems) {
  std::vector<std::string> scenes = FilesBelow(kContent / "scenes", ".json");
  // The loop further down checks just the files it finds, so a scene that was never installed
  // would go unnoticed without this list.
  for (const char* required : {"Loading.json", "Main Menu.json", "Gameplay.json", "GameplayMultiplayer.json"})
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), required), scenes.end()) << required;
  for (const std::string& rel : scenes) {
    log.Clear();
    std::vector<sky::GameObject*> roots = BuildAsleep(ReadFile(kContent / "scenes" / rel), rel);
    // Earlier scenes are still in the store, but BuildAsleep returns new roots only, so an empty
    // result means that this file made no objects.
    EXPECT_FALSE(roots.empty()) << rel;
    EXPECT_TRUE(Problems().empty()) << rel << Joined(Problems());
  }
}

TEST_F(BuiltContentTest, TheBuildListOpensOnLoadingWithGameplaySecond) {
  const std::vector<std::string>& list = sky::SceneManager::BuildList();
  // Stops the test here when the list is too short, because the next two lines index into it.
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0], "Loading");
  EXPECT_EQ(list[1], "Gameplay");
  for (const std::string& name : list) EXPECT_TRUE(sky::SceneManager::CanLoad(name)) << name;
}

TEST_F(BuiltContentTest, EverySoundHasAWellFormedClip) {
  auto sounds = sky::Resources::Load<SoundManager>(SoundManager::kResourceName);
  ASSERT_NE(sounds, nullptr);
  auto peak = [](const sky::AudioClip& clip) {
    int peakValue = 0;
    // Widened to int before abs, because -32768 has no positive counterpart in 16 bits. Here it
    // becomes 32768 and fails the limit below.
    for (int16_t s : clip.pcm()) peakValue = std::max(peakValue, std::abs(static_cast<int>(s)));
    return peakValue;
  };
  // Casting the counter to AudioType relies on the enum's values running from 0 to kAudioTypeCount
  // - 1 without gaps.
  for (int32_t i = 0; i < kAudioTypeCount; ++i) {
    const auto type = static_cast<AudioType>(i);
    const SoundManager::Clip& clip = sounds->ClipFor(type);
    ASSERT_NE(clip, nullptr) << AudioTypeName(type);
    // Catches clips that exist but are practically empty: anything of 20 milliseconds or less
    // fails.
    EXPECT_GT(clip->length(), 0.02) << AudioTypeName(type);
    // Effects play at 0.55 on top of each other: each stays well clear of full scale.
    EXPECT_LT(peak(*clip), 32000) << AudioTypeName(type);
  }
  // The menu and gameplay music loop: between half a minute and a minute, with the doors' three tracks.
  ASSERT_EQ(sounds->soundTracks.size(), 3u);
  // A copy, so that adding main_bg_sound for the length check leaves the loaded asset's own list
  // as it was.
  std::vector<SoundManager::Clip> music = sounds->soundTracks;
  music.push_back(sounds->main_bg_sound);
  for (const auto& clip : music) {
    ASSERT_NE(clip, nullptr);
    EXPECT_GE(clip->length(), 30.0) << clip->name();
    EXPECT_LE(clip->length(), 60.0) << clip->name();
  }
  EXPECT_LT(sounds->gameover_sound->length(), 6.0);
  EXPECT_TRUE(Problems().empty()) << Joined(Problems());
}

TEST_F(BuiltContentTest, TheCatalogueMatchesItsBundles) {
  const fs::path catalogFile = kContent / "bundles" / "catalog.json";
  sky::CatalogData data;
  ASSERT_TRUE(sky::CatalogFile::Parse(ReadFile(catalogFile), catalogFile.string(), data));
  ASSERT_GE(data.entries.size(), 3u);
  for (const sky::CatalogEntry& e : data.entries) {
    sky::Sha256Digest digest{};
    uint64_t size = 0;
    // Digest and size are worked out afresh from the bundle on disk, then compared with the entry.
    // A bundle that was rebuilt while its entry stayed the same fails on one or the other.
    ASSERT_TRUE(sky::Sha256::OfFile(kContent / "bundles" / e.bundle, digest, size)) << e.bundle;
    EXPECT_EQ(size, e.size) << e.key;
    EXPECT_EQ(digest, e.sha256) << e.key;
    auto bundle = sky::ContentBundle::OpenFile(kContent / "bundles" / e.bundle, e.bundle);
    ASSERT_NE(bundle, nullptr) << e.bundle;
    // The entry's scene is a path inside the bundle, so it is looked up there and not in the
    // content folder.
    EXPECT_NE(bundle->Find(e.scene), nullptr) << e.key << " has no scene " << e.scene;
  }
}

// Each environment, unpacked from its bundle as the game would, then built asleep.
class EnvironmentTest : public BuiltContentTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's cache. Ids are
    // reused, so a folder left by an earlier process is removed before the cache is set up.
    cache_ = fs::temp_directory_path() / ("skyvane-content-cache-" + std::to_string(::getpid()));
    fs::remove_all(cache_);
    sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
    ASSERT_TRUE(catalog.SetCacheFolder(cache_));
    sky::CatalogData data;
    // A fatal failure in SetUp keeps the test body from running, so the test never starts on a
    // catalogue that did not parse.
    ASSERT_TRUE(sky::CatalogFile::Parse(ReadFile(kContent / "bundles" / "catalog.json"), "catalog.json", data));
    // The base address is a file URL to the built bundles, so downloading needs no server. It ends
    // in a slash so that a bundle's file name can follow directly.
    catalog.SetCatalog(data, "file://" + (kContent / "bundles").string() + "/");
  }
  // Runs before the fixture's destructor, so the engine still exists here. The catalogue is shared
  // by the whole process and must not keep entries for a later test.
  void TearDown() override {
    sky::ContentCatalog::Shared().SetCatalog({}, "");
    fs::remove_all(cache_);
  }
  fs::path cache_;
};

TEST_F(EnvironmentTest, EachEnvironmentHandsTheTrackARingOfPatchesAndADoor) {
  sky::ContentCatalog& catalog = sky::ContentCatalog::Shared();
  for (const sky::CatalogEntry& entry : catalog.data().entries) {
    SCOPED_TRACE(entry.key);
    log.Clear();
    sky::ContentOperationPtr download = catalog.DownloadDependencies(entry.key);
    // The download advances as the engine runs, so frames are stepped until it is done. The limit
    // of 200 frames, about 3.3 seconds of game time, turns a stuck download into a failure instead
    // of a hang.
    for (int i = 0; i < 200 && !download->IsDone(); ++i) engine->Run(1, 1.0 / 60.0);
    ASSERT_TRUE(download->IsDone());
    const fs::path folder = catalog.Unpack(entry.key);
    ASSERT_FALSE(folder.empty());
    std::vector<sky::GameObject*> roots = BuildAsleep(ReadFile(folder / entry.scene), entry.scene);
    EXPECT_TRUE(Problems().empty()) << Joined(Problems());

    // Looks at the scene's root objects only, so a holder placed on a child is not found. If
    // several roots had one, the last would be taken.
    PatchHolder* holder = nullptr;
    for (sky::GameObject* r : roots)
      if (PatchHolder* h = r->GetComponent<PatchHolder>()) holder = h;
    ASSERT_NE(holder, nullptr);
    ASSERT_GE(holder->ActivePatches.size(), 6u);
    // The two lists run in parallel: trigger i belongs to patch i. The loop below uses one index
    // for both and needs them equally long.
    ASSERT_EQ(holder->Triggers.size(), holder->ActivePatches.size());
    ASSERT_FALSE(holder->SpecialPatches.empty());
    EXPECT_TRUE(holder->SpecialPatches[0]->CompareTag("SpecialPatch"));
    EXPECT_NE(std::find(holder->ActivePatches.begin(), holder->ActivePatches.end(), holder->SpecialPatches[0]),
              holder->ActivePatches.end())
        << "the special patch joins the ring once";
    EXPECT_TRUE(holder->Triggers[0]->CompareTag("FirstPatch"));

    // Patches lie one after another from z = 0, each as long as the floor mesh on its first child, and each
    // trigger sits inside its own patch.
    float z = 0;
    for (size_t i = 0; i < holder->ActivePatches.size(); ++i) {
      sky::GameObject* patch = holder->ActivePatches[i].Get();
      ASSERT_NE(patch, nullptr);
      EXPECT_NEAR(patch->transform()->position().z, z, 1e-3) << patch->name();
      ASSERT_GT(patch->transform()->childCount(), 0);
      // The floor is found by position, not by name, so it has to stay the first child of its
      // patch.
      auto* floor = patch->transform()->GetChild(0)->gameObject()->GetComponent<sky::MeshRenderer>();
      ASSERT_NE(floor, nullptr) << patch->name();
      const float length = floor->bounds().size().z;
      EXPECT_GE(length, 12.0f);
      EXPECT_LE(length, 30.0f);
      sky::GameObject* trigger = holder->Triggers[i].Get();
      ASSERT_NE(trigger, nullptr);
      // Being a direct child of the patch is what makes the trigger move along when the patch is
      // moved.
      EXPECT_EQ(trigger->transform()->parent(), patch->transform());
      z += length;
    }

    std::vector<Door*> doors = holder->ActivePatches[0]->GetComponentsInChildren<Door>(true);
    ASSERT_EQ(doors.size(), 1u) << "one door, at the junction on the first patch";
    Door* door = doors[0];
    // The door must refer to the very holder found above, which shows that references between
    // objects of one scene file were connected.
    EXPECT_EQ(door->_patchHolder.Get(), holder);
    ASSERT_NE(door->bulletStopCollider.Get(), nullptr);
    EXPECT_TRUE(door->bulletStopCollider->CompareTag("BulletBarrier"));
    ASSERT_GE(door->Doors.size(), 2u);
    for (const auto& leaf : door->Doors) {
      ASSERT_NE(leaf.Get(), nullptr);
      auto* tween = leaf->GetComponent<sky::TweenAnimation>();
      ASSERT_NE(tween, nullptr) << leaf->name();
      EXPECT_FALSE(tween->autoPlay) << "the door plays its leaves when it opens";
      // The tween's end is compared with where the leaf stands now, both in local space. A tween
      // that ends where it starts would leave the doorway shut.
      EXPECT_GT((tween->endValueV3 - leaf->transform()->localPosition()).magnitude(), 1.0f) << leaf->name();
    }
    catalog.Pump();
  }
}

TEST_F(BuiltContentTest, ThePlayerControllerHasWhatTheMovementDrives) {
  auto controller = sky::Resources::Load<sky::AnimatorController>("controllers/Player");
  ASSERT_NE(controller, nullptr);
  using Type = sky::AnimatorControllerParameterType;
  // Name and type are checked together, so a parameter that keeps its name but turns from Trigger
  // into Bool fails too.
  const std::pair<const char*, Type> expected[] = {
      {"isMoving", Type::Bool},     {"X", Type::Float},           {"Y", Type::Float},
      {"isRolling", Type::Bool},    {"isJump", Type::Trigger},    {"isSlidingRight", Type::Trigger},
      {"isSlidingLeft", Type::Trigger}, {"isGrounded", Type::Bool}, {"Wave", Type::Trigger},
      {"LookBack", Type::Trigger},  {"ThumbsUp", Type::Trigger},  {"Dab", Type::Trigger},
      {"BicepFlex", Type::Trigger}, {"Hit1", Type::Trigger},      {"Hit2", Type::Trigger}};
  for (const auto& [name, type] : expected) {
    int index = controller->FindParameter(sky::AnimatorNameHash(name));
    // A missing parameter gives a negative index. The test has to stop there, since the cast to
    // size_t would turn it into a huge one.
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(controller->parameters[static_cast<size_t>(index)].type, type) << name;
  }
  // The states are looked up on layer 0, so moving one of them to another layer fails here as
  // well.
  for (const char* state : {"RollingPose", "RollLoop", "RollExit", "Wave", "LookBack", "ThumbsUp", "Dab", "BicepFlex",
                            "Hit1", "Hit2"})
    EXPECT_GE(controller->FindState(0, sky::AnimatorNameHash(state)), 0) << state;
  for (const sky::AnimatorClipSlot& slot : controller->clips) EXPECT_NE(slot.clip, nullptr) << slot.key;

  // The rig carries the pelvis the power-up effects hang on.
  sky::GameObject* player = sky::Resources::LoadPrefab("Player");
  ASSERT_NE(player, nullptr);
  // The path is walked down from the player's own transform. Passing here also proves that
  // "Character" exists, which the lookup below depends on.
  ASSERT_NE(player->transform()->Find("Character/Base HumanPelvis"), nullptr);
  // With no avatar downloaded the rig is what the player sees of themselves: it must have a body to draw.
  sky::GameObject* rig = player->transform()->Find("Character")->gameObject();
  EXPECT_GE(rig->GetComponentsInChildren<sky::MeshRenderer>(true).size(), 10u);
  EXPECT_TRUE(Problems().empty()) << Joined(Problems());
}

// The downloaded avatars are what the player's controller animates: every animated path must exist in each.
TEST_F(BuiltContentTest, TheDefaultAvatarsAreInstalledAndAnimatable) {
  std::vector<skyvane::KestrixInventoryResponse> records;
  std::string error;
  ASSERT_TRUE(skyvane::ReadAvatarList(ReadFile(kContent / "resources" / "data" / "DefaultNimbrels.json"),
                                      sky::FileUrl(kContent), records, error))
      << error;
  // The records are turned back into JSON so that the checks below read them by key, such as
  // "code" and "webgl_url".
  sky::Json list = sky::JsonMapper::ToValue(records);
  ASSERT_EQ(list.size(), 3u);
  const std::pair<const char*, const char*> avatars[] = {{"ZOLI", "avtr_base"}, {"QUILLO", "avtr_pnt"}, {"MORVANT", "avtr_ptg"}};

  std::vector<sky::AnimationClip> clips;
  ASSERT_TRUE(sky::GltfAnimationLoader::LoadFile((kContent / "resources/models/player/rig.glb").string(), clips));
  // Gathers the paths of all channels in all clips. The set keeps each path once, however many
  // clips move the same node.
  std::set<std::string> animated;
  for (const auto& c : clips)
    for (const auto& ch : c.channels) animated.insert(ch.path);
  // With no animated paths the comparison in the loop would pass for any avatar and prove nothing.
  ASSERT_FALSE(animated.empty());

  std::set<std::string> names;
  for (size_t i = 0; i < 3; ++i) {
    const sky::Json& a = list[i];
    // The order of the list counts: record i must carry the code in row i of the table above.
    EXPECT_EQ(a.value("code", ""), avatars[i].first);
    // Equal names fall together in the set, so its size after the loop shows whether all three
    // differ.
    names.insert(a.value("name", ""));
    const std::string url = a.value("webgl_url", "");
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    const fs::path file = url.substr(7);
    EXPECT_EQ(file.stem().string(), avatars[i].second);
    auto bundle = sky::ContentBundle::OpenFile(file, file.stem().string());
    ASSERT_NE(bundle, nullptr) << file;
    const sky::BundleEntry* model = bundle->FindModel(avatars[i].second);
    ASSERT_NE(model, nullptr) << "the bundle holds the model named like its file";
    std::string bytes;
    ASSERT_TRUE(bundle->LoadAssetBytes(*model, bytes));
    auto data = sky::GltfLoader::LoadMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "",
                                            avatars[i].second);
    ASSERT_NE(data, nullptr);
    std::set<std::string> paths;
    // A std::function, because a lambda cannot call itself by name. Node names are joined with
    // slashes: a root "Hips" with a child "Spine" gives "Hips" and "Hips/Spine", the same form as
    // the paths of the animation channels.
    std::function<void(int, const std::string&)> walk = [&](int n, const std::string& prefix) {
      const std::string path = prefix.empty() ? data->nodes[n].name : prefix + "/" + data->nodes[n].name;
      paths.insert(path);
      for (int c : data->nodes[n].children) walk(c, path);
    };
    for (int r : data->roots) walk(r, "");
    // Does not stop at the first miss, so one run lists all the paths an avatar lacks.
    for (const std::string& p : animated) EXPECT_TRUE(paths.count(p)) << avatars[i].second << " lacks " << p;
    EXPECT_TRUE(fs::exists(a.value("large_image_url", "").substr(7))) << "the portrait is installed";
  }
  EXPECT_EQ(names.size(), 3u) << "avatars are told apart by name";
}

TEST_F(BuiltContentTest, PowerupsAndAchievementsAreComplete) {
  const std::pair<const char*, PowerupType> kinds[] = {
      {"Speed Boost", PowerupType::SpeedIncrease}, {"Quantum Pulse", PowerupType::QuantumPulse},
      {"Shield", PowerupType::Shield},             {"Coin Magnet", PowerupType::Magnet},
      {"Double Coins", PowerupType::DoubleCoins},  {"Mine Bomb", PowerupType::MineBomb},
      {"Power Snatch", PowerupType::PowerSnatching}};
  for (const auto& [name, type] : kinds) {
    auto asset = sky::Resources::Load<Powerup>(std::string("Powerups/") + name);
    ASSERT_NE(asset, nullptr) << name;
    // Catches an asset that loads under the right name but was filled in as another kind.
    EXPECT_EQ(asset->powerupType, type) << name;
    EXPECT_NE(asset->powerupEffect.Get(), nullptr) << name;
    // Only the pulse (three shots) and the snatch (at once) end without a timer.
    if (type != PowerupType::QuantumPulse && type != PowerupType::PowerSnatching) {
      EXPECT_GT(asset->powerupDuration, 0) << name;
    }
  }
  std::set<std::string> ids;
  for (const std::string& rel : FilesBelow(kContent / "resources" / "Achievements", ".json")) {
    auto a = sky::Resources::Load<Achievements>("Achievements/" + rel.substr(0, rel.size() - 5));
    ASSERT_NE(a, nullptr) << rel;
    // insert() reports false when the id is already in the set, so two files that share an id fail
    // at the second one.
    EXPECT_TRUE(ids.insert(a->achievementID).second) << "duplicate key " << a->achievementID;
    EXPECT_GT(a->scoreToAchieve, 0) << rel;
    EXPECT_FALSE(a->rewards.empty()) << rel;
    if (a->achievementID == "achv_run_2000_avoid_coins") {
      // Counts the score made since the last coin: a score achievement with a movable baseline.
      EXPECT_TRUE(a->multipleChecks);
      EXPECT_EQ(a->achievementsType, AchievementType::Score);
      EXPECT_EQ(a->scoreToAchieve, 2000);
    }
  }
  // The special checks in the loop run only if this achievement turns up; without this line they
  // could be skipped unnoticed.
  EXPECT_TRUE(ids.count("achv_run_2000_avoid_coins"));
  EXPECT_TRUE(Problems().empty()) << Joined(Problems());
}

// The meshes come from the builder's own glTF writer: they must face outward as the engine culls them.
TEST_F(BuiltContentTest, BuiltMeshesFaceOutward) {
  for (const char* name : {"models/obstacles/hover_wall/Panel", "models/coins/coin/Coin", "models/obstacles/turret/Rotator",
                           "models/pickups/shield/Icon"}) {
    auto mesh = sky::Resources::Load<sky::Mesh>(name);
    ASSERT_NE(mesh, nullptr) << name;
    const sky::Bounds b = mesh->bounds();
    int inward = 0, total = 0;
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
      std::vector<uint32_t> tris = mesh->GetTriangles(s);
      // Written as t + 2 < size because size() - 2 would wrap around for an empty list. Leftover
      // indices that do not make a whole triangle are ignored.
      for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        sky::Vector3 a = mesh->vertices()[tris[t]], bb = mesh->vertices()[tris[t + 1]], c = mesh->vertices()[tris[t + 2]];
        // The cross product points to the side given by the order of the corners, and its length
        // is twice the triangle's area.
        sky::Vector3 face = sky::Vector3::Cross(bb - a, c - a);
        // A triangle with practically no area has no direction to compare, so it is neither judged
        // nor counted.
        if (face.sqrMagnitude() < 1e-14f) continue;
        // Counts the triangles that are judged. Each is compared with the normal of its first
        // corner only, and a normal at right angles to the face counts as inward too.
        ++total;
        // The winding says which side is the front; the stored normal must agree with it.
        if (sky::Vector3::Dot(face, mesh->normals()[tris[t]]) <= 0) ++inward;
      }
    }
    // Without this, a mesh with no triangles, or with nothing but flat ones, would pass with zero
    // inward faces.
    EXPECT_GT(total, 0) << name;
    EXPECT_EQ(inward, 0) << name << ": " << inward << " of " << total << " triangles wind against their normals";
    EXPECT_GT(b.size().magnitude(), 0.05f) << name;
  }
}

}  // namespace
}  // namespace skyvane::test
