/*
 * Tracks several fingers in fixed slots inside the device's flat array of floats. A touch event
 * finds its slot by touch id, updates it, and is copied to the primary slot when it belongs to the
 * primary finger. The pointer controls mirror that primary slot, so pointer bindings follow one
 * finger. BeginUpdate later clears the phase of contacts that have lifted.
 */
#include "platform/input/Touchscreen.h"

#include <algorithm>

#include "platform/input/InputSystem.h"

namespace sky {

Touchscreen::Touchscreen() : Pointer(kLayout) {
  BuildSlot(primary_, "primaryTouch");
  for (int i = 0; i < kMaxTouches; ++i) BuildSlot(slots_[i], "touch" + std::to_string(i));
  // The mirrors below refer to controls of the primary slot, so it has to be built before them.
  const Touch& p = primary_.controls;
  position_ = &AddMirror("position", *p.position);
  SetUsages(*position_, {"Point"});
  delta_ = &AddMirror("delta", *p.delta);
  press_ = &AddMirror("press", *p.press);
  AddMirror("pressure", *p.pressure);
  AddMirror("radius", *p.radius);
}

// The slot's state runs from press to tapCount, and `first` and `size` describe that stretch so
// ApplyTouch can clear or copy it in one go. A new control must be added between those two to be
// covered. The last + 1 is there because tapCount takes one float.
void Touchscreen::BuildSlot(Slot& slot, std::string_view name) {
  Touch& t = slot.controls;
  t.control = &AddTouch(name);
  t.press = &AddButton("press", t.control);
  slot.first = OffsetOf(*t.press);
  t.touchId = &AddInteger("touchId", t.control);
  t.position = &AddVector2("position", t.control);
  t.delta = &AddVector2("delta", t.control, true);
  t.pressure = &AddAxis("pressure", t.control);
  t.radius = &AddVector2("radius", t.control);
  t.phase = &AddInteger("phase", t.control);
  t.startPosition = &AddVector2("startPosition", t.control);
  t.startTime = &AddAxis("startTime", t.control);
  t.tap = &AddButton("tap", t.control);
  MarkPulse(*t.tap);
  t.tapCount = &AddInteger("tapCount", t.control);
  slot.size = OffsetOf(*t.tapCount) + 1 - slot.first;
  BindTouch(*t.control, *t.position, *t.press);
}

int Touchscreen::activeTouchCount() const {
  return static_cast<int>(
      std::count_if(std::begin(slots_), std::end(slots_), [](const Slot& s) { return s.inProgress; }));
}

void Touchscreen::Set(const InputControl& control, float value) { state()[OffsetOf(control)] = value; }
// A Vector2 takes two neighbouring floats, x and then y.
void Touchscreen::Set(const InputControl& control, Vector2 value) {
  state()[OffsetOf(control)] = value.x;
  state()[OffsetOf(control) + 1] = value.y;
}
float Touchscreen::Get(const InputControl& control) const { return state()[OffsetOf(control)]; }
Vector2 Touchscreen::Get2(const InputControl& control) const {
  return {state()[OffsetOf(control)], state()[OffsetOf(control) + 1]};
}

void Touchscreen::ApplyEvent(const InputEvent& event, double time) {
  if (event.type != InputEvent::Type::Touch) {
    InputDevice::ApplyEvent(event, time);
    return;
  }
  ApplyTouch(event, time);
}

// True for a lift that arrives in the same update as its own press, where applying it would end
// the press within the frame it began.
bool Touchscreen::UndoesChangeThisUpdate(const InputEvent& event) const {
  if (event.type != InputEvent::Type::Touch) return InputDevice::UndoesChangeThisUpdate(event);
  if (event.touchPhase != TouchPhase::Ended && event.touchPhase != TouchPhase::Canceled) return false;
  for (const Slot& s : slots_) {
    if (s.inProgress && static_cast<int>(Get(*s.controls.touchId)) == event.touchId)
      return s.controls.press->wasPressedThisFrame();
  }
  return false;
}

void Touchscreen::ApplyTouch(const InputEvent& event, double time) {
  // The defaults serve a device that belongs to no system.
  const InputSettings defaults;
  const InputSettings& settings = system() != nullptr ? system()->settings() : defaults;
  Vector2 position{event.value[0], event.value[1]};
  float pressure = event.value[2];

  int index = -1;
  for (int i = 0; i < kMaxTouches; ++i) {
    // A lifted slot keeps its old touch id until it is reused, so only slots in progress may
    // match.
    if (slots_[i].inProgress && static_cast<int>(Get(*slots_[i].controls.touchId)) == event.touchId) index = i;
  }
  TouchPhase phase = event.touchPhase;
  if (phase == TouchPhase::Began && index >= 0) phase = TouchPhase::Moved;  // a repeated "began" is a move

  if (phase == TouchPhase::Began) {
    bool anyDown = activeTouchCount() > 0;
    if (anyDown && !settings.multiTouchEnabled) return;  // single-touch mode ignores further fingers
    // The lowest free slot is taken, so a single finger tapping again returns to the same slot and
    // finds its earlier tap there.
    for (int i = 0; i < kMaxTouches && index < 0; ++i) {
      if (!slots_[i].inProgress) index = i;
    }
    if (index < 0) return;  // more fingers than slots: the extra ones are not tracked
    Slot& s = slots_[index];
    const Touch& t = s.controls;
    float tapCount = Get(*t.tapCount);  // kept so quick successive taps can count up
    std::fill(state() + s.first, state() + s.first + s.size, 0.0f);
    Set(*t.tapCount, tapCount);
    Set(*t.press, 1.0f);
    Set(*t.touchId, static_cast<float>(event.touchId));
    Set(*t.position, position);
    Set(*t.pressure, pressure);
    Set(*t.phase, static_cast<float>(TouchPhase::Began));
    Set(*t.startPosition, position);
    Set(*t.startTime, static_cast<float>(time));
    s.inProgress = true;
    s.startTime = time;
    // The primary touch is the one that lands on an empty screen; it stays primary until it lifts.
    if (!anyDown) primarySlot_ = index;
  } else {
    if (index < 0) return;  // moves and ends of untracked contacts
    Slot& s = slots_[index];
    const Touch& t = s.controls;
    Vector2 old = Get2(*t.position);
    // Moves add up rather than replace each other: going from x 10 to 14 and then to 17 in one
    // update gives 7.
    Vector2 delta = Get2(*t.delta) + (position - old);
    Set(*t.delta, delta);
    Set(*t.position, position);
    Set(*t.pressure, pressure);
    Set(*t.phase, static_cast<float>(phase));
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
      Set(*t.press, 0.0f);
      s.inProgress = false;
      Vector2 start = Get2(*t.startPosition);
      // A tap is a quick lift close to where the finger landed; a canceled contact does not count.
      if (phase == TouchPhase::Ended && time - s.startTime <= settings.defaultTapTime &&
          Vector2::Distance(position, start) <= settings.tapRadius) {
        // A tap soon after the slot's last one and near it raises the count from 1 to 2; a late or
        // distant one starts again at 1.
        bool chained = time - s.lastTapTime <= settings.multiTapDelayTime &&
                       Vector2::Distance(position, s.lastTapPosition) <= settings.tapRadius;
        Set(*t.tap, 1.0f);
        Set(*t.tapCount, chained ? Get(*t.tapCount) + 1.0f : 1.0f);
        s.lastTapTime = time;
        s.lastTapPosition = position;
      }
    }
  }
  // Runs after both branches, so the primary slot receives the press, the lift and the tap as well
  // as the moves. The block copy works because BuildSlot lays out all slots alike.
  if (index == primarySlot_) {
    const Slot& s = slots_[index];
    std::copy(state() + s.first, state() + s.first + s.size, state() + primary_.first);
    primary_.inProgress = s.inProgress;
  }
}

bool Touchscreen::BeginUpdate() {
  bool changed = InputDevice::BeginUpdate();
  // A lifted contact reads as ended for one update, then its slot is free and reads as none.
  auto settle = [&](Slot& s) {
    float phase = Get(*s.controls.phase);
    if (!s.inProgress && (phase == static_cast<float>(TouchPhase::Ended) ||
                          phase == static_cast<float>(TouchPhase::Canceled))) {
      Set(*s.controls.phase, static_cast<float>(TouchPhase::None));
      changed = true;
    }
  };
  // The primary slot holds its own copy of the phase, so it is settled apart from the slot it was
  // copied from.
  settle(primary_);
  for (Slot& s : slots_) settle(s);
  return changed;
}

}  // namespace sky
