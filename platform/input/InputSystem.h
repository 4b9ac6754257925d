// The input system: the connected devices, the queue of device changes, and the once-a-frame update that applies
// them and drives every registered action definition. Everything runs on the main thread; backends and tests only
// queue events, so callbacks fire at one known point: the start of the frame, inside Update.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputEvent.h"

namespace sky {

class InputActionAsset;
class Touchscreen;

// Told of every device added and every event queued, as it happens (a recorder keeps a session's input).
class IInputObserver {
 public:
  virtual ~IInputObserver() = default;
  virtual void OnDeviceAdded(const InputDevice& device) = 0;
  virtual void OnEventQueued(const InputEvent& event) = 0;
};

struct InputSettings {
  float defaultButtonPressPoint = 0.5f;
  // A pressed button releases below pressPoint * buttonReleaseThreshold, so a trigger resting near the press
  // point does not chatter.
  float buttonReleaseThreshold = 0.75f;
  float defaultHoldTime = 0.4f;
  float defaultTapTime = 0.2f;
  float tapRadius = 5.0f;  // pixels a touch may travel and still count as a tap
  float multiTapDelayTime = 0.75f;
  // Off: a touchscreen tracks only the first finger down and ignores the others until it lifts.
  bool multiTouchEnabled = true;
};

class InputSystem {
 public:
  InputSystem();
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The game's system: what the frame loop updates and what definitions attach to by default.
  static InputSystem& Main();

  InputSettings& settings() { return settings_; }
  const InputSettings& settings() const { return settings_; }

  template <class T>
  T& AddDevice(std::string_view name = {}) {
    auto device = std::make_unique<T>();
    T& ref = *device;
    Adopt(std::move(device), name);
    return ref;
  }
  // By layout name; nullptr (and a log line) for unknown or abstract layouts.
  InputDevice* AddDevice(std::string_view layout, std::string_view name);
  // Actions driven by the device are cancelled first. Inside Update the removal waits until the update ends.
  void RemoveDevice(InputDevice& device);
  const std::vector<InputDevice*>& devices() const { return deviceList_; }
  InputDevice* FindDevice(int deviceId) const;
  InputDevice* FindDevice(std::string_view name) const;
  // Virtual devices for screen widgets: one per layout ("OnScreenGamepad"), created by the first acquire and
  // removed by the last release, so an on-screen stick and button on the same layout act as one pad.
  InputDevice* AcquireVirtualDevice(std::string_view layout);
  void ReleaseVirtualDevice(InputDevice& device);
  // True for devices fed by screen widgets rather than by hardware (menus may want to skip them).
  bool IsVirtualDevice(const InputDevice& device) const;
  // The hardware device a person last used (a key or button pressed, a stick pushed past its press point, a
  // pointer moved, a finger down), or nullptr before any: prompts name its controls.
  InputDevice* lastUsedDevice() const { return lastUsed_; }
  // The device of type T that most recently had input (the latest added among equals), or nullptr.
  template <class T>
  T* GetDevice() const {
    T* best = nullptr;
    for (InputDevice* d : deviceList_) {
      if (auto* t = dynamic_cast<T*>(d);
          t != nullptr && (best == nullptr || t->lastEventUpdate() >= best->lastEventUpdate()))
        best = t;
    }
    return best;
  }

  // Queue a new value for a stored control; delta-style controls add it up. `time` < 0 stamps the event with the
  // time of the update that applies it. False (and a log line) when the control cannot take that value.
  bool QueueValue(const InputControl& control, float value, double time = -1.0);
  bool QueueValue(const InputControl& control, Vector2 value, double time = -1.0);
  bool QueueValue(const InputControl& control, Vector3 value, double time = -1.0);
  bool QueueValue(const InputControl& control, Quaternion value, double time = -1.0);
  bool QueueTouch(const Touchscreen& screen, int touchId, TouchPhase phase, Vector2 position, float pressure = 1.0f,
                  double time = -1.0);
  void QueueEvent(const InputEvent& event);
  size_t queuedEventCount() const { return queue_.size(); }
  // One observer at a time; nullptr for none.
  void set_observer(IInputObserver* observer) { observer_ = observer; }
  IInputObserver* observer() const { return observer_; }

  // Once per frame, at its start, with the unscaled clock in seconds: starts a new input frame on every device,
  // runs the initial-state checks of newly enabled actions, applies the queued events in order (firing action
  // callbacks as it goes), then fires timed interactions (holds, taps) that have come due.
  void Update(double time);
  double time() const { return time_; }
  // Number of updates so far; "this frame" queries compare against it.
  uint64_t updateCount() const { return updateCount_; }
  bool updating() const { return updating_; }

 private:
  friend class InputActionAsset;
  friend class InputDevice;

  void Adopt(std::unique_ptr<InputDevice> device, std::string_view name);
  void Register(InputActionAsset* asset);
  void Unregister(InputActionAsset* asset);
  void NotifyDevicesChanged(const InputDevice* removed);
  void Dispatch(InputDevice& device, double time);
  void Detach(InputDevice& device);
  bool QueueControl(const InputControl& control, InputValueType type, const float* values, double time);
  void Enqueue(const InputEvent& event);

  InputSettings settings_;
  std::vector<std::unique_ptr<InputDevice>> devices_;
  std::vector<InputDevice*> deviceList_;
  std::vector<InputDevice*> pendingRemoval_;
  struct VirtualDevice {
    InputDevice* device;
    int users;
  };
  std::vector<VirtualDevice> virtual_;
  std::vector<InputActionAsset*> assets_;
  std::vector<InputEvent> queue_;
  std::vector<InputEvent> processing_;
  // Devices whose remaining events of this update wait for the next one.
  std::vector<InputDevice*> heldBack_;
  InputDevice* lastUsed_ = nullptr;
  IInputObserver* observer_ = nullptr;
  double time_ = 0.0;
  uint64_t updateCount_ = 0;
  int nextDeviceId_ = 1;
  bool updating_ = false;
  bool assetsRemoved_ = false;
};

}  // namespace sky
