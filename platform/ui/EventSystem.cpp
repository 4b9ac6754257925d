/*
 * Turns the state of the input devices into interface events at the start of each frame. Pointers
 * go first: each is raycast against the canvases, and the object in front decides who gets press,
 * release, hover, drag and scroll events. Navigation input, summed over the keyboards and pads,
 * then acts on the selected object or moves the selection within the topmost panel. What must
 * outlast a frame is held in the pointer records, the selection and the move repeat timer.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/EngineLocal.h"
#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DefaultSelectable.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiSystem.h"

namespace sky {

namespace {

// Navigation mode None takes a control out altogether: it is neither a Tab stop nor a place where
// navigation can start.
bool Navigable(const Selectable* s) {
  return s && s->isActiveAndEnabled() && s->IsInteractable() && s->navigation.mode != Navigation::Mode::None;
}

// Where a control's canvas draws among the others: higher is on top; -1 outside any drawn canvas.
int DrawRank(Selectable* s) {
  Canvas* canvas = s->gameObject()->GetComponentInParent<Canvas>();
  if (!canvas) return -1;
  Canvas* owner = canvas->drawsOnItsOwn() ? canvas : canvas->rootCanvas();
  const auto& order = UiSystem::Get().drawOrder();
  auto it = std::find(order.begin(), order.end(), owner);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// World x and y serve as the screen position here. Without a RectTransform the object's own origin
// is used.
Vector2 ScreenCentre(const Selectable* s) {
  const RectTransform* r = RectTransform::Of(s->transform());
  const Vector2 c = r ? r->rect().center() : Vector2();
  const Vector3 w = s->transform()->TransformPoint({c.x, c.y, 0});
  return {w.x, w.y};
}

// The nearest shared ancestor, which can be one of the two objects itself: a child and its parent
// give the parent. Objects in separate trees give null.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* ta = a->transform(); ta; ta = ta->parent())
    for (Transform* tb = b->transform(); tb; tb = tb->parent())
      if (ta == tb) return ta->gameObject();
  return nullptr;
}
}  // namespace

GameObject* BaseEventData::selectedObject() const {
  EventSystem* es = EventSystem::current();
  return es ? es->currentSelectedGameObject() : nullptr;
}

namespace {
EngineLocal<std::vector<GraphicRaycaster*>> g_raycasters;
}  // namespace

std::vector<GraphicRaycaster*>& EventSystem::raycasters() { return g_raycasters.Get(); }

// Creates the system on first use when an engine is running, and returns null when none is, so
// callers must check.
EventSystem* EventSystem::current() {
  if (!Engine::HasCurrent()) return nullptr;
  Engine& e = Engine::Current();
  if (EventSystem* es = e.GetSystem<EventSystem>()) return es;
  // The pointers come from the input devices, so the input update must run every frame too.
  InputUpdateSystem::EnsureFor(InputSystem::Main());
  return &e.GetOrAddSystem<EventSystem>();
}

void EventSystem::OnEngineShutdown() {
  pointers_.clear();
  selected_.Reset();
}

void EventSystem::SetSelectedGameObject(GameObject* go) { SetSelectedGameObject(go, baseEvent_); }

// Both handlers run with selecting_ set, so a handler that tries to select something else is
// refused with an error instead of recursing. OnDeselect still sees the old object as the
// selection, and OnSelect already sees the new one. Selecting the current object again sends
// nothing.
void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData& data) {
  if (selecting_) {
    Log::Error(fmt::format("Attempting to select {} while already selecting an object.", go ? go->name() : "nothing"));
    return;
  }
  if (go == selected_.Get()) return;
  selecting_ = true;
  ExecuteEvents::Execute(selected_.Get(), data, &IDeselectHandler::OnDeselect);
  selected_.Reset(go);
  ExecuteEvents::Execute(go, data, &ISelectHandler::OnSelect);
  selecting_ = false;
}

void EventSystem::RaycastAll(Vector2 point, std::vector<RaycastResult>& results) {
  results.clear();
  const auto& order = UiSystem::Get().drawOrder();
  for (GraphicRaycaster* r : raycasters()) {
    Canvas* c = r->canvas();
    if (!c || !c->isActiveAndEnabled()) continue;
    // A nested canvas without its own sorting is ranked by its root, as it draws with it.
    Canvas* owner = c->drawsOnItsOwn() ? c : c->rootCanvas();
    auto it = std::find(order.begin(), order.end(), owner);
    int drawOrder = it == order.end() ? -1 : static_cast<int>(it - order.begin());
    r->Raycast(point, drawOrder, results);
  }
  // Front to back: the canvas drawn later comes first, and within a canvas the graphic drawn
  // later. A hit of draw order 2 and depth 0 precedes one of order 1 and depth 9.
  std::sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
    if (a.drawOrder != b.drawOrder) return a.drawOrder > b.drawOrder;
    return a.depth > b.depth;
  });
}

// A record is made the first time an id shows up and then stays until shutdown, which lets click
// counts carry over from one touch to the next in the same slot.
EventSystem::Pointer& EventSystem::PointerFor(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back(Pointer{id, PointerEventData()});
  Pointer& p = pointers_.back();
  p.data.pointerId = id;
  p.data.hovered.reserve(16);
  return p;
}

const PointerEventData* EventSystem::GetPointerData(int id) const {
  for (const Pointer& p : pointers_)
    if (p.id == id) return &p.data;
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int id) const {
  const PointerEventData* d = GetPointerData(id);
  return d && d->pointerEnter.Get() != nullptr;
}

// The previous object moves to lastPress. Clearing the press on release therefore leaves the
// released object there, where the next press looks for it when it counts clicks.
void EventSystem::SetPointerPress(PointerEventData& d, GameObject* go) {
  if (d.pointerPress.Get() == go) return;
  d.lastPress = d.pointerPress;
  d.pointerPress.Reset(go);
}

// Only clears the selection; choosing a new one is left to the handlers of the press. A press that
// leads to the object already selected keeps it, without a deselect.
void EventSystem::DeselectIfSelectionChanged(GameObject* over, BaseEventData& d) {
  GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
  if (handler != selected_.Get()) SetSelectedGameObject(nullptr, d);
}

// Moves the hover to newEnter. Exits go from the old object upwards and enters from the new one
// upwards, both stopping short of the nearest common parent: going from button A to button B on
// panel P exits A and enters B, and P hears nothing. A null newEnter exits everything.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& d, GameObject* newEnter) {
  // Also taken when the object entered before has been destroyed: the surviving parents in the
  // hovered list get their exit before a new chain is entered.
  if (!newEnter || !d.pointerEnter.Get()) {
    for (size_t i = 0; i < d.hovered.size(); ++i)
      ExecuteEvents::Execute(d.hovered[i].Get(), d, &IPointerExitHandler::OnPointerExit);
    d.hovered.clear();
    if (!newEnter) {
      d.pointerEnter.Reset();
      return;
    }
  }
  if (d.pointerEnter.Get() == newEnter) return;
  GameObject* commonRoot = FindCommonRoot(d.pointerEnter.Get(), newEnter);
  if (GameObject* old = d.pointerEnter.Get()) {
    for (Transform* t = old->transform(); t && t->gameObject() != commonRoot; t = t->parent()) {
      GameObject* go = t->gameObject();
      ExecuteEvents::Execute(go, d, &IPointerExitHandler::OnPointerExit);
      // Entries whose object has died are dropped along with this one.
      d.hovered.erase(std::remove_if(d.hovered.begin(), d.hovered.end(),
                                     [go](const Ref<GameObject>& h) { return h.Get() == go || !h.Get(); }),
                      d.hovered.end());
    }
  }
  d.pointerEnter.Reset(newEnter);
  for (Transform* t = newEnter->transform(); t && t->gameObject() != commonRoot; t = t->parent()) {
    GameObject* go = t->gameObject();
    ExecuteEvents::Execute(go, d, &IPointerEnterHandler::OnPointerEnter);
    d.hovered.push_back(Ref<GameObject>(go));
    // A handler may have destroyed the chain above.
    if (!IsAlive(newEnter)) break;
  }
}

void EventSystem::ProcessPress(PointerEventData& d, GameObject* over, bool touch) {
  d.eligibleForClick = true;
  d.delta = {};
  d.dragging = false;
  d.useDragThreshold = true;
  d.pressPosition = d.position;
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  // Comes before the pointer-down event, so that a selection made by its handler is not cleared
  // again.
  DeselectIfSelectionChanged(over, d);
  // A finger does not hover before it lands, so the enter events are sent here, ahead of the down
  // event.
  if (touch && d.pointerEnter.Get() != over) HandlePointerExitAndEnter(d, over);
  GameObject* newPressed = ExecuteEvents::ExecuteHierarchy(over, d, &IPointerDownHandler::OnPointerDown);
  // An object that handles clicks but not downs must be remembered as pressed too, or the release
  // would find no match and send no click.
  if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  double now = Time::unscaledTimeAsDouble();
  if (newPressed && newPressed == d.lastPress.Get()) {
    // Measured from the previous press, not from the first of the series: with a limit of 0.3 s,
    // presses at 0, 0.2 and 0.4 s count 1, 2 and 3.
    d.clickCount = now - d.clickTime < multiClickTime ? d.clickCount + 1 : 1;
  } else {
    d.clickCount = 1;
  }
  d.clickTime = now;
  SetPointerPress(d, newPressed);
  d.rawPointerPress.Reset(over);
  d.pointerDrag.Reset(ExecuteEvents::GetEventHandler<IDragHandler>(over));
  if (GameObject* drag = d.pointerDrag.Get())
    ExecuteEvents::Execute(drag, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

// Ends a press. The order matters: up, click and drop are sent while the press and drag fields
// still name their objects, and those fields are cleared only after their last use.
void EventSystem::ProcessRelease(PointerEventData& d, GameObject* over, bool touch) {
  ExecuteEvents::Execute(d.pointerPress.Get(), d, &IPointerUpHandler::OnPointerUp);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  // A click needs the release to lead to the same handler as the press, and a drag must not have
  // taken the press away in between.
  if (d.pointerPress.Get() && d.pointerPress.Get() == clickHandler && d.eligibleForClick)
    ExecuteEvents::Execute(d.pointerPress.Get(), d, &IPointerClickHandler::OnPointerClick);
  if (d.pointerDrag.Get() && d.dragging) ExecuteEvents::ExecuteHierarchy(over, d, &IDropHandler::OnDrop);
  d.eligibleForClick = false;
  SetPointerPress(d, nullptr);
  d.rawPointerPress.Reset();
  // Follows the drop, so the receiver has already acted when the dragged object hears that its
  // drag is over.
  if (d.pointerDrag.Get() && d.dragging) ExecuteEvents::Execute(d.pointerDrag.Get(), d, &IEndDragHandler::OnEndDrag);
  d.dragging = false;
  d.pointerDrag.Reset();
  if (touch) {
    // A finger that lifts has left whatever it was over.
    HandlePointerExitAndEnter(d, nullptr);
  } else if (over != d.pointerEnter.Get()) {
    // Leaving completely before entering again sends exit and enter to the common parents as well,
    // which a direct move would skip.
    HandlePointerExitAndEnter(d, nullptr);
    HandlePointerExitAndEnter(d, over);
  }
}

// Nothing is sent on a frame in which the pointer stands still, even in the middle of a drag.
void EventSystem::ProcessDrag(PointerEventData& d) {
  GameObject* drag = d.pointerDrag.Get();
  if (!d.IsPointerMoving() || !drag) return;
  if (!d.dragging) {
    float threshold = static_cast<float>(pixelDragThreshold);
    // Compares squares and so needs no root: with a threshold of 10, a move of 6 by 8 pixels gives
    // 100 >= 100 and starts the drag.
    if (!d.useDragThreshold || (d.pressPosition - d.position).sqrMagnitude() >= threshold * threshold) {
      ExecuteEvents::Execute(drag, d, &IBeginDragHandler::OnBeginDrag);
      d.dragging = true;
    }
  }
  if (d.dragging) {
    // When the drag belongs to another object than the press, the pressed one gets its up event
    // and loses the click. A button in a scrolling list is thus not clicked by the gesture that
    // scrolls the list.
    if (d.pointerPress.Get() != d.pointerDrag.Get()) {
      ExecuteEvents::Execute(d.pointerPress.Get(), d, &IPointerUpHandler::OnPointerUp);
      d.eligibleForClick = false;
      SetPointerPress(d, nullptr);
      d.rawPointerPress.Reset();
    }
    ExecuteEvents::Execute(d.pointerDrag.Get(), d, &IDragHandler::OnDrag);
  }
}

// Runs one pointer through a frame: movement, raycast, press, release, hover, drag, scroll. Press
// is handled before release, so a tap that begins and ends within one frame still makes a click.
void EventSystem::ProcessPointer(int pointerId, Vector2 position, bool pressed, bool released, Vector2 scroll,
                                 bool touch) {
  Pointer& p = PointerFor(pointerId);
  PointerEventData& d = p.data;
  // The same event data is reused every frame, so the used mark of the last one has to go.
  d.Reset();
  // On first sight there is no earlier position, and a difference from the default one would look
  // like a jump.
  d.delta = p.seen ? position - d.position : Vector2();
  d.position = position;
  d.scrollDelta = scroll;
  d.button = PointerButton::Left;
  p.seen = true;

  RaycastAll(position, hits_);
  d.pointerCurrentRaycast.Clear();
  // Hits are sorted front to back, so the first one whose object is still alive is what the
  // pointer is over.
  for (const RaycastResult& r : hits_) {
    if (r.isValid()) {
      d.pointerCurrentRaycast = r;
      break;
    }
  }
  GameObject* over = d.pointerCurrentRaycast.gameObject.Get();

  if (pressed) {
    ProcessPress(d, over, touch);
    p.down = true;
  }
  if (released) {
    ProcessRelease(d, over, touch);
    p.down = false;
  }
  // Touches only hover while they are down; the mouse always does.
  if (!touch || (p.down && !released)) HandlePointerExitAndEnter(d, over);
  if (!touch || !released) ProcessDrag(d);
  if (d.IsScrolling()) {
    GameObject* handler = ExecuteEvents::GetEventHandler<IScrollHandler>(over);
    ExecuteEvents::ExecuteHierarchy(handler, d, &IScrollHandler::OnScroll);
  }
}

// Gathers the navigable controls of the topmost canvas that has any, in one pass: a higher rank
// starts the list afresh, so ranks 0, 2, 1, 2 leave the two controls of rank 2. Controls outside
// the drawn canvases are left out.
void EventSystem::CollectTopControls() {
  topControls_.clear();
  int top = -1;
  for (Selectable* s : Selectable::allSelectables()) {
    if (!Navigable(s)) continue;
    const int rank = DrawRank(s);
    if (rank < 0) continue;
    if (rank > top) {
      top = rank;
      topControls_.clear();
    }
    if (rank == top) topControls_.push_back(s);
  }
  std::sort(topControls_.begin(), topControls_.end(), [](const Selectable* a, const Selectable* b) {
    const Vector2 pa = ScreenCentre(a), pb = ScreenCentre(b);
    // Rows a few pixels apart still read as one row.
    if (std::fabs(pa.y - pb.y) > 4.0f) return pa.y > pb.y;
    return pa.x < pb.x;
  });
}

// Picks where navigation acts, in this order: the current selection, firstSelectedGameObject, the
// earliest enabled default marker, the first collected control. Each counts only if it is on the
// topmost panel. It also refills topControls_, which StepThroughTopControls reads, so it has to
// run first.
Selectable* EventSystem::NavigationTarget() {
  CollectTopControls();
  if (topControls_.empty()) return nullptr;
  GameObject* sel = selected_.Get();
  Selectable* current = sel ? sel->GetComponent<Selectable>() : nullptr;
  if (current && std::find(topControls_.begin(), topControls_.end(), current) != topControls_.end()) return current;
  if (GameObject* first = firstSelectedGameObject.Get()) {
    Selectable* s = first->GetComponent<Selectable>();
    if (s && std::find(topControls_.begin(), topControls_.end(), s) != topControls_.end()) return s;
  }
  for (DefaultSelectable* marker : DefaultSelectable::all()) {
    Selectable* s = marker->GetComponent<Selectable>();
    if (s && std::find(topControls_.begin(), topControls_.end(), s) != topControls_.end()) return s;
  }
  return topControls_.front();
}

Selectable* EventSystem::StepThroughTopControls(Selectable* from, int step) {
  if (topControls_.empty()) return nullptr;
  auto it = std::find(topControls_.begin(), topControls_.end(), from);
  if (it == topControls_.end()) return topControls_.front();
  const int n = static_cast<int>(topControls_.size());
  const int i = static_cast<int>(it - topControls_.begin());
  // Wraps round at both ends. The remainder of a negative number is negative in C++, hence the
  // added n: with 3 controls, a step of -1 from index 0 gives (-1 + 3) % 3 = 2.
  return topControls_[static_cast<size_t>(((i + step) % n + n) % n)];
}

void EventSystem::ProcessNavigation(Vector2 move, bool submit, bool cancel, int tab) {
  GameObject* sel = selected_.Get();
  if (sel && !sel->activeInHierarchy()) sel = nullptr;
  // Sent on every frame with an active selection, even when navigation events are switched off.
  if (sel) ExecuteEvents::Execute(sel, baseEvent_, &IUpdateSelectedHandler::OnUpdateSelected);
  if (!sendNavigationEvents) return;

  MoveDirection dir = MoveDirection::None;
  if (move.sqrMagnitude() >= moveDeadzone * moveDeadzone) {
    // The larger axis decides, and an exact diagonal counts as vertical.
    if (std::fabs(move.x) > std::fabs(move.y)) dir = move.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    else dir = move.y > 0 ? MoveDirection::Up : MoveDirection::Down;
  }
  double now = Time::unscaledTimeAsDouble();
  bool fire = false;
  if (dir == MoveDirection::None) {
    // Letting go resets the repeat, so the next push fires at once.
    lastMoveDir_ = MoveDirection::None;
    consecutiveMoves_ = 0;
  } else {
    // A hair of slack: frame times summed in floating point land just short of the repeat time.
    fire = dir != lastMoveDir_ || now + 1e-6 >= nextMoveTime_;
    if (fire) {
      consecutiveMoves_ = dir == lastMoveDir_ ? consecutiveMoves_ + 1 : 1;
      // The first repeat waits longer than the later ones: with a delay of 0.5 s and a rate of 0.1
      // s, a held direction fires at 0, 0.5, 0.6 and 0.7 s. A change of direction starts over.
      nextMoveTime_ = now + (consecutiveMoves_ == 1 ? moveRepeatDelay : moveRepeatRate);
      lastMoveDir_ = dir;
    }
  }
  if (!fire && !submit && !cancel && tab == 0) return;

  // An object that handles navigation itself (not a control) keeps it; otherwise the keys act on the
  // topmost panel, starting from its default when the selection is elsewhere.
  const bool custom = sel && !sel->GetComponent<Selectable>();
  // Set when the selection was moved to a control here. A move or Tab is then used up by showing
  // where navigation starts, while a submit still goes through to the picked control.
  bool picked = false;
  if (!custom) {
    Selectable* target = NavigationTarget();
    GameObject* go = target ? target->gameObject() : nullptr;
    // The second half covers a selection that has become inactive with no control to replace it:
    // sel and go are both null, yet the old object must still be let go.
    if (go != sel || (!go && selected_.Get())) {
      SetSelectedGameObject(go);
      sel = go;
      picked = go != nullptr;
    }
  }
  if (fire && sel && !picked) {
    AxisEventData axis;
    axis.moveVector = move;
    axis.moveDir = dir;
    ExecuteEvents::Execute(sel, axis, &IMoveHandler::OnMove);
  }
  if (tab != 0 && !custom && !picked) {
    if (Selectable* next = StepThroughTopControls(sel ? sel->GetComponent<Selectable>() : nullptr, tab))
      SetSelectedGameObject(next->gameObject());
  }
  // Read again because a move handler or Tab may have changed the selection, and submit and cancel
  // act on the new one.
  sel = selected_.Get();
  if (sel && !sel->activeInHierarchy()) sel = nullptr;
  if (submit && sel) {
    baseEvent_.Reset();
    ExecuteEvents::Execute(sel, baseEvent_, &ISubmitHandler::OnSubmit);
  }
  if (cancel && sel) {
    baseEvent_.Reset();
    ExecuteEvents::Execute(sel, baseEvent_, &ICancelHandler::OnCancel);
  }
}

// The mouse is pointer -1 and each touch uses its slot number, so their records never mix. Keys
// and pads of all real devices are then summed into one navigation step.
void EventSystem::ReadDevices() {
  InputSystem& input = InputSystem::Main();
  if (auto* mouse = input.GetDevice<Mouse>()) {
    Vector2 pos = mouse->position().ReadValue<Vector2>();
    bool pressed = mouse->leftButton().wasPressedThisFrame();
    bool released = mouse->leftButton().wasReleasedThisFrame();
    Vector2 scroll = mouse->scroll().ReadValue<Vector2>();
    ProcessPointer(-1, pos, pressed, released, scroll, false);
  }
  if (auto* screen = input.GetDevice<Touchscreen>()) {
    for (int slot = 0; slot < Touchscreen::kMaxTouches; ++slot) {
      const Touchscreen::Touch& t = screen->touch(slot);
      bool pressed = t.press->wasPressedThisFrame();
      bool released = t.press->wasReleasedThisFrame();
      bool down = t.press->isPressed();
      Pointer* known = nullptr;
      for (Pointer& p : pointers_)
        if (p.id == slot) known = &p;
      // Idle contact slots that never touched cost nothing.
      if (!pressed && !released && !down && (!known || !known->down)) continue;
      ProcessPointer(slot, t.position->ReadValue<Vector2>(), pressed, released, Vector2(), true);
    }
  }

  Vector2 move;
  bool submit = false, cancel = false;
  int tab = 0;
  for (InputDevice* d : input.devices()) {
    if (input.IsVirtualDevice(*d)) continue;
    if (auto* k = dynamic_cast<Keyboard*>(d)) {
      auto held = [k](Key key) { return k->key(key).isPressed() ? 1.0f : 0.0f; };
      // Opposite keys cancel out. The sum is not clamped: D and the right arrow together give 2,
      // which leaves the direction as it is but reaches handlers in moveVector.
      move.x += held(Key::RightArrow) + held(Key::D) - held(Key::LeftArrow) - held(Key::A);
      move.y += held(Key::UpArrow) + held(Key::W) - held(Key::DownArrow) - held(Key::S);
      submit = submit || k->key(Key::Enter).wasPressedThisFrame() || k->key(Key::NumpadEnter).wasPressedThisFrame() ||
               k->key(Key::Space).wasPressedThisFrame();
      cancel = cancel || k->key(Key::Escape).wasPressedThisFrame();
      if (k->key(Key::Tab).wasPressedThisFrame()) {
        const bool back = k->key(Key::LeftShift).isPressed() || k->key(Key::RightShift).isPressed();
        tab = back ? -1 : 1;
      }
    } else if (auto* g = dynamic_cast<Gamepad*>(d)) {
      move = move + g->dpad().ReadValue<Vector2>() + g->leftStick().ReadValue<Vector2>();
      submit = submit || g->buttonSouth().wasPressedThisFrame();
      cancel = cancel || g->buttonEast().wasPressedThisFrame();
    }
  }
  ProcessNavigation(move, submit, cancel, tab);
}

void EventSystem::OnFrameStart() {
  UiSystem::Get().PrepareForEvents();
  // A panel with a default control came up: its default is selected where the selection is not already on
  // the topmost panel.
  if (DefaultSelectable::TakeNewlyEnabled() && sendNavigationEvents) {
    // A selection already on the topmost panel is what NavigationTarget returns, so it is left
    // alone.
    if (Selectable* target = NavigationTarget(); target && target->gameObject() != selected_.Get())
      SetSelectedGameObject(target->gameObject());
  }
  // Devices are read after the default is selected, so a submit in the same frame already reaches
  // the new panel.
  if (readInputDevices) ReadDevices();
}

}  // namespace sky
