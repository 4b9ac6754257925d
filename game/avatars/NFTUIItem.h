// One row of the avatar selection panel: the avatar's name (and picture), the highlight shown while the row
// is selected, and the avatar's model, downloaded once and shown on the panel's turntable while the row is
// selected. A row whose bundle cannot be had has no model; it still reports its download as finished, so
// whoever counts the rows' downloads goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/backend/DownloadContent.h"
#include "game/backend/InventoryRecords.h"
#include "platform/core/Core.h"

namespace sky {
class AnimatorController;
class ContentBundle;
class RawImage;
class Text;
}  // namespace sky

namespace skyvane {

class NFTUIItem : public sky::Behaviour {
 public:
  sky::Ref<sky::Text> name;
  // The avatar's picture on the row (may be absent).
  sky::Ref<sky::RawImage> picture;
  NFTItem refmodel;
  KestrixInventoryResponse refmodelKestrix;
  // The shader the avatar's materials are drawn with; empty keeps theirs.
  std::string Avtr_shader;
  // What the model plays on the turntable (may be absent: it stands still).
  std::shared_ptr<sky::AnimatorController> animatorToSet;
  sky::Ref<sky::GameObject> activeStateObj;
  sky::Ref<sky::GameObject> avatar_model;
  int32_t index = -1;
  std::shared_ptr<sky::ContentBundle> bundle;
  // Called once the model's download has ended, whether it brought a model or not.
  std::function<void()> OnAvatarDownloadComplete;
  bool isSelected = false;

  void SetModel(const KestrixInventoryResponse& item, int32_t ind);
  void SetModel(const NFTItem& item, int32_t ind);
  // Downloads the row's model; it is placed under `characterRootObject` (the turntable).
  void GetDownloadedModel(sky::GameObject* characterRootObject, std::function<void()> OnComplete);
  void OnAssetDownload(DownloadContent& content);
  void SetItemState(bool val);
  // Shows or hides the model; false when there is none (yet).
  bool Set3DModelState(bool val);

  // True once the download has ended without a model.
  bool downloadFailed() const { return downloadFailed_; }

  void Fields(sky::FieldVisitor& v) override;

 private:
  void DownloadEnded();
  bool downloadFailed_ = false;
  bool downloadEnded_ = false;
};

}  // namespace skyvane
