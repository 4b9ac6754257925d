// A small track for obstacle tests: the hub with its sound controller (effects recorded by the headless sound
// output), a pool holding every obstacle kind, their projectiles, hit effects and debris, and a player with
// its real health and movement. Obstacles are fetched from the pool, as the spawner does, and hit the way the
// player's contacts hit them.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/obstacles/BaseObstacle.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/audio/TestSound.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

// The effect clips of the "Sound Manager" asset, each a clip of its own name.
inline const char* const kEffectClips[] = {"collision_SFX", "PulserHit", "SingleBladeHit", "MetalHit",
                                          "Bodyhit",       "Drillhit",  "collectable_SFX", "BackHit"};

// The common settings of an obstacle prefab: 10 damage, two hit effects, pooled debris, random lanes.
inline std::string ObstacleBase(bool destroyOnCollision = false, bool randomLanes = true) {
  return fmt::format(R"("damageValue": 10, "RandomizeOnStart": {}, "destroyOnCollision": {},
      "playerCollisionEffects": [{{"prefab": "HitSpark"}}, {{"prefab": "HitFlash"}}],
      "obstacleDestroyObjectTemplate": {{"prefab": "Debris"}})",
                     randomLanes ? "true" : "false", destroyOnCollision ? "true" : "false");
}

class ObstacleTest : public sky::test::EngineTest {
 protected:
  ObstacleTest() : out(sky::AudioOutput::UseHeadless()) {}
  ~ObstacleTest() override {
    sky::AudioOutput::Close();
  }

  void WriteClip(const std::string& name) {
    sky::test::WriteFile(content.path() / "resources" / "Sounds" / (name + ".wav"),
                         sky::test::MakeWav(sky::test::Sine(2000, 40, 0.5), 8000, 1, 16));
  }

  void WritePrefab(const std::string& name, const std::string& body) {
    WriteContent("prefabs/" + name + ".json", body);
  }

  // A plain prefab: an effect, debris or other object the pool hands out.
  void WritePlainPrefab(const std::string& name) { WritePrefab(name, fmt::format(R"({{"name": "{}"}})", name)); }

  // An obstacle prefab tagged "Obstacles" with one obstacle component; `fields` are its own settings,
  // `children` its child objects.
  void WriteObstacle(const std::string& name, const std::string& type, const std::string& fields = "",
                     const std::string& children = "[]", bool destroyOnCollision = false) {
    WritePrefab(name, fmt::format(R"({{"name": "{}", "tag": "Obstacles", "children": {},
        "components": [{{"type": "{}", {}{}}}]}})",
                                  name, children, type, ObstacleBase(destroyOnCollision),
                                  fields.empty() ? "" : ", " + fields));
  }

  // The twelve contact members as the track pools them. The blade swings between two points beside it, so
  // its component sits on a child; the others carry theirs on the root.
  void WriteContactMembers() {
    WriteObstacle("Pulser", "Pulsers",
                  R"("pulserObject": {"ref": "part"}, "topPosition": {"ref": "top"},
                     "bottomPosition": {"ref": "bottom"}, "cycleSpeed": 0.5, "isMiddle": true)",
                  R"([{"id": "part", "name": "Part"}, {"id": "top", "name": "Top", "position": [0, 3, 0]},
                      {"id": "bottom", "name": "Bottom", "position": [0, -1, 0]}])");
    WritePrefab("Blade", fmt::format(R"({{"name": "Blade", "children": [
        {{"id": "p0", "name": "P0", "position": [0, 0, 0]}}, {{"id": "p1", "name": "P1", "position": [0, 2, 0]}},
        {{"name": "Saw", "tag": "Obstacles", "components": [{{"type": "SingleBlade", {},
            "movePoints": [{{"ref": "p0"}}, {{"ref": "p1"}}], "moveTime": 0.5}}]}}]}})",
                                     ObstacleBase()));
    WriteObstacle("Slicker", "Slicker",
                  R"("mainObject": {"ref": "body"}, "movePositions": [{"ref": "a"}, {"ref": "b"}, {"ref": "c"}],
                     "moveTime": 0.25, "bulletTemplate": {"prefab": "SlickerBullet"},
                     "bulletChargeObject": {"ref": "charge"}, "bulletSpawnLocation": {"ref": "muzzle"})",
                  R"([{"id": "body", "name": "Body"}, {"id": "a", "name": "A", "position": [-1, 0, 0]},
                      {"id": "b", "name": "B", "position": [1, 0, 0]}, {"id": "c", "name": "C", "position": [0, 1, 0]},
                      {"id": "charge", "name": "Charge", "active": false},
                      {"id": "muzzle", "name": "Muzzle", "position": [0, 0, -1], "rotation": [0, 180, 0]}])");
    WriteObstacle("SpaceCraft", "SpaceCraft",
                  R"("Drone": {"ref": "drone"}, "movePositions": [{"ref": "a"}, {"ref": "b"}], "moveTime": 0.25)",
                  R"([{"id": "drone", "name": "Drone"}, {"id": "a", "name": "A", "position": [-1, 0, 0]},
                      {"id": "b", "name": "B", "position": [1, 0, 0]}])");
    for (const char* plain : {"HoverWall", "TurbineFan", "LoftyBot1", "LoftyBot2", "JumpBot", "Destructor",
                              "XLiquidBarrel", "MineBomb"})
      WriteObstacle(plain, plain);
    WritePrefab("SlickerBullet", fmt::format(R"({{"name": "SlickerBullet", "tag": "Obstacles", "components": [
        {{"type": "Rigidbody", "useGravity": false}}, {{"type": "SphereCollider", "isTrigger": true, "radius": 0.1}},
        {{"type": "Bullet", {}, "bulletSpeed": 0.5, "bulletImpactTemplate": {{"prefab": "Impact"}}}}]}})",
                                             ObstacleBase()));
  }

  static std::vector<std::pair<std::string, int>> ContactMemberPools() {
    return {{"Pulser", 2},    {"Blade", 2},      {"Slicker", 2},   {"SpaceCraft", 2}, {"HoverWall", 2},
            {"TurbineFan", 2}, {"LoftyBot1", 2}, {"LoftyBot2", 2}, {"JumpBot", 2},    {"Destructor", 2},
            {"XLiquidBarrel", 2}, {"MineBomb", 2}, {"SlickerBullet", 6}};
  }

  // Starts the game shell (hub, sound controller) and a gameplay scene with the pool and the player.
  // `pooled` lists the extra templates to pool as {name, count}.
  void StartTrack(const std::vector<std::pair<std::string, int>>& pooled, float totalHealth = 100.0f) {
    std::string json = R"({"type": "SoundManager", "currentTrackIndex": 0)";
    for (const char* f : kEffectClips) {
      WriteClip(f);
      json += fmt::format(R"(, "{0}": "Sounds/{0}")", f);
    }
    WriteContent("resources/Sound Manager.json", json + "}");
    for (const char* plain : {"HitSpark", "HitFlash", "Debris", "Impact"}) WritePlainPrefab(plain);

    std::string entries;
    for (const char* plain : {"HitSpark", "HitFlash", "Debris", "Impact"})
      entries += fmt::format(R"({}{{"_object": {{"prefab": "{}"}}, "initialCount": 4}})", entries.empty() ? "" : ", ",
                             plain);
    std::string obstacles;
    for (const auto& [name, count] : pooled)
      obstacles += fmt::format(R"({}{{"_object": {{"prefab": "{}"}}, "initialCount": {}}})",
                               obstacles.empty() ? "" : ", ", name, count);
    WriteContent("scenes/Track.json", fmt::format(R"({{"objects": [
        {{"name": "Pooler", "components": [{{"type": "ObjectPooler", "poolData": [
            {{"pooltype": "Effects", "poolObject": [{}]}},
            {{"pooltype": "Obstacles", "poolObject": [{}]}}]}}]}},
        {{"name": "Player", "tag": "Player", "components": [
            {{"type": "HealthScript", "totalHealth": {}}},
            {{"type": "PlayerMovement", "Velocity": 10, "StrafeSpeed": 5}}],
         "children": [{{"name": "Model", "position": [0, 0.5, 0]}}]}}]}})",
                                                  entries, obstacles, totalHealth));

    hub = GameController::Instance();
    Step();
    sky::SceneManager::LoadSceneAsync("Track", sky::LoadSceneMode::Additive);
    Step(2);
    pool = ObjectPooler::Instance.Get();
    sky::GameObject* p = sky::GameObject::Find("Player");
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(p, nullptr);
    player = p;
    health = p->GetComponent<HealthScript>();
    movement = p->GetComponent<PlayerMovement>();
    ASSERT_NE(health, nullptr);
    ASSERT_NE(movement, nullptr);
    out.ClearRecords();
  }

  // Hands out an obstacle from the pool at the spawner's placement (x = 0).
  template <class T>
  T* Fetch(const std::string& name, sky::Vector3 at = {0, 1, 20}) {
    sky::GameObject* go = pool->InstantiateObject(name, at, sky::Quaternion::identity());
    return go ? go->GetComponentInChildren<T>() : nullptr;
  }

  // The pooled object a component belongs to (the child of the pool's container), which goes back to the pool
  // when deactivated.
  sky::GameObject* PooledRoot(const sky::Component* c) const {
    sky::Transform* t = c->transform();
    while (t->parent() && t->parent()->parent() != pool->transform()) t = t->parent();
    return t->gameObject();
  }
  void Return(const sky::Component* c) { PooledRoot(c)->SetActive(false); }

  // What the player's contacts do with a touched obstacle: its hit sound, then its hit reaction.
  void Hit(BaseObstacle* obstacle) {
    obstacle->PlayHitSound();
    obstacle->OnPlayerInteraction(player.Get());
  }

  // Effect clips played since the last clear, in order.
  std::vector<std::string> EffectsHeard() const {
    std::vector<std::string> clips;
    for (const auto& r : out.records())
      if (r.kind == sky::AudioPlayRecord::Kind::Play && r.oneShot) clips.push_back(r.clip);
    return clips;
  }

  // The active pooled instances of a template.
  std::vector<sky::GameObject*> ActiveFromPool(const std::string& name) const {
    std::vector<sky::GameObject*> live;
    if (const PoolData* p = pool->FindPool(name))
      for (const auto& r : p->poolObject)
        if (r._object && r._object->activeSelf()) live.push_back(r._object.Get());
    return live;
  }

  void SetMode(GameModes mode) { hub->selectedGameMode = mode; }

  sky::HeadlessAudioBackend& out;
  GameController* hub = nullptr;
  ObjectPooler* pool = nullptr;
  sky::Ref<sky::GameObject> player;
  HealthScript* health = nullptr;
  PlayerMovement* movement = nullptr;
};

}  // namespace skyvane::test
