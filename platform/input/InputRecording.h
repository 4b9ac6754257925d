// A session's input kept so it can be played again: the devices in the order they came (layout and name) and
// every event queued for them, by frame. With the seed and the frame time it is all a run of the game needs to
// repeat exactly. The recorder watches an input system as it is fed; the replayer feeds one from a recording at
// the start of each frame, where a player's devices and the bots queue theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/input/InputEvent.h"
#include "platform/input/InputSystem.h"

namespace sky {

struct InputRecording {
  struct Device {
    int64_t frame = 0;
    std::string layout;
    std::string name;
  };
  struct Entry {
    int64_t frame = 0;
    int device = 0;  // index into `devices`
    InputEvent event;
  };
  std::vector<Device> devices;
  std::vector<Entry> events;
  // What the session was besides its input (seed, frame time...), kept as given.
  Json about = Json::object();

  // One short array per event; frames as the difference to the previous event's.
  Json ToJson() const;
  // Nullopt (with `error` filled) for anything that is not a whole, consistent recording.
  static std::optional<InputRecording> FromJson(const Json& json, std::string& error);
  // The same from a file written with ToJson.
  static std::optional<InputRecording> ReadFile(const std::string& path, std::string& error);
};

class InputRecorder final : public IInputObserver {
 public:
  explicit InputRecorder(InputSystem& system = InputSystem::Main());
  ~InputRecorder() override;
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  InputRecording& recording() { return recording_; }

  void OnDeviceAdded(const InputDevice& device) override;
  void OnEventQueued(const InputEvent& event) override;

 private:
  InputSystem* system_;
  InputRecording recording_;
  std::vector<int> indexById_;  // by device id: its index in the recording's devices, -1 for none
};

class InputReplayer final : public EngineSystem {
 public:
  // Before the input update (-1000), where the bots queue theirs.
  int Order() const override { return -1150; }
  void Play(InputRecording recording, InputSystem& system = InputSystem::Main());
  void OnFrameStart() override;
  // Every device and event of the recording has been handed to the input system.
  bool finished() const;

 private:
  InputSystem* system_ = nullptr;
  InputRecording recording_;
  std::vector<int> deviceIds_;  // by recording index: the id the device has in this session
  size_t nextDevice_ = 0;
  size_t nextEvent_ = 0;
  bool warned_ = false;
};

}  // namespace sky
