// A touchscreen: ten contact slots ("touch0".."touch9"), the primary touch, and the pointer controls that follow
// the primary touch. A short, still contact pulses its "tap" button for one update, which is what
// "<Touchscreen>/primaryTouch/tap" bindings see.
#pragma once

#include "platform/core/Math.h"
#include "platform/input/Pointer.h"

namespace sky {

class Touchscreen : public Pointer {
 public:
  static constexpr const char* kLayout = "Touchscreen";
  static constexpr int kMaxTouches = 10;

  // The controls of one contact slot.
  struct Touch {
    InputControl* control = nullptr;
    InputControl* press = nullptr;
    InputControl* touchId = nullptr;
    InputControl* position = nullptr;
    InputControl* delta = nullptr;
    InputControl* pressure = nullptr;
    InputControl* radius = nullptr;
    InputControl* phase = nullptr;
    InputControl* startPosition = nullptr;
    InputControl* startTime = nullptr;
    InputControl* tap = nullptr;
    InputControl* tapCount = nullptr;
  };

  Touchscreen();

  const Touch& primaryTouch() const { return primary_.controls; }
  const Touch& touch(int slot) const { return slots_[slot].controls; }
  // Contacts currently down.
  int activeTouchCount() const;

 protected:
  void ApplyEvent(const InputEvent& event, double time) override;
  // A contact that lands and lifts between two frames lifts in the next update, so its press is seen.
  bool UndoesChangeThisUpdate(const InputEvent& event) const override;
  bool BeginUpdate() override;

 private:
  struct Slot {
    Touch controls;
    int first = 0;  // first float of this slot's state block
    int size = 0;
    bool inProgress = false;
    double startTime = 0;
    double lastTapTime = -1e9;
    Vector2 lastTapPosition;
  };

  void BuildSlot(Slot& slot, std::string_view name);
  void ApplyTouch(const InputEvent& event, double time);
  void Set(const InputControl& control, float value);
  void Set(const InputControl& control, Vector2 value);
  float Get(const InputControl& control) const;
  Vector2 Get2(const InputControl& control) const;

  Slot primary_;
  Slot slots_[kMaxTouches];
  int primarySlot_ = -1;
};

}  // namespace sky
