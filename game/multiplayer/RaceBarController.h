// The race overlay's progress bar: a pointer for each racer, placed by how far along the track the racer is
// (its z over the race length), from the bar's start (0) to the finish (1) and past it. Bound to the two
// avatars once both exist; hidden and still before that and after the race.
#pragma once

#include "platform/core/Core.h"

namespace sky {
class RectTransform;
}

namespace skyvane {
class PatchManagerMultiplayer;
}

namespace skyvane::Multiplayer {

class RaceBarController : public sky::Behaviour {
 public:
  // Interface units a pointer travels from the start to the finish.
  float maxRectDistance = 0.0f;
  sky::Ref<PatchManagerMultiplayer> patchManager;
  sky::Ref<sky::RectTransform> playerPointer;
  sky::Ref<sky::RectTransform> opponentPointer;
  sky::Ref<sky::GameObject> positionBar;
  sky::Ref<sky::Transform> _player;
  sky::Ref<sky::Transform> _opponent;
  bool _allowBarUpdation = false;

  // An absent avatar leaves the one already bound.
  void SetFollowers(sky::GameObject* player, sky::GameObject* opp);
  void SetPositionBar(bool active);
  void SetPlayerPointer(float percentage);
  void SetEnemyPointer(float percentage);

  // Where along the race a racer at `z` is (0 start, 1 finish); 0 when the race has no length.
  float Fraction(float z) const;

  void Update() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  static void MovePointer(sky::RectTransform* pointer, float x);
  bool noLengthLogged_ = false;
};

}  // namespace skyvane::Multiplayer
