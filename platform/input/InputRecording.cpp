/*
 * Saves queued input as JSON, checks it when it is loaded, and feeds it back into an input system
 * frame by frame. InputRecorder registers as the system's observer and fills an InputRecording;
 * ToJson and FromJson carry that through a file; InputReplayer walks it with two cursors. Events
 * name their device by its index in the recording, because device ids belong to one session, so a
 * device has to be known before its events.
 */
#include "platform/input/InputRecording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace sky {

namespace {

constexpr const char* kFormat = "skyvane-input";
constexpr int kVersion = 1;
// frame delta, device, type, control, touch phase, touch id, time, four values
constexpr size_t kEventFields = 11;

}  // namespace

Json InputRecording::ToJson() const {
  Json out = Json::object();
  out["format"] = kFormat;
  out["version"] = kVersion;
  out["about"] = about;
  Json devs = Json::array();
  for (const Device& d : devices) devs.push_back(Json::array({d.frame, d.layout, d.name}));
  out["devices"] = std::move(devs);
  Json evs = Json::array();
  int64_t frame = 0;
  for (const Entry& e : events) {
    const InputEvent& ev = e.event;
    // FromJson reads these by position: 0 to 5 are integers, 6 is the time and 7 to 10 are the
    // values. Frames 10, 10, 13 are written as 10, 0, 3.
    evs.push_back(Json::array({e.frame - frame, e.device, static_cast<int>(ev.type), ev.controlIndex,
                               static_cast<int>(ev.touchPhase), ev.touchId, ev.time, ev.value[0], ev.value[1],
                               ev.value[2], ev.value[3]}));
    frame = e.frame;
  }
  out["events"] = std::move(evs);
  return out;
}

std::optional<InputRecording> InputRecording::ReadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open it";
    return std::nullopt;
  }
  // With exceptions turned off, bad syntax comes back as a discarded value instead of a throw.
  const Json json = Json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    error = "it is not JSON";
    return std::nullopt;
  }
  return FromJson(json, error);
}

std::optional<InputRecording> InputRecording::FromJson(const Json& json, std::string& error) {
  auto fail = [&error](std::string why) -> std::optional<InputRecording> {
    error = std::move(why);
    return std::nullopt;
  };
  // value() works only on an object, so that test has to come first.
  if (!json.is_object() || json.value("format", std::string()) != kFormat) return fail("not an input recording");
  if (json.value("version", 0) != kVersion) return fail("an input recording of another version");
  const auto devs = json.find("devices");
  const auto evs = json.find("events");
  if (devs == json.end() || !devs->is_array() || evs == json.end() || !evs->is_array())
    return fail("the recording has no device or event list");
  InputRecording r;
  if (auto about = json.find("about"); about != json.end() && about->is_object()) r.about = *about;
  int64_t lastFrame = 0;
  for (const Json& d : *devs) {
    if (!d.is_array() || d.size() != 3 || !d[0].is_number_integer() || !d[1].is_string() || !d[2].is_string())
      return fail("a device entry is malformed");
    Device device{d[0].get<int64_t>(), d[1].get<std::string>(), d[2].get<std::string>()};
    // Replay stops at the first device whose frame is still ahead, so frames must not go down;
    // equal ones are fine.
    if (device.frame < lastFrame) return fail("the devices are out of order");
    lastFrame = device.frame;
    r.devices.push_back(std::move(device));
  }
  int64_t frame = 0;
  r.events.reserve(evs->size());
  for (const Json& e : *evs) {
    if (!e.is_array() || e.size() != kEventFields) return fail("an event entry is malformed");
    // Types are checked before any get, so the conversions below meet only numbers.
    for (size_t i = 0; i < 6; ++i)
      if (!e[i].is_number_integer()) return fail("an event entry is malformed");
    for (size_t i = 6; i < kEventFields; ++i)
      if (!e[i].is_number()) return fail("an event entry is malformed");
    const int64_t delta = e[0].get<int64_t>();
    const int device = e[1].get<int>();
    const int type = e[2].get<int>();
    const int phase = e[4].get<int>();
    // The upper bounds take Touch and Stationary as the highest enum values; one added after them
    // would be refused here until the bound moves.
    if (delta < 0 || device < 0 || static_cast<size_t>(device) >= r.devices.size() ||
        type > static_cast<int>(InputEvent::Type::Touch) || type < 0 || phase < 0 ||
        phase > static_cast<int>(TouchPhase::Stationary))
      return fail("an event entry is out of range");
    frame += delta;
    // Replay adds a frame's devices before its events, so the same frame is allowed, but an
    // earlier one would have no device to go to.
    if (frame < r.devices[static_cast<size_t>(device)].frame) return fail("an event comes before its device");
    Entry entry;
    entry.frame = frame;
    entry.device = device;
    entry.event.type = static_cast<InputEvent::Type>(type);
    entry.event.controlIndex = e[3].get<int>();
    entry.event.touchPhase = static_cast<TouchPhase>(phase);
    entry.event.touchId = e[5].get<int>();
    entry.event.time = e[6].get<double>();
    for (int i = 0; i < 4; ++i) {
      const double v = e[7 + i].get<double>();
      if (!std::isfinite(v)) return fail("an event value is not a number");
      entry.event.value[i] = static_cast<float>(v);
    }
    r.events.push_back(entry);
  }
  return r;
}

InputRecorder::InputRecorder(InputSystem& system) : system_(&system) {
  // What is there already came before the first frame.
  for (InputDevice* d : system.devices()) OnDeviceAdded(*d);
  system.set_observer(this);
}

InputRecorder::~InputRecorder() {
  // Another observer may have taken the place since; it must not be cleared.
  if (system_->observer() == this) system_->set_observer(nullptr);
}

void InputRecorder::OnDeviceAdded(const InputDevice& device) {
  const int64_t frame = Engine::HasCurrent() ? Time::frameCount() : 0;
  const auto id = static_cast<size_t>(std::max(device.deviceId(), 0));
  // Ids can leave gaps, so new slots are filled with -1 to mean a device that is not recorded.
  if (indexById_.size() <= id) indexById_.resize(id + 1, -1);
  indexById_[id] = static_cast<int>(recording_.devices.size());
  recording_.devices.push_back({frame, device.layout(), device.name()});
}

void InputRecorder::OnEventQueued(const InputEvent& event) {
  const auto id = static_cast<size_t>(std::max(event.deviceId, 0));
  // Without an entry in devices the event could not be matched on replay, so it is dropped.
  if (id >= indexById_.size() || indexById_[id] < 0) return;
  recording_.events.push_back({Engine::HasCurrent() ? Time::frameCount() : 0, indexById_[id], event});
}

void InputReplayer::Play(InputRecording recording, InputSystem& system) {
  system_ = &system;
  recording_ = std::move(recording);
  deviceIds_.assign(recording_.devices.size(), 0);
  nextDevice_ = nextEvent_ = 0;
  warned_ = false;
}

bool InputReplayer::finished() const {
  // Also true before Play, when both lists are empty.
  return nextDevice_ >= recording_.devices.size() && nextEvent_ >= recording_.events.size();
}

void InputReplayer::OnFrameStart() {
  if (system_ == nullptr) return;
  const int64_t frame = Time::frameCount();
  // The <= hands over anything from frames that passed without a call, late rather than never.
  for (; nextDevice_ < recording_.devices.size() && recording_.devices[nextDevice_].frame <= frame; ++nextDevice_) {
    const InputRecording::Device& d = recording_.devices[nextDevice_];
    // A device the session has already (made by the game itself, as an on-screen pad) is the one meant.
    InputDevice* device = system_->FindDevice(d.name);
    if (device == nullptr || device->layout() != d.layout) device = system_->AddDevice(d.layout, d.name);
    // The id is kept instead of the name, since AddDevice may add a number to a name that is
    // taken.
    deviceIds_[nextDevice_] = device != nullptr ? device->deviceId() : 0;
  }
  for (; nextEvent_ < recording_.events.size() && recording_.events[nextEvent_].frame <= frame; ++nextEvent_) {
    const InputRecording::Entry& e = recording_.events[nextEvent_];
    InputDevice* device = system_->FindDevice(deviceIds_[static_cast<size_t>(e.device)]);
    // Touch events carry a touch id and do not use controlIndex; the others need an index this
    // device has.
    const bool fits = device != nullptr && (e.event.type == InputEvent::Type::Touch ||
                                            (e.event.controlIndex >= 0 &&
                                             static_cast<size_t>(e.event.controlIndex) < device->allControls().size()));
    if (!fits) {
      // exchange returns the old flag, so only the first misfit after Play is logged.
      if (!std::exchange(warned_, true))
        Log::Warning(fmt::format("Input replay: an event for device '{}' does not fit it; skipped",
                                 recording_.devices[static_cast<size_t>(e.device)].name));
      continue;
    }
    InputEvent event = e.event;
    // FromJson fills in no device id, and an event straight from a recorder has the id of its own
    // session, so this session's id is put in.
    event.deviceId = device->deviceId();
    system_->QueueEvent(event);
  }
}

}  // namespace sky
