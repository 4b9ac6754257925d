// A bright frame around the control that keyboard or gamepad navigation has selected, so a player steering the
// menus without a pointer sees at once which button Enter, Space or A will press: the selected tint alone is a
// shade brighter than the rest and reads as nothing at a glance. The frame is drawn on the selected control's
// own canvas, above the control, so whatever covers that canvas (a dialog, the consent screen) covers the frame
// too; it hides while the mouse or a finger is in use, where the pointer itself shows what will be pressed.
#pragma once

#include <string>

#include "platform/core/Core.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"

namespace sky {
class RectTransform;
}  // namespace sky

namespace skyvane {

class FocusFrame : public sky::Behaviour {
 public:
  // How far the frame stands out from the control's edges, in the canvas's units.
  float padding = 10.0f;
  sky::Color color{1.0f, 0.82f, 0.25f, 1.0f};
  // The sliced outline the frame is drawn with.
  std::string sprite = "ui/focus_outline";

  // The control the frame shows around now; null while it is hidden.
  sky::Selectable* framed() const { return framed_.Get(); }
  sky::RectTransform* frameRect() const;

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  FocusFrame() = default;
  friend struct sky::ComponentAccess;

 private:
  sky::Selectable* Target() const;
  void Hide();
  void FitAround(sky::Selectable& target);
  void MakeFrame();

  sky::SpritePtr outline_;
  sky::Ref<sky::GameObject> frame_;
  sky::Ref<sky::Image> image_;
  sky::Ref<sky::Selectable> framed_;
};

}  // namespace skyvane
