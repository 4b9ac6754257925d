// The single-player avatar of the player tests, with its own preferences store, plus what power-up tests
// need: power-up kinds written as assets with their effect prefabs, pickups and coins on the track, an
// achievements manager that counts pickups, and the heads-up bars and buttons the effects switch.
#pragma once

#include <string>

#include <fmt/format.h>

#include "game/powerups/BasePowerup.h"
#include "game/powerups/PowerupPickup.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "tests/game_player/PlayerRig.h"

namespace skyvane::test {

class PowerupsTest : public PlayerRig {
 protected:
  ~PowerupsTest() override {
    engine.reset();
  }

  // A power-up kind `name` whose effect prefab has `effectComponent` (the effect's JSON without its asset
  // name) on its root, plus any further root components and children.
  std::shared_ptr<Powerup> Kind(const std::string& name, PowerupType type, float duration,
                                const std::string& effectComponent, const std::string& extraComponents = "",
                                const std::string& children = "[]") {
    WriteContent("prefabs/Effects/" + name + ".json",
                 fmt::format(R"({{"name": "{0}Effect", "components": [{1}, "powerup": "{0}"}}{2}],
                                 "children": {3}}})",
                             name, effectComponent.substr(0, effectComponent.rfind('}')), extraComponents, children));
    WriteContent("resources/" + name + ".json",
                 fmt::format(R"({{"type": "Powerup", "powerupType": {}, "powerupDuration": {},
                                "powerupEffect": {{"prefab": "Effects/{}"}}}})",
                             static_cast<int>(type), duration, name));
    auto asset = sky::Resources::Load<Powerup>(name);
    EXPECT_NE(asset, nullptr) << name;
    return asset;
  }
  std::shared_ptr<Powerup> ShieldKind(float duration) {
    return Kind("Shield", PowerupType::Shield, duration, R"({"type": "Shield", "PowerUpParticle": {"ref": "particle"}})",
                "", R"([{"id": "particle", "name": "ShieldParticle"}])");
  }
  std::shared_ptr<Powerup> SpeedKind(float duration) {
    return Kind("Speed", PowerupType::SpeedIncrease, duration, R"({"type": "SpeedIncrease"})");
  }
  std::shared_ptr<Powerup> DoubleCoinsKind(float duration) {
    return Kind("DoubleCoins", PowerupType::DoubleCoins, duration, R"({"type": "DoubleCoins"})");
  }
  // A magnet whose volume reaches `reach` metres around the player.
  std::shared_ptr<Powerup> MagnetKind(float duration, float reach = 3.0f) {
    return Kind("Magnet", PowerupType::Magnet, duration, R"({"type": "CoinMagnet"})",
                fmt::format(R"(, {{"type": "SphereCollider", "isTrigger": true, "radius": {}}})", reach));
  }

  sky::GameObject* Trigger(const char* name, const char* tag, sky::Vector3 at, sky::Vector3 size = {1, 1, 0.5f}) {
    sky::GameObject* go = sky::GameObject::Create(name);
    go->set_tag(tag);
    go->transform()->set_position(at);
    auto* box = go->AddComponent<sky::BoxCollider>();
    box->set_isTrigger(true);
    box->set_size(size);
    return go;
  }
  sky::GameObject* Pickup(const std::shared_ptr<Powerup>& kind, sky::Vector3 at = {}) {
    sky::GameObject* go = Trigger("Pickup", "Powerup", at);
    go->AddComponent<PowerupPickup>()->powerup = kind;
    return go;
  }
  // Picks up a power-up at once, as if the player had flown into it, and lets the effect start.
  void PickUp(const std::shared_ptr<Powerup>& kind, PlayerInteractions* who = nullptr) {
    sky::GameObject* pickup = Pickup(kind, {0.0f, -50.0f, 0.0f});
    (who ? who : interactions)->OnTriggerEnter(pickup->GetComponent<sky::Collider>());
    Step();
  }
  // The running effect of a kind on the player, or nullptr.
  template <class T>
  T* Running(PlayerInteractions* who = nullptr) {
    for (const sky::Ref<IPlayerEffect>& e : (who ? who : interactions)->currentPowerupList)
      if (auto* t = dynamic_cast<T*>(e.Get())) return t;
    return nullptr;
  }

  // The heads-up display's "2x", fire button and quantum bar with its count.
  void AddHud() {
    twoX = sky::GameObject::Create("TwoX");
    twoX->SetActive(false);
    score->TwoXUI = twoX;
    fireButton = sky::GameObject::Create("FireButton");
    fireButton->SetActive(false);
    gameplay->fireButton = fireButton;
    quantumBar = sky::GameObject::Create("QuantumBar");
    quantumBar->SetActive(false);
    gameplay->QuantumPowerUpBarObject = quantumBar;
    quantumText = sky::GameObject::Create("QuantumCount", quantumBar->transform())->AddComponent<sky::Text>();
    gameplay->QuantumPulseText = quantumText;
  }

  sky::GameObject* twoX = nullptr;
  sky::GameObject* fireButton = nullptr;
  sky::GameObject* quantumBar = nullptr;
  sky::Text* quantumText = nullptr;
};

}  // namespace skyvane::test
