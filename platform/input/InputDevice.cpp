/*
 * Builds a device's control tree over one flat array of floats and applies queued events to it.
 * The builders reserve floats and give controls offsets into the array; several controls may share
 * the same floats, so one write shows in all of them. BeginUpdate opens an update by saving the
 * state as the previous frame's and clearing deltas and pulses, after which ApplyEvent hands
 * control values to WriteControl. UndoesChangeThisUpdate compares both copies before an event is
 * applied, while IsActuation reads the state after it.
 */
#include "platform/input/InputDevice.h"

#include <cmath>

#include <algorithm>

#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"

namespace sky {

// The chain keeps the device's own layout at the front, where layout() reads it, and the bases
// behind it in the order given. The name starts out equal to the layout.
InputDevice::InputDevice(std::string_view layoutName, std::vector<std::string> baseLayouts) {
  layoutChain_.emplace_back(layoutName);
  for (auto& base : baseLayouts) layoutChain_.push_back(std::move(base));
  name_ = std::string(layoutName);
}

InputDevice::~InputDevice() = default;

bool InputDevice::IsOfLayout(std::string_view layoutName) const {
  return std::any_of(layoutChain_.begin(), layoutChain_.end(),
                     [&](const std::string& l) { return inputstr::EqualsIgnoreCase(l, layoutName); });
}

bool InputDevice::HasUsage(std::string_view usage) const {
  return std::any_of(usages_.begin(), usages_.end(),
                     [&](const std::string& u) { return inputstr::EqualsIgnoreCase(u, usage); });
}

void InputDevice::AddUsage(std::string_view usage) {
  // A usage already present, in whatever case, returns early and so causes no needless
  // notification.
  if (HasUsage(usage)) return;
  usages_.emplace_back(usage);
  // A device not yet in a system, for instance one still under construction, has nobody to notify.
  if (system_ != nullptr) system_->NotifyDevicesChanged(nullptr);
}

// Walks down one tree level per path part. The first sibling that matches is taken for good: if a
// later part fails below it, other siblings with a matching name are not tried. A path without
// parts gives nullptr.
InputControl* InputDevice::FindControl(std::string_view relativePath) const {
  const std::vector<InputControl*>* level = &children_;
  InputControl* found = nullptr;
  for (std::string_view part : inputstr::SplitNonEmpty(relativePath, '/')) {
    found = nullptr;
    for (InputControl* c : *level) {
      if (c->MatchesName(part)) {
        found = c;
        break;
      }
    }
    if (found == nullptr) return nullptr;
    level = &found->children_;
  }
  return found;
}

// Returns an index, not a pointer, because growing the vector may move the floats. Both copies are
// kept the same size, which BeginUpdate's copy and reads at one offset from either copy depend on.
int InputDevice::Allocate(int floats) {
  int offset = static_cast<int>(state_.size());
  state_.resize(state_.size() + floats, 0.0f);
  previous_.resize(state_.size(), 0.0f);
  return offset;
}

// Registers a control in the tree without reserving state; the caller sets its offset. Each
// control is a separate heap object, so references and pointers to it stay valid while the vectors
// grow.
InputControl& InputDevice::NewControl(InputControlKind kind, std::string_view name, InputControl* parent) {
  owned_.push_back(std::unique_ptr<InputControl>(new InputControl()));
  InputControl& c = *owned_.back();
  c.name_ = std::string(name);
  c.kind_ = kind;
  c.device_ = this;
  c.parent_ = parent;
  // Taken before the push, so it equals the control's position in `all_`, which is what an event's
  // controlIndex refers to. Reordering `all_` would send events to the wrong control.
  c.index_ = static_cast<int>(all_.size());
  all_.push_back(&c);
  (parent != nullptr ? parent->children_ : children_).push_back(&c);
  switch (kind) {
    case InputControlKind::Vector2:
    case InputControlKind::Stick:
    case InputControlKind::Dpad:
    case InputControlKind::Touch: c.valueType_ = InputValueType::Vector2; break;
    case InputControlKind::Vector3: c.valueType_ = InputValueType::Vector3; break;
    case InputControlKind::Quaternion: c.valueType_ = InputValueType::Quaternion; break;
    default: c.valueType_ = InputValueType::Float; break;
  }
  return c;
}

InputControl& InputDevice::AddButton(std::string_view name, InputControl* parent) {
  InputControl& c = NewControl(InputControlKind::Button, name, parent);
  c.offset_ = Allocate(1);
  c.writable_ = true;
  return c;
}

InputControl& InputDevice::AddAxis(std::string_view name, InputControl* parent) {
  InputControl& c = NewControl(InputControlKind::Axis, name, parent);
  c.offset_ = Allocate(1);
  c.writable_ = true;
  return c;
}

InputControl& InputDevice::AddInteger(std::string_view name, InputControl* parent) {
  InputControl& c = NewControl(InputControlKind::Integer, name, parent);
  c.offset_ = Allocate(1);
  c.writable_ = true;
  return c;
}

InputControl& InputDevice::AddVector2(std::string_view name, InputControl* parent, bool accumulates) {
  InputControl& c = NewControl(InputControlKind::Vector2, name, parent);
  c.offset_ = Allocate(2);
  c.writable_ = true;
  c.accumulates_ = accumulates;
  // The axes alias the parent's two floats instead of reserving their own: writing "x" changes the
  // vector and writing the vector changes both axes.
  for (int i = 0; i < 2; ++i) {
    InputControl& axis = NewControl(InputControlKind::Axis, i == 0 ? "x" : "y", &c);
    axis.offset_ = c.offset_ + i;
    axis.writable_ = true;
    axis.accumulates_ = accumulates;
  }
  // Accumulating values are sums over one update, so they must return to zero when the next
  // begins. Registering the parent's offsets also covers the axes.
  if (accumulates) {
    resetOffsets_.push_back(c.offset_);
    resetOffsets_.push_back(c.offset_ + 1);
  }
  return c;
}

InputControl& InputDevice::AddStick(std::string_view name, InputControl* parent) {
  // Creates a plain vector and then changes only its kind, since both kinds have the value type
  // Vector2. The four direction buttons read halves of the same two floats: "up" is the positive
  // part of y, "left" the negative part of x.
  InputControl& c = AddVector2(name, parent, false);
  c.kind_ = InputControlKind::Stick;
  struct Half {
    const char* name;
    int axis;
    bool positive;
  };
  for (Half h : {Half{"up", 1, true}, Half{"down", 1, false}, Half{"left", 0, false}, Half{"right", 0, true}}) {
    InputControl& half = NewControl(InputControlKind::Button, h.name, &c);
    half.source_ = h.positive ? InputControl::Source::PositivePart : InputControl::Source::NegativePart;
    half.offset_ = c.offset_ + h.axis;
  }
  return c;
}

InputControl& InputDevice::AddDpad(std::string_view name, InputControl* parent) {
  InputControl& c = NewControl(InputControlKind::Dpad, name, parent);
  c.source_ = InputControl::Source::DpadVector;
  c.writable_ = true;  // written as a vector, split into its four buttons
  // These four calls must stay in this order with no other allocation between them. The floats
  // then lie at +0 up, +1 down, +2 left and +3 right, which the axes below and WriteControl count
  // on.
  InputControl& up = AddButton("up", &c);
  AddButton("down", &c);
  AddButton("left", &c);
  AddButton("right", &c);
  c.offset_ = up.offset_;
  InputControl& x = NewControl(InputControlKind::Axis, "x", &c);
  x.source_ = InputControl::Source::DpadAxis;
  // Each axis refers to two button floats, the positive direction in `offset_` and the negative
  // one in `offset2_`: right and left for x, up and down for y.
  x.offset_ = c.offset_ + 3;
  x.offset2_ = c.offset_ + 2;
  InputControl& y = NewControl(InputControlKind::Axis, "y", &c);
  y.source_ = InputControl::Source::DpadAxis;
  y.offset_ = c.offset_;
  y.offset2_ = c.offset_ + 1;
  return c;
}

InputControl& InputDevice::AddVector3(std::string_view name, InputControl* parent) {
  InputControl& c = NewControl(InputControlKind::Vector3, name, parent);
  c.offset_ = Allocate(3);
  c.writable_ = true;
  const char* names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    InputControl& axis = NewControl(InputControlKind::Axis, names[i], &c);
    axis.offset_ = c.offset_ + i;
    axis.writable_ = true;
  }
  return c;
}

InputControl& InputDevice::AddQuaternion(std::string_view name, InputControl* parent) {
  InputControl& c = NewControl(InputControlKind::Quaternion, name, parent);
  c.offset_ = Allocate(4);
  c.writable_ = true;
  // The fourth component starts at 1 in both copies, giving the identity rotation; all zeros would
  // not be a rotation.
  state_[c.offset_ + 3] = 1.0f;
  previous_[c.offset_ + 3] = 1.0f;
  return c;
}

// The range must already be allocated and contiguous: `offset` is its first float and `count` its
// length.
InputControl& InputDevice::AddMaxOfRange(std::string_view name, int offset, int count) {
  InputControl& c = NewControl(InputControlKind::Button, name, nullptr);
  c.source_ = InputControl::Source::MaxOfRange;
  c.offset_ = offset;
  c.count_ = count;
  return c;
}

// Keeps only the first offset of each control, so both should be buttons with a stored float of
// their own.
InputControl& InputDevice::AddMaxOfPair(std::string_view name, const InputControl& a, const InputControl& b) {
  InputControl& c = NewControl(InputControlKind::Button, name, nullptr);
  c.source_ = InputControl::Source::MaxOfPair;
  c.offset_ = a.offset_;
  c.offset2_ = b.offset_;
  return c;
}

// Copies the target's offsets, not its values, so both read the same floats, while the mirror gets
// its own index and tree position. Usages are copied but aliases are not. Finish the target first,
// as children or usages added later don't carry over. `parent` must not be the target or lie
// beneath it, or the recursion would keep meeting its own copies.
InputControl& InputDevice::AddMirror(std::string_view name, const InputControl& target, InputControl* parent) {
  InputControl& c = NewControl(target.kind_, name, parent);
  c.valueType_ = target.valueType_;
  c.source_ = target.source_;
  c.writable_ = target.writable_;
  c.accumulates_ = target.accumulates_;
  c.offset_ = target.offset_;
  c.offset2_ = target.offset2_;
  c.count_ = target.count_;
  c.usages_ = target.usages_;
  for (const InputControl* child : target.children_) AddMirror(child->name_, *child, &c);
  return c;
}

InputControl& InputDevice::AddTouch(std::string_view name, InputControl* parent) {
  return NewControl(InputControlKind::Touch, name, parent);
}

// The touch reserves no floats itself; it borrows those of its position and press children, which
// therefore need their offsets before this call.
void InputDevice::BindTouch(InputControl& touch, const InputControl& position, const InputControl& press) {
  touch.offset_ = position.offset_;
  touch.offset2_ = press.offset_;
}

void InputDevice::SetUsages(InputControl& control, std::vector<std::string> usages) {
  control.usages_ = std::move(usages);
}

void InputDevice::SetAliases(InputControl& control, std::vector<std::string> aliases) {
  control.aliases_ = std::move(aliases);
}

// Clears just the control's first float, which is enough for a button.
void InputDevice::MarkPulse(const InputControl& control) { resetOffsets_.push_back(control.offset_); }

void InputDevice::WriteControl(const InputControl& control, const float* values, bool add) {
  if (!control.writable_) return;
  float* s = state_.data();
  // A vector written to a dpad is split into four non-negative button values. For x = -0.6, y = 1
  // the result is up 1, down 0, left 0.6, right 0. This path replaces the old values even when
  // `add` is set.
  if (control.source_ == InputControl::Source::DpadVector) {
    float x = values[0], y = values[1];
    s[control.offset_] = Mathf::Clamp(y, 0.0f, 1.0f);
    s[control.offset_ + 1] = Mathf::Clamp(-y, 0.0f, 1.0f);
    s[control.offset_ + 2] = Mathf::Clamp(-x, 0.0f, 1.0f);
    s[control.offset_ + 3] = Mathf::Clamp(x, 0.0f, 1.0f);
    return;
  }
  int n = control.valueType_ == InputValueType::Float     ? 1
          : control.valueType_ == InputValueType::Vector2 ? 2
          : control.valueType_ == InputValueType::Vector3 ? 3
                                                          : 4;
  // An accumulating control adds even for a SetValue event: two events of 3 and 4 in one update
  // leave 7, where an ordinary control would hold 4.
  bool accumulate = add || control.accumulates_;
  for (int i = 0; i < n; ++i) s[control.offset_ + i] = accumulate ? s[control.offset_ + i] + values[i] : values[i];
}

void InputDevice::ApplyEvent(const InputEvent& event, double) {
  if (event.type == InputEvent::Type::Touch) return;
  // Also rejects the default index of -1, so an event that names no control is ignored.
  if (event.controlIndex < 0 || event.controlIndex >= static_cast<int>(all_.size())) return;
  WriteControl(*all_[event.controlIndex], event.value, event.type == InputEvent::Type::AddValue);
}

// Only a SetValue on a single-float control can qualify. With last frame up and the state now
// down, an event of 0 returns true, while another event of 1 returns false because it keeps the
// press.
bool InputDevice::UndoesChangeThisUpdate(const InputEvent& event) const {
  if (event.type != InputEvent::Type::SetValue) return false;
  if (event.controlIndex < 0 || event.controlIndex >= static_cast<int>(all_.size())) return false;
  const InputControl& c = *all_[event.controlIndex];
  if (c.valueType() != InputValueType::Float) return false;
  const float pressPoint = c.PressPoint();
  const bool wasDown = c.MagnitudeIn(previous_.data()) >= pressPoint;
  const bool isDown = c.MagnitudeIn(state_.data()) >= pressPoint;
  // No press or release has happened since the update began, so there is nothing to take back.
  if (wasDown == isDown) return false;
  return (std::fabs(event.value[0]) >= pressPoint) == wasDown;
}

bool InputDevice::IsActuation(const InputEvent& event) const {
  if (event.type == InputEvent::Type::Touch) return event.touchPhase == TouchPhase::Began;
  if (event.controlIndex < 0 || event.controlIndex >= static_cast<int>(all_.size())) return false;
  const InputControl& c = *all_[event.controlIndex];
  return c.MagnitudeIn(state_.data()) >= c.PressPoint();
}

bool InputDevice::BeginUpdate() {
  // Must run before the clearing below, so that the previous copy still holds the last frame's
  // deltas and pulses.
  std::copy(state_.begin(), state_.end(), previous_.begin());
  bool changed = false;
  for (int offset : resetOffsets_) {
    if (state_[offset] != 0.0f) {
      state_[offset] = 0.0f;
      changed = true;
    }
  }
  return changed;
}

}  // namespace sky
