#include "game/frontend/FocusFrame.h"

#include <cmath>

#include "game/frontend/PromptDevice.h"
#include "platform/core/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace skyvane {
namespace {

// The canvas a control is drawn with: its own when it draws on its own, otherwise its root's.
sky::Canvas* PanelOf(sky::Selectable& s) {
  sky::Canvas* canvas = s.gameObject()->GetComponentInParent<sky::Canvas>();
  if (!canvas) return nullptr;
  return canvas->drawsOnItsOwn() ? canvas : canvas->rootCanvas();
}

bool Near(sky::Vector2 a, sky::Vector2 b) { return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f; }

}  // namespace

void FocusFrame::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("padding", padding);
  v("color", color);
  v("sprite", sprite);
}

void FocusFrame::Awake() {
  outline_ = sky::Resources::Load<sky::Sprite>(sprite);
  // Without its outline the frame would be a solid block over the button: better none.
  if (!outline_) sky::Log::Warning("Focus frame: no sprite '" + sprite + "'; the selected control shows by its tint only");
  MakeFrame();
}

void FocusFrame::MakeFrame() {
  if (!outline_) return;
  sky::GameObject* frame =
      sky::GameObject::CreateWithTransform("Focus Frame", sky::ComponentTypeOf<sky::RectTransform>(), transform());
  frame->set_layer(gameObject()->layer());
  sky::Image* image = frame->AddComponent<sky::Image>();
  image->set_sprite(outline_);
  image->type = sky::Image::Type::Sliced;
  image->set_color(color);
  // Only a picture: presses go to the control under it.
  image->raycastTarget = false;
  frame->SetActive(false);
  frame_ = frame;
  framed_ = nullptr;
}

sky::RectTransform* FocusFrame::frameRect() const {
  sky::GameObject* frame = frame_.Get();
  return frame ? sky::RectTransform::Of(frame->transform()) : nullptr;
}

sky::Selectable* FocusFrame::Target() const {
  sky::EventSystem* events = sky::EventSystem::current();
  sky::GameObject* selected = events ? events->currentSelectedGameObject() : nullptr;
  if (!selected || !selected->activeInHierarchy()) return nullptr;
  auto* control = selected->GetComponent<sky::Selectable>();
  if (!control || !control->isActiveAndEnabled() || !control->IsInteractable()) return nullptr;
  const PromptDevice device = CurrentPromptDevice();
  if (device != PromptDevice::Keyboard && device != PromptDevice::Gamepad) return nullptr;
  return control;
}

void FocusFrame::LateUpdate() {
  sky::Selectable* target = Target();
  // The canvas the frame last sat on may have gone (a panel closed for good), taking the frame with it.
  if (target && !frame_) MakeFrame();
  if (!target || !frame_) {
    Hide();
    return;
  }
  FitAround(*target);
}

void FocusFrame::FitAround(sky::Selectable& target) {
  sky::GameObject* frame = frame_.Get();
  sky::Canvas* panel = PanelOf(target);
  auto* targetRect = sky::RectTransform::Of(target.transform());
  if (!panel || !targetRect) {
    Hide();
    return;
  }
  sky::RectTransform* rect = frameRect();
  if (framed_.Get() != &target || frame->transform()->parent() != panel->transform()) {
    // Last on the control's canvas: above the control and its neighbours, under any canvas drawn over it.
    frame->transform()->SetParent(panel->transform(), false);
    frame->transform()->SetAsLastSibling();
    rect->set_anchorMin({0.5f, 0.5f});
    rect->set_anchorMax({0.5f, 0.5f});
    rect->set_pivot({0.5f, 0.5f});
    framed_ = &target;
  }
  // The control's corners in the canvas's own units; written only when they move, so an idle menu stays idle.
  sky::Vector3 corners[4];
  targetRect->GetWorldCorners(corners);
  const sky::Transform* canvas = panel->transform();
  const sky::Vector3 low = canvas->InverseTransformPoint(corners[0]);
  const sky::Vector3 high = canvas->InverseTransformPoint(corners[2]);
  const sky::Rect canvasRect = sky::RectTransform::Of(panel->transform())->rect();
  const sky::Vector2 centre{(low.x + high.x) * 0.5f - canvasRect.center().x, (low.y + high.y) * 0.5f - canvasRect.center().y};
  const sky::Vector2 size{std::fabs(high.x - low.x) + 2.0f * padding, std::fabs(high.y - low.y) + 2.0f * padding};
  if (!Near(rect->anchoredPosition(), centre)) rect->set_anchoredPosition(centre);
  if (!Near(rect->sizeDelta(), size)) rect->set_sizeDelta(size);
  if (!frame->activeSelf()) frame->SetActive(true);
}

void FocusFrame::Hide() {
  framed_ = nullptr;
  if (sky::GameObject* frame = frame_.Get(); frame && frame->activeSelf()) frame->SetActive(false);
}

void FocusFrame::OnDisable() { Hide(); }

void FocusFrame::OnDestroy() {
  // The frame may sit on another object's canvas; it goes with the component that drew it.
  if (sky::GameObject* frame = frame_.Get()) sky::Destroy(frame);
}

}  // namespace skyvane
