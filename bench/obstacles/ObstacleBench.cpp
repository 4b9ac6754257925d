// Steady play on a pooled track: waves of every obstacle kind handed out and returned, turrets and Slickers
// firing, pulsers, blades and roaming bodies moving, the player hit several times a second (effects and
// impacts returning to the pool on their own). Reports the frame cost and heap allocations per frame, which
// should be none once the pools and buffers have grown to the load.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/GameController.h"
#include "game/obstacles/BaseObstacle.h"
#include "game/player/HealthScript.h"
#include "game/track/ObjectPooler.h"
#include "platform/core/Core.h"
#include "platform/physics/BoxCollider.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane {
namespace {

namespace fs = std::filesystem;

// Generates its own game content as JSON in a temporary folder, loads it as a scene and times
// frames of pooled obstacle traffic. WriteContent writes the prefabs and a scene whose pooler
// lists them by name, so the names there, in kKinds and in Census have to agree. Track loads that
// scene, and its Frame hands out waves, hits the player and steps the engine. BM_SteadyPlay owns
// the folder: it writes it before Track exists and deletes it after Track is gone.
constexpr double kFrame = 1.0 / 60.0;

// Replaces an existing file. The stream is a temporary, so the file is flushed and closed when the
// statement ends and can be read straight away.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Returns bare JSON members without outer braces or a trailing comma, so that callers can splice
// them into a component. The text is passed to fmt::format as an argument, not as the format
// string, which is why its braces are single while the templates double theirs.
std::string Base() {
  return R"("damageValue": 1, "RandomizeOnStart": true,
      "playerCollisionEffects": [{"prefab": "HitSpark"}, {"prefab": "HitFlash"}],
      "obstacleDestroyObjectTemplate": {"prefab": "Debris"})";
}

// name becomes file name and object name, while type selects the component, and the two may
// differ: Turret carries a Jackhammer. fields and children are inserted as raw JSON; fields must
// not begin with a comma, since one is added when it is not empty.
void Obstacle(const fs::path& root, const std::string& name, const std::string& type, const std::string& fields = "",
              const std::string& children = "[]") {
  Write(root / "prefabs" / (name + ".json"),
        fmt::format(R"({{"name": "{}", "tag": "Obstacles", "children": {}, "components": [{{"type": "{}", {}{}}}]}})",
                    name, children, type, Base(), fields.empty() ? "" : ", " + fields));
}

// Prefab names, not component types. Each needs a file from WriteContent, because the list feeds
// both the scene's pools and the random choice in Wave.
const char* const kKinds[] = {"Pulser",     "Blade",     "Slicker",   "SpaceCraft", "HoverWall",
                              "TurbineFan", "LoftyBot1", "LoftyBot2", "JumpBot",    "Destructor",
                              "XLiquidBarrel", "MineBomb", "Turret",  "EMP"};

void WriteContent(const fs::path& root) {
  // Each effect hands itself back to the pool after 0.5 s, so Track does not have to keep hold of
  // effects.
  for (const char* effect : {"HitSpark", "HitFlash", "Debris", "Impact"}) {
    Write(root / "prefabs" / (std::string(effect) + ".json"),
          fmt::format(R"({{"name": "{}", "components": [{{"type": "DestroyAfterDelay", "destroyDuration": 0.5,
              "SendBackToPool": true}}]}})",
                      effect));
  }
  Obstacle(root, "Pulser", "Pulsers",
           R"("pulserObject": {"ref": "part"}, "topPosition": {"ref": "top"}, "bottomPosition": {"ref": "bottom"},
              "cycleSpeed": 0.5)",
           R"([{"id": "part", "name": "Part"}, {"id": "top", "name": "Top", "position": [0, 3, 0]},
               {"id": "bottom", "name": "Bottom"}])");
  // Written without Obstacle because the component and the tag belong on the Saw child, not on the
  // root. The two move points are siblings of the saw; as its children they would travel along
  // with it.
  Write(root / "prefabs" / "Blade.json", fmt::format(R"({{"name": "Blade", "children": [
      {{"id": "p0", "name": "P0"}}, {{"id": "p1", "name": "P1", "position": [0, 2, 0]}},
      {{"name": "Saw", "tag": "Obstacles", "components": [{{"type": "SingleBlade", {},
          "movePoints": [{{"ref": "p0"}}, {{"ref": "p1"}}], "moveTime": 0.4}}]}}]}})",
                                                     Base()));
  // The muzzle is turned 180 degrees about y, so its forward axis points to -z, from the waves at
  // z 20 and beyond back towards the player.
  Obstacle(root, "Slicker", "Slicker",
           R"("mainObject": {"ref": "body"}, "movePositions": [{"ref": "a"}, {"ref": "b"}, {"ref": "c"}],
              "moveTime": 0.3, "bulletTemplate": {"prefab": "SlickerBullet"}, "bulletChargeObject": {"ref": "charge"},
              "bulletSpawnLocation": {"ref": "muzzle"})",
           R"([{"id": "body", "name": "Body"}, {"id": "a", "name": "A", "position": [-1, 0, 0]},
               {"id": "b", "name": "B", "position": [1, 0, 0]}, {"id": "c", "name": "C", "position": [0, 1, 0]},
               {"id": "charge", "name": "Charge", "active": false},
               {"id": "muzzle", "name": "Muzzle", "position": [0, 0, -1], "rotation": [0, 180, 0]}])");
  Obstacle(root, "SpaceCraft", "SpaceCraft",
           R"("Drone": {"ref": "drone"}, "movePositions": [{"ref": "a"}, {"ref": "b"}], "moveTime": 0.3)",
           R"([{"id": "drone", "name": "Drone"}, {"id": "a", "name": "A", "position": [-1, 0, 0]},
               {"id": "b", "name": "B", "position": [1, 0, 0]}])");
  // These kinds need nothing beyond the shared fields, and their prefab name is also their
  // component type.
  for (const char* plain : {"HoverWall", "TurbineFan", "LoftyBot1", "LoftyBot2", "JumpBot", "Destructor",
                            "XLiquidBarrel", "MineBomb"})
    Obstacle(root, plain, plain);
  Obstacle(root, "Turret", "Jackhammer",
           R"("bulletTemplate": {"prefab": "CannonBall"}, "bulletSpawnTransform": {"ref": "muzzle"},
              "bulletEndPoint": {"ref": "end"}, "mainRotator": {"ref": "rot"}, "rotationDuration": 0.3,
              "bulletDuration": 0.6)",
           R"([{"id": "rot", "name": "Rotator", "children": [{"id": "muzzle", "name": "Muzzle", "position": [0, 0.5, 0]}]},
               {"id": "end", "name": "End", "position": [0, 0, -8]}])");
  Obstacle(root, "EMP", "EMP", R"("empDuration": 1, "empRate": 0.5, "mainEffect": {"ref": "idle"})",
           R"([{"id": "idle", "name": "Idle"}])");
  // The two projectiles are not in kKinds, since obstacles fire them and Wave must not hand them
  // out. They get pool entries of their own below.
  Write(root / "prefabs" / "SlickerBullet.json", fmt::format(R"({{"name": "SlickerBullet", "tag": "Obstacles",
      "components": [{{"type": "Rigidbody", "useGravity": false}},
                     {{"type": "SphereCollider", "isTrigger": true, "radius": 0.1}},
                     {{"type": "Bullet", {}, "bulletSpeed": 0.5, "bulletImpactTemplate": {{"prefab": "Impact"}}}}]}})",
                                                             Base()));
  Write(root / "prefabs" / "CannonBall.json", fmt::format(R"({{"name": "CannonBall", "tag": "Obstacles",
      "components": [{{"type": "Rigidbody", "isKinematic": true, "useGravity": false}},
                     {{"type": "SphereCollider", "isTrigger": true, "radius": 0.2}}, {{"type": "CannonBullet", {}}}]}})",
                                                          Base()));

  std::string effects, obstacles;
  for (const char* e : {"HitSpark", "HitFlash", "Debris", "Impact"})
    effects += fmt::format(R"({}{{"_object": {{"prefab": "{}"}}, "initialCount": 48}})", effects.empty() ? "" : ",", e);
  // Eight copies of each kind usually suffice, but the four waves hold 12 objects and the random
  // choice may make more than eight of them the same kind, so a pool can still have to grow during
  // warm-up.
  for (const char* k : kKinds)
    obstacles += fmt::format(R"({}{{"_object": {{"prefab": "{}"}}, "initialCount": 8}})", obstacles.empty() ? "" : ",", k);
  obstacles += R"(, {"_object": {"prefab": "SlickerBullet"}, "initialCount": 64})";
  obstacles += R"(, {"_object": {"prefab": "CannonBall"}, "initialCount": 48})";
  // The player's health is far above what the run can take away at 1 damage per hit, so it
  // survives to the end. The bullet barrier spans z 7.5 to 8.5, between the player and the nearest
  // obstacles at z 20.
  Write(root / "scenes" / "Track.json", fmt::format(R"({{"objects": [
      {{"name": "Pooler", "components": [{{"type": "ObjectPooler", "poolData": [
          {{"pooltype": "Effects", "poolObject": [{}]}}, {{"pooltype": "Obstacles", "poolObject": [{}]}}]}}]}},
      {{"name": "Player", "tag": "Player", "components": [{{"type": "HealthScript", "totalHealth": 1000000}},
          {{"type": "PlayerMovement", "Velocity": 10}}], "children": [{{"name": "Model"}}]}},
      {{"name": "BulletStop", "tag": "BulletBarrier", "position": [0, 1, 8],
        "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [8, 8, 1]}}]}}]}})",
                                                     effects, obstacles));
}

// A track in steady play: a wave of three obstacles every 0.2 s, the oldest of four waves returned, and one
// hit on the player every few frames.
class Track {
 public:
  // Data folder and content root are set before the engine exists, so that it starts on the
  // generated files. The load is asynchronous, hence the two frames before pooler and player are
  // looked up; if either is missing, ok() returns false and the other methods must not be called.
  explicit Track(const fs::path& root) {
    sky::Log::SetConsole(false);
    sky::SetUserDataDirectory((root / "prefs").string());
    sky::PlayerPrefs::Close();
    sky::Content::SetRoots({root.string()});
    engine_ = std::make_unique<sky::Engine>();
    GameController::Instance();
    engine_->Step(kFrame);
    sky::SceneManager::LoadSceneAsync("Track", sky::LoadSceneMode::Additive);
    engine_->Run(2, kFrame);
    pool_ = ObjectPooler::Instance.Get();
    player_ = sky::GameObject::Find("Player");
  }
  // The engine goes first, so that anything its objects store while shutting down comes before the
  // preferences are closed. The caller deletes the folder only after that.
  ~Track() {
    engine_.reset();
    sky::PlayerPrefs::Close();
  }

  bool ok() const { return pool_ && player_; }

  // What the load looked like: active pooled objects, and how many the pools hold in all.
  void Census(int& active, int& pooled) const {
    // Covers the five pools named here, which start with 64 + 48 + 3 * 48 = 256 entries; a higher
    // pooled count means that they grew. An entry whose object is gone still counts as pooled but
    // not as active.
    active = pooled = 0;
    for (const char* k : {"SlickerBullet", "CannonBall", "HitSpark", "Impact", "Debris"}) {
      if (const PoolData* p = pool_->FindPool(k)) {
        for (const auto& r : p->poolObject) {
          ++pooled;
          active += r._object && r._object->activeSelf();
        }
      }
    }
  }
  float HealthLost() const {
    const auto* h = player_->GetComponent<HealthScript>();
    return h ? h->totalHealth - h->currentHealth : 0.0f;
  }

  void Frame() {
    // Wave has to come before HitPlayer: on frame 0 both are due, and the hit needs the obstacles
    // just placed. A wave every 12 frames is 0.2 s, a hit every 5 frames is 12 attempts per
    // second.
    if (frame_ % 12 == 0) Wave();
    if (frame_ % 5 == 0) HitPlayer();
    engine_->Step(kFrame);
    ++frame_;
  }

 private:
  void Wave() {
    // waves_ is a ring: wave 4 reuses the slot of wave 0, whose objects are switched off first. An
    // obstacle therefore stays out for at most four waves, or 0.8 s. The slot may hold nulls on
    // the first round or objects destroyed since, hence the check.
    auto& slot = waves_[wave_ % kWaves];
    for (sky::GameObject* o : slot)
      if (sky::IsAlive(o)) o->SetActive(false);
    for (int k = 0; k < 3; ++k) {
      const char* kind = kKinds[sky::Random::Range(0, static_cast<int>(std::size(kKinds)))];
      slot[k] = pool_->InstantiateObject(kind, {0, 1, 20.0f + 9.0f * k}, sky::Quaternion::identity());
    }
    ++wave_;
  }

  // Hits the obstacles whose reaction does not make a fresh copy (the EMP's crackle and copied debris are
  // copies by design, not steady-state costs).
  void HitPlayer() {
    // Picks the newest wave, because Wave has already advanced wave_: after the first one, (1 + 4
    // - 1) % 4 is slot 0. Adding kWaves keeps the index from going negative while wave_ is 0.
    auto& slot = waves_[(wave_ + kWaves - 1) % kWaves];
    sky::GameObject* o = slot[static_cast<size_t>(hit_++ % 3)];
    // hit_ has moved on even when this returns, so a skipped obstacle costs one attempt and the
    // next call tries its neighbour.
    if (!sky::IsAlive(o) || !o->activeInHierarchy() || o->name() == "EMP") return;
    // Searches the children too, since the Blade prefab has its obstacle component on the Saw
    // child.
    if (BaseObstacle* obstacle = o->GetComponentInChildren<BaseObstacle>()) {
      obstacle->PlayHitSound();
      obstacle->OnPlayerInteraction(player_);
    }
  }

  static constexpr int kWaves = 4;
  std::unique_ptr<sky::Engine> engine_;
  ObjectPooler* pool_ = nullptr;
  sky::GameObject* player_ = nullptr;
  std::array<std::array<sky::GameObject*, 3>, kWaves> waves_{};
  int64_t frame_ = 0;
  int wave_ = 0;
  int hit_ = 0;
};

void BM_SteadyPlay(benchmark::State& state) {
  // The process id keeps benchmarks running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / fmt::format("skyvane-obstacle-bench-{}", ::getpid());
  fs::remove_all(root);
  WriteContent(root);
  {
    Track track(root);
    if (!track.ok()) {
      state.SkipWithError("the track did not load");
      return;
    }
    // Long enough for every pool, tween and routine buffer to reach the load.
    const char* warm = std::getenv("SKYVANE_BENCH_WARMUP");
    // The default of 1200 frames is 20 s, or 100 waves and 240 hit attempts. A value that is not a
    // number becomes 0 and means no warm-up.
    const int warmup = warm ? std::atoi(warm) : 1200;
    for (int i = 0; i < warmup; ++i) track.Frame();
    const uint64_t before = sky::test::AllocationCount();
    for (auto _ : state) track.Frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(sky::test::AllocationCount() - before) / static_cast<double>(state.iterations());
    int active = 0, pooled = 0;
    track.Census(active, pooled);
    state.counters["projectiles_effects_active"] = active;
    state.counters["projectiles_effects_pooled"] = pooled;
    // Counts from the start of the track, so damage from the warm-up is included, unlike in the
    // allocation figure.
    state.counters["damage_taken"] = track.HealthLost();
  }
  fs::remove_all(root);
}
BENCHMARK(BM_SteadyPlay)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
}  // namespace skyvane
