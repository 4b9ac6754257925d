// Tells a player at the start line how to take off: its prompt shows while the avatar waits for the first
// push of a normal run (not in the tutorial, which has its own cards), and goes the moment the run starts.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class PlayerMovement;

class StartPrompt : public sky::Behaviour {
 public:
  sky::Ref<sky::GameObject> prompt;
  sky::Ref<PlayerMovement> player;
  // While this is active the tutorial's cards do the telling.
  sky::Ref<sky::GameObject> tutorial;

  // Whether the prompt should show now.
  bool Wanted() const;

  void Update() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
