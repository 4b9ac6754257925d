/*
 * Turns pointer, selection and navigation events into one visual state for a control, and finds
 * the neighbour that a directional move goes to. The pointer and selection handlers set flags and
 * then call EvaluateAndTransition, which derives the state from those flags and the canvas groups
 * and hands a changed one to DoStateTransition for drawing. RefreshStates repeats this for the
 * shared list of enabled controls, so changes that come without an event are shown too. OnEnable
 * and OnDisable maintain that list, which also supplies the candidates for FindSelectable.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/EngineLocal.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace sky {

namespace {
// Holds plain pointers, so a control has to leave the list in OnDisable before it is destroyed.
EngineLocal<std::vector<Selectable*>> g_enabled;
std::vector<Selectable*>& Enabled() { return g_enabled.Get(); }

// Where a ray from the rectangle's centre in `dir` (local) leaves it.
Vector2 PointOnRectEdge(const RectTransform* rect, Vector2 dir) {
  if (!rect) return {};
  // Dividing by the larger component makes it 1 or -1, so the point lands on a side: in a 100 by
  // 40 rectangle (0.6, 0.8) becomes (0.75, 1), which is 37.5 right of the centre and 20 above it.
  // A zero direction yields the centre itself.
  float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
  if (m > 0) dir = dir / m;
  Rect r = rect->rect();
  return {r.center().x + r.width * dir.x * 0.5f, r.center().y + r.height * dir.y * 0.5f};
}

// The canvas a control is drawn with: its own when it draws on its own, otherwise its root's.
const Canvas* PanelOf(Selectable* s) {
  // Null without a canvas above; FindSelectable then treats two such controls as sharing a panel.
  Canvas* canvas = s->gameObject()->GetComponentInParent<Canvas>();
  if (!canvas) return nullptr;
  return canvas->drawsOnItsOwn() ? canvas : canvas->rootCanvas();
}
}  // namespace

void ColorBlock::Fields(FieldVisitor& v) {
  v("normalColor", normalColor);
  v("highlightedColor", highlightedColor);
  v("pressedColor", pressedColor);
  v("selectedColor", selectedColor);
  v("disabledColor", disabledColor);
  v("colorMultiplier", colorMultiplier);
  v("fadeDuration", fadeDuration);
}

void SpriteState::Fields(FieldVisitor& v) {
  v("highlightedSprite", highlightedSprite);
  v("pressedSprite", pressedSprite);
  v("selectedSprite", selectedSprite);
  v("disabledSprite", disabledSprite);
}

void Navigation::Fields(FieldVisitor& v) {
  v("mode", mode);
  v("selectOnUp", selectOnUp);
  v("selectOnDown", selectOnDown);
  v("selectOnLeft", selectOnLeft);
  v("selectOnRight", selectOnRight);
}

const std::vector<Selectable*>& Selectable::allSelectables() { return Enabled(); }

void Selectable::set_interactable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // A control switched off while selected gives up the selection, so navigation does not start from it.
  if (!value) {
    EventSystem* es = EventSystem::current();
    // No second selection change is started while one is under way. The disabled look does not
    // depend on this, because the state tests interactability first.
    if (es && es->currentSelectedGameObject() == gameObject() && !es->alreadySelecting())
      es->SetSelectedGameObject(nullptr);
  }
  EvaluateAndTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(gameObject()); }

// Null both for an empty target and for a graphic of another type, since the cast passes null
// through.
Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic.Get()); }

// The order of the tests is the priority. A clicked control is usually pressed, selected and
// hovered at once and shows Pressed; after the release it shows Selected, not Highlighted, even
// with the pointer still over it.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_ || briefPress_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (!isActiveAndEnabled()) return;
  switch (transition) {
    case Transition::ColorTint: {
      Graphic* g = targetGraphic.Get();
      if (!g) return;
      Color c;
      switch (state) {
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
        default: c = colors.normalColor; break;
      }
      g->CrossFadeColor(c * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration, true, true);
      break;
    }
    case Transition::SpriteSwap: {
      Image* img = image();
      if (!img) return;
      // Normal has no entry in SpriteState, so s stays empty for it and the call below removes the
      // override.
      SpritePtr s;
      switch (state) {
        case SelectionState::Highlighted: s = spriteState.highlightedSprite; break;
        case SelectionState::Pressed: s = spriteState.pressedSprite; break;
        case SelectionState::Selected: s = spriteState.selectedSprite; break;
        case SelectionState::Disabled: s = spriteState.disabledSprite; break;
        default: break;
      }
      img->set_overrideSprite(std::move(s));
      break;
    }
    default:
      break;
  }
}

// Does nothing if the state is the one already shown, so it can be called every frame without
// restarting a fade. An instant call, or a cleared shownValid_, draws regardless.
void Selectable::EvaluateAndTransition(bool instant) {
  if (!isActiveAndEnabled()) return;
  SelectionState s = currentSelectionState();
  if (shownValid_ && s == shown_ && !instant) return;
  shown_ = s;
  shownValid_ = true;
  DoStateTransition(s, instant);
}

// Lasts for the fade duration, so the pressed tint has time to arrive. Nothing here ends it:
// RefreshStates drops the flag on its first run at or after the deadline. Unscaled time lets it
// expire in a paused game.
void Selectable::ShowPressedBriefly() {
  briefPress_ = true;
  briefPressUntil_ = Time::unscaledTimeAsDouble() + colors.fadeDuration;
  EvaluateAndTransition();
}

void Selectable::RefreshStates() {
  if (!Engine::HasCurrent()) return;
  double now = Time::unscaledTimeAsDouble();
  auto& list = Enabled();
  for (size_t i = 0; i < list.size(); ++i) {
    Selectable* s = list[i];
    if (s->briefPress_ && now >= s->briefPressUntil_) s->briefPress_ = false;
    s->EvaluateAndTransition();
  }
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  if (!es || es->alreadySelecting()) return;
  es->SetSelectedGameObject(gameObject());
}

// Scores each candidate by dot / distance squared, which is the cosine of the angle divided by the
// distance, so both nearness and alignment count. Going right, a centre at (100, 0) scores 100 /
// 10000 = 0.01 and one at (100, 100) scores 100 / 20000 = 0.005, while (50, 50) also reaches 0.01.
// On a tie the control earlier in the list wins.
Selectable* Selectable::FindSelectable(Vector2 dir) {
  dir = dir.normalized();
  if (dir.sqrMagnitude() == 0) return nullptr;
  const RectTransform* self = RectTransform::Of(transform());
  // The rectangle is in local space, so the rotation is undone to find the edge point, which is
  // then transformed back for comparison with the other controls.
  Vector3 localDir = Quaternion::Inverse(transform()->rotation()) * Vector3(dir.x, dir.y, 0);
  Vector2 edge = PointOnRectEdge(self, {localDir.x, localDir.y});
  Vector3 pos = transform()->TransformPoint({edge.x, edge.y, 0});
  float maxScore = -Mathf::Infinity;
  Selectable* best = nullptr;
  // Navigation stays on its own panel: a control of a canvas underneath (the heads-up display under a pause
  // menu) is not a neighbour.
  const Canvas* panel = PanelOf(this);
  for (Selectable* s : Enabled()) {
    if (s == this || !s->IsInteractable() || s->navigation.mode == Navigation::Mode::None) continue;
    if (PanelOf(s) != panel) continue;
    const RectTransform* r = RectTransform::Of(s->transform());
    Vector2 c = r ? r->rect().center() : Vector2();
    Vector3 to = s->transform()->TransformPoint({c.x, c.y, 0}) - pos;
    Vector2 to2{to.x, to.y};
    float dot = Vector2::Dot(dir, to2);
    // Drops whatever lies behind or level with the edge point, and keeps the division below from
    // having a zero divisor.
    if (dot <= 0 || to2.sqrMagnitude() <= 0) continue;
    float score = dot / to2.sqrMagnitude();
    if (score > maxScore) {
      maxScore = score;
      best = s;
    }
  }
  return best;
}

Selectable* Selectable::FindSelectableOnLeft() {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnLeft.Get();
  // Modes are tested as bits: Automatic (3) contains both Horizontal (1) and Vertical (2).
  // Explicit (4) contains neither and has to be handled before this test.
  if (static_cast<int>(navigation.mode) & static_cast<int>(Navigation::Mode::Horizontal)) {
    // Left is the control's own left: for one turned a quarter counterclockwise it points down.
    Vector3 d = transform()->rotation() * Vector3::left();
    return FindSelectable({d.x, d.y});
  }
  return nullptr;
}

Selectable* Selectable::FindSelectableOnRight() {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnRight.Get();
  if (static_cast<int>(navigation.mode) & static_cast<int>(Navigation::Mode::Horizontal)) {
    Vector3 d = transform()->rotation() * Vector3::right();
    return FindSelectable({d.x, d.y});
  }
  return nullptr;
}

Selectable* Selectable::FindSelectableOnUp() {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnUp.Get();
  if (static_cast<int>(navigation.mode) & static_cast<int>(Navigation::Mode::Vertical)) {
    Vector3 d = transform()->rotation() * Vector3::up();
    return FindSelectable({d.x, d.y});
  }
  return nullptr;
}

Selectable* Selectable::FindSelectableOnDown() {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnDown.Get();
  if (static_cast<int>(navigation.mode) & static_cast<int>(Navigation::Mode::Vertical)) {
    Vector3 d = transform()->rotation() * Vector3::down();
    return FindSelectable({d.x, d.y});
  }
  return nullptr;
}

void Selectable::OnMove(AxisEventData& e) {
  Selectable* next = nullptr;
  switch (e.moveDir) {
    case MoveDirection::Left: next = FindSelectableOnLeft(); break;
    case MoveDirection::Right: next = FindSelectableOnRight(); break;
    case MoveDirection::Up: next = FindSelectableOnUp(); break;
    case MoveDirection::Down: next = FindSelectableOnDown(); break;
    default: break;
  }
  // Explicit targets come back unfiltered and may be inactive, so this is checked here. Without a
  // usable target the event stays unused.
  if (next && next->isActiveAndEnabled()) {
    e.Use();
    next->Select();
  }
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  EventSystem* es = EventSystem::current();
  if (IsInteractable() && navigation.mode != Navigation::Mode::None && es && !es->alreadySelecting())
    es->SetSelectedGameObject(gameObject(), e);
  // Recorded even if the control is not interactable, where Disabled outranks it. Should the
  // control become interactable while the button is held, it shows as pressed.
  pointerDown_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  pointerDown_ = false;
  EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
  hasSelection_ = true;
  EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
  hasSelection_ = false;
  EvaluateAndTransition();
}

void Selectable::Awake() {
  // A target that was assigned beforehand is kept; otherwise the graphic on the same object is
  // used.
  if (!targetGraphic.Get()) targetGraphic.Reset(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
  auto& list = Enabled();
  // The search keeps a control from being listed twice.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  EventSystem* es = EventSystem::current();
  // Selection may have changed while the control was off and received no events, so it is read
  // again from the event system.
  hasSelection_ = es && es->currentSelectedGameObject() == gameObject();
  pointerDown_ = false;
  briefPress_ = false;
  // Forgets the last drawn state, and the instant call then draws the current one without a fade.
  shownValid_ = false;
  EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Come back in the normal state: the pointer may be long gone by then.
  pointerInside_ = false;
  pointerDown_ = false;
  hasSelection_ = false;
  briefPress_ = false;
  // Resets the graphic directly, because DoStateTransition returns early for a control that is not
  // active and enabled.
  if (Graphic* g = targetGraphic.Get(); g && transition == Transition::ColorTint)
    g->CrossFadeColor(colors.normalColor * colors.colorMultiplier, 0, true, true);
  if (Image* img = image(); img && transition == Transition::SpriteSwap) img->set_overrideSprite(nullptr);
  shownValid_ = false;
}

// Pointer and selection flags are not visited, being runtime state. A visitor that writes
// interactable_ bypasses set_interactable; the next RefreshStates shows the change.
void Selectable::Fields(FieldVisitor& v) {
  v("interactable", interactable_);
  v("transition", transition);
  v("colors", colors);
  v("spriteState", spriteState);
  v("targetGraphic", targetGraphic);
  v("navigation", navigation);
}

}  // namespace sky
