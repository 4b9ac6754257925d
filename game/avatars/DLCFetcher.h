// Dresses the racing avatar and, in single play, starts the run once it is dressed. Avatar records and their
// downloadable bundles are not part of this build yet, so the avatar is dressed in its built-in rig.
#pragma once

#include "game/avatars/Character.h"
#include "platform/core/Core.h"

namespace skyvane {

class DLCFetcher : public sky::Behaviour {
 public:
  sky::Ref<sky::GameObject> LocalCharacter;
  bool isMultiplayer = false;

  const Character& CurrentCharacter() const { return currentCharacter_; }

  void Start() override;
  void FetchDlc();
  // Puts obj and its active descendants on the layer "Player".
  static void SetLayerRecursively(sky::GameObject* obj);

  void Fields(sky::FieldVisitor& v) override {
    v("LocalCharacter", LocalCharacter);
    v("isMultiplayer", isMultiplayer);
  }

  static constexpr const char* kPelvisName = "Base HumanPelvis";
  static constexpr const char* kPlayerLayer = "Player";

 private:
  void DressBuiltInRig();
  Character currentCharacter_;
};

}  // namespace skyvane
