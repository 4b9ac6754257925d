// The base of every input device: a named layout ("Gamepad", with base layouts such as "Pointer"), a tree of
// controls, and a flat state block of floats that the controls read. Concrete devices build their controls in the
// constructor; state only changes when the input update applies a queued event or starts a new frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputControl.h"
#include "platform/input/InputEvent.h"

namespace sky {

class InputSystem;

class InputDevice {
 public:
  virtual ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  // Unique while the device is in a system; 0 before it is added.
  int deviceId() const { return deviceId_; }
  const std::string& name() const { return name_; }
  const std::string& layout() const { return layoutChain_.front(); }
  // The layout and its bases, most specific first ({"Mouse", "Pointer"}).
  const std::vector<std::string>& layoutChain() const { return layoutChain_; }
  bool IsOfLayout(std::string_view layoutName) const;
  const std::vector<std::string>& usages() const { return usages_; }
  bool HasUsage(std::string_view usage) const;
  // Device usages ("LeftHand") are part of binding paths: adding one re-resolves the bindings of the system.
  void AddUsage(std::string_view usage);

  const std::vector<InputControl*>& children() const { return children_; }
  const std::vector<InputControl*>& allControls() const { return all_; }
  // "leftStick/up", by names or aliases, without regard to case. nullptr when there is no such control.
  InputControl* FindControl(std::string_view relativePath) const;

  InputSystem* system() const { return system_; }
  // The input update in which an event last reached this device (0 = never).
  uint64_t lastEventUpdate() const { return lastEventUpdate_; }

 protected:
  InputDevice(std::string_view layoutName, std::vector<std::string> baseLayouts);

  // Control builders for constructors. Each returns the new control for further setup.
  InputControl& AddButton(std::string_view name, InputControl* parent = nullptr);
  InputControl& AddAxis(std::string_view name, InputControl* parent = nullptr);
  InputControl& AddInteger(std::string_view name, InputControl* parent = nullptr);
  InputControl& AddVector2(std::string_view name, InputControl* parent = nullptr, bool accumulates = false);
  InputControl& AddStick(std::string_view name, InputControl* parent = nullptr);
  InputControl& AddDpad(std::string_view name, InputControl* parent = nullptr);
  InputControl& AddVector3(std::string_view name, InputControl* parent = nullptr);
  InputControl& AddQuaternion(std::string_view name, InputControl* parent = nullptr);
  // A button that reads as the largest of a run of stored floats ("anyKey") or of two ("shift").
  InputControl& AddMaxOfRange(std::string_view name, int offset, int count);
  InputControl& AddMaxOfPair(std::string_view name, const InputControl& a, const InputControl& b);
  // A second name for existing state with its own place in the tree (a mouse's "press" is its left button).
  InputControl& AddMirror(std::string_view name, const InputControl& target, InputControl* parent = nullptr);
  // A touch contact: its value is its position and its actuation is its press. Add the children first under the
  // returned control, then point it at them with BindTouch.
  InputControl& AddTouch(std::string_view name, InputControl* parent = nullptr);
  static void BindTouch(InputControl& touch, const InputControl& position, const InputControl& press);
  static void SetUsages(InputControl& control, std::vector<std::string> usages);
  static void SetAliases(InputControl& control, std::vector<std::string> aliases);
  // A stored button that is cleared at the start of every update (a tap pulse).
  void MarkPulse(const InputControl& control);

  static int OffsetOf(const InputControl& control) { return control.offset_; }
  float* state() { return state_.data(); }
  const float* state() const { return state_.data(); }

  // Applies one event at `time`. The base handles SetValue/AddValue on stored controls; devices with contacts
  // (touchscreens) handle their own event types.
  virtual void ApplyEvent(const InputEvent& event, double time);
  // Whether the event would take back a press or release that already happened in this update: applied now,
  // a click that went down and up between two frames would leave no trace for readers that look once a frame.
  virtual bool UndoesChangeThisUpdate(const InputEvent& event) const;
  // Whether the event, just applied, is someone using the device: the control it set is now at or past its
  // press point (a key down, a stick pushed, a pointer moved), or a contact began.
  virtual bool IsActuation(const InputEvent& event) const;
  // Start of an input update: remembers the state for "this frame" queries and clears delta and pulse values.
  // Returns whether any value changed.
  virtual bool BeginUpdate();
  // Writes a value into a stored control (adds it for delta-style controls or when `add` is set).
  void WriteControl(const InputControl& control, const float* values, bool add);

 private:
  friend class InputSystem;
  friend class InputControl;

  InputControl& NewControl(InputControlKind kind, std::string_view name, InputControl* parent);
  int Allocate(int floats);

  std::string name_;
  std::vector<std::string> layoutChain_;
  std::vector<std::string> usages_;
  std::vector<std::unique_ptr<InputControl>> owned_;
  std::vector<InputControl*> all_;
  std::vector<InputControl*> children_;
  std::vector<float> state_;
  std::vector<float> previous_;
  std::vector<int> resetOffsets_;
  InputSystem* system_ = nullptr;
  int deviceId_ = 0;
  uint64_t lastEventUpdate_ = 0;
};

}  // namespace sky
