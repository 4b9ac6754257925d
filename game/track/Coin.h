// Marks an object as a coin; the player's contacts find coins by their tag. A collected coin is flown off,
// shrunk and switched off; when the pool hands its group out again, the coins come back as they were made.
#pragma once

#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

class Coin : public sky::Behaviour {
 public:
  void Awake() override;
  // Puts the coin back as it was made: active, colliders on, at its own local place and size.
  void Restore();
  // Restores every coin on `root` and below it, active or not.
  static void RestoreCoinsIn(sky::GameObject* root);

 private:
  sky::Vector3 restPosition_;
  sky::Vector3 restScale_{1, 1, 1};
  bool rested_ = false;
};

}  // namespace skyvane
