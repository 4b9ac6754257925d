// Shows the selected avatar in a menu scene: its model, downloaded once and created under `characterParent`
// while the object is enabled, animated by `animatorToSet`. When the player picks another avatar the model
// follows; until one has arrived (or when none can be had) `placeholder` stands in its place.
#pragma once

#include <memory>
#include <string>

#include "game/backend/DownloadContent.h"
#include "platform/core/Core.h"

namespace sky {
class AnimatorController;
}

namespace skyvane {

class DownloadSelectedNimbrel : public sky::Behaviour {
 public:
  sky::Ref<sky::Transform> characterParent;
  std::shared_ptr<sky::AnimatorController> animatorToSet;
  // The created model.
  sky::Ref<sky::GameObject> player;
  // Shown while there is no model (may be absent).
  sky::Ref<sky::GameObject> placeholder;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnAssetDownload(DownloadContent& content);
  void Fields(sky::FieldVisitor& v) override;

 private:
  void Request();
  void ShowPlaceholder(bool show);
  // The address of the model shown or on its way.
  std::string shownUrl_;
};

}  // namespace skyvane
