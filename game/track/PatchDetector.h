// Sits on the player and turns its trigger contacts with patch volumes into track manager calls: a crossed
// patch recycles the oldest one, the first patch of a new environment unloads the previous environment, and
// the end of the tutorial stretch completes the tutorial. In a race only the local avatar's detector acts.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class PatchManager;
class PatchTrack;
class PlayerMovement;
class TutorialManager;

class PatchDetector : public sky::Behaviour {
 public:
  // ---- configured ----
  sky::Ref<TutorialManager> m_TutorialManager;
  bool isMultiplayer = false;

  // ---- found on the first frame ----
  sky::Ref<PatchManager> m_PatchManager;
  // The race's track manager (game/multiplayer's PatchManagerMultiplayer).
  sky::Ref<PatchTrack> m_PatchManagerMultiplayer;
  sky::Ref<PlayerMovement> m_PlayerMovement;

  // Sets every patch of the race track active or inactive (the race controller calls it).
  void SetAllPatches(bool active);

  void Start() override;
  void OnTriggerEnter(sky::Collider* other) override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
