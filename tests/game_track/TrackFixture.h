// A small endless track for the track tests: environment scenes written into the test's content folder (a row
// of patches, each a mesh on its first child and a trigger volume, and the holder that hands them over), a
// gameplay scene with the patch manager, the player, the spawner and the tutorial, and a preferences store of
// the test's own.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "game/run/TutorialManager.h"
#include "game/track/PatchDetector.h"
#include "game/track/PatchHolder.h"
#include "game/track/PatchManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

struct EnvPlan {
  std::string name;
  // One patch per entry, laid out from z = 0 in order as the author would.
  std::vector<float> lengths;
  // Patches tagged "SpecialPatch" (they leave the ring when their turn comes).
  std::vector<int> special;
  // A patch outside the ring, listed as the environment's special patch, with this length (0: none).
  float extraSpecialLength = 0.0f;
  // Whether the first patch's volume is tagged "FirstPatch" (otherwise "PatchTrigger").
  bool firstPatchVolume = true;
  bool isFirstEnvironment = false;
  // Further objects of the scene, each followed by a comma.
  std::string extraObjects;
};

class TrackTest : public sky::test::EngineTest {
 protected:

  static std::string PatchName(const std::string& env, int i) { return fmt::format("{}_P{}", env, i); }

  void WriteEnvironment(const EnvPlan& def) {
    std::string objects;
    std::string patches;
    std::string triggers;
    float z = 0.0f;
    auto patch = [&](const std::string& id, const std::string& name, float at, float length, bool specialTag,
                     const std::string& volumeTag) {
      return fmt::format(
          R"({{"id": "{0}", "name": "{1}", "tag": "{2}", "position": [0, 0, {3}], "children": [
              {{"name": "Mesh", "position": [0, 0, {4}], "scale": [4, 4, {5}],
                "components": [{{"type": "MeshFilter", "mesh": "Cube"}}, {{"type": "MeshRenderer"}}]}},
              {{"id": "{0}_t", "name": "Volume", "tag": "{6}", "position": [0, 0, {4}],
                "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [6, 6, 0.5]}}]}}]}},)",
          id, name, specialTag ? PatchTrack::kSpecialPatchTag : "Untagged", at, length / 2, length, volumeTag);
    };
    for (size_t i = 0; i < def.lengths.size(); ++i) {
      bool special = std::find(def.special.begin(), def.special.end(), static_cast<int>(i)) != def.special.end();
      const char* volume = i == 0 && def.firstPatchVolume ? PatchTrack::kFirstPatchTag
                           : special                       ? PatchTrack::kSpecialPatchTag
                                                           : PatchTrack::kPatchTriggerTag;
      objects += patch(fmt::format("p{}", i), PatchName(def.name, static_cast<int>(i)), z, def.lengths[i], special,
                       volume);
      patches += fmt::format(R"({}{{"ref": "p{}"}})", i ? ", " : "", i);
      triggers += fmt::format(R"({}{{"ref": "p{}_t"}})", i ? ", " : "", i);
      z += def.lengths[i];
    }
    std::string specials;
    if (def.extraSpecialLength > 0) {
      objects += patch("s", def.name + "_S", -1000.0f, def.extraSpecialLength, true, PatchTrack::kSpecialPatchTag);
      specials = R"({"ref": "s"})";
    }
    objects += def.extraObjects;
    WriteContent("scenes/" + def.name + ".json",
                 fmt::format(R"({{"objects": [{}
                     {{"name": "Holder", "components": [{{"type": "PatchHolder", "ActivePatches": [{}],
                       "SpecialPatches": [{}], "Triggers": [{}], "isFirstEnvironment": {}}}]}}]}})",
                             objects, patches, specials, triggers, def.isFirstEnvironment));
  }

  // Marks the tutorial as already played on this device, so runs start in normal play.
  static void TutorialSeen() { sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1); }

  // Loads the gameplay scene (replacing the empty start scene, so it is scene 0) and steps until the
  // first environment has handed over its patches.
  void StartGameplay(const std::vector<std::string>& environments, const std::string& playerExtra = "") {
    std::string list;
    for (const auto& e : environments) list += fmt::format(R"({}"{}")", list.empty() ? "" : ", ", e);
    WriteContent("scenes/Gameplay.json", fmt::format(R"({{"objects": [
        {{"name": "Track", "components": [{{"type": "PatchManager", "Player": {{"ref": "player"}},
          "ObstacleSpawner": {{"ref": "spawner"}}, "m_TutorialManager": {{"ref": "tutorial"}},
          "LoadingScreen": {{"ref": "loading"}}, "Environments": [{}]}}]}},
        {{"id": "player", "name": "Player", "tag": "Player", "active": false, "components": [
          {{"type": "Rigidbody", "useGravity": false}}, {{"type": "CapsuleCollider", "radius": 0.3, "height": 1}},
          {{"type": "PlayerMovement", "Velocity": 10}},
          {{"type": "PatchDetector", "m_TutorialManager": {{"ref": "tutorial", "component": "TutorialManager"}}}}
          {}]}},
        {{"id": "spawner", "name": "Spawner"}},
        {{"id": "tutorial", "name": "Tutorial", "active": false, "components": [{{"type": "TutorialManager"}}]}},
        {{"id": "loading", "name": "Loading"}}]}})",
                                                     list, playerExtra));
    sky::SceneManager::LoadScene("Gameplay");
    Step(3);
    manager = PatchManager::Instance.Get();
    ASSERT_NE(manager, nullptr);
    player = sky::GameObject::Find("Player") ? sky::GameObject::Find("Player") : FindInactive("Player");
    ASSERT_NE(player, nullptr);
  }

  static sky::GameObject* FindInactive(const std::string& name) {
    sky::GameObject* found = nullptr;
    sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
      if (!found && go->name() == name) found = go;
    });
    return found;
  }

  static float Z(const std::string& name) {
    sky::GameObject* go = FindInactive(name);
    return go ? go->transform()->position().z : -99999.0f;
  }

  static std::vector<std::string> LoadedScenes() {
    std::vector<std::string> names;
    for (int i = 0; i < sky::SceneManager::sceneCount(); ++i) names.push_back(sky::SceneManager::GetSceneAt(i).name());
    return names;
  }

  // Lets the player appear (two seconds after the first environment) and sends it along +z.
  void Fly(float speed) {
    if (!player->activeSelf()) Seconds(2.1);
    ASSERT_TRUE(player->activeSelf());
    player->GetComponent<sky::Rigidbody>()->set_velocity({0, 0, speed});
  }

  // Steps whole seconds of game time at 60 frames a second.
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }

  PatchManager* manager = nullptr;
  sky::GameObject* player = nullptr;
};

}  // namespace skyvane::test
