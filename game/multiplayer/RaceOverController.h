// The end of a race as the player sees it. The winner flies a fixed path through the finish set piece and
// cheers; the loser stops, shows its defeat and the camera swings round to face it. When the sequence is over,
// its listeners hear whether it was a win, once each, and are dropped.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class RaceEndObject;

class RaceOverController : public sky::Behaviour {
 public:
  sky::Ref<RaceEndObject> raceEndObject;
  // Raised once per sequence with whether it was a win; its listeners are dropped after it.
  sky::Event<bool> onSequenceEnded;
  // Seconds of the winner's run along the set piece's path.
  float animationTime = 3.0f;
  // Where the set piece stands (local position): just past the finish line.
  sky::Vector3 setPiecePosition{0.0f, 0.0f, 572.8f};

  void StartSequence(sky::GameObject* comingPlayer, bool hasWon);
  void PlayWinSequence(sky::GameObject* IncomingPlayer);
  void PlayLosingSequence(sky::GameObject* IncomingPlayer);
  void SequenceEnded(bool hasWon);

  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kWonTrigger = "HasWon";
  static constexpr const char* kLostTrigger = "HasLost";
  static constexpr float kTurnSeconds = 1.0f;
  static constexpr float kDriftSeconds = 4.0f;
  static constexpr float kDriftDistance = 0.4f;
  static constexpr float kFrontViewHeight = 0.26f;
};

}  // namespace skyvane
