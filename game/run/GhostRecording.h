// The flight of one run, kept so it can fly again as a ghost: the avatar's place sampled at a fixed interval of
// run time, x and y across the corridor and z as the distance flown since the start, in whole millimetres.
//
// Poses rather than the run's input: input replays only through the whole game running alongside (the same
// seed, spawns, pickups and hits, a second simulation every frame), and any change to the game or its content
// sends an old replay somewhere else. Poses replay in one interpolation a frame, whatever has changed since.
//
// Stored as base64 text of little-endian bytes: "SKG1", the interval in milliseconds (u16), the sample count
// (u32), then per sample x, y and the z step since the sample before (three i16, millimetres). Ten minutes at
// 10 samples a second is 36 KB of bytes, 48 KB of text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyvane {

class GhostRecording {
 public:
  static constexpr uint16_t kDefaultIntervalMs = 100;
  // Ten hours of flight: anything longer is not a recording this game wrote.
  static constexpr uint32_t kMaxSamples = 360000;

  struct Pose {
    float x = 0.0f, y = 0.0f;
    double z = 0.0;  // metres flown since the start
  };

  explicit GhostRecording(uint16_t intervalMs = kDefaultIntervalMs) : intervalMs_(intervalMs) {}

  // Appends the avatar's place `distance` metres down the corridor from where the run started.
  void Add(float x, float y, double distance);
  void Reserve(size_t samples) { samples_.reserve(samples); }
  void Clear() { samples_.clear(); }

  size_t size() const { return samples_.size(); }
  bool empty() const { return samples_.empty(); }
  double intervalSeconds() const { return intervalMs_ / 1000.0; }
  // How far the run got: the last sample's distance.
  double distance() const;
  double duration() const;
  // The pose `seconds` into the run, between the two samples around it; past the end, the last one.
  Pose At(double seconds) const;

  std::string Encode() const;
  // Nullopt (with `error` saying why) for anything that is not such a recording.
  static std::optional<GhostRecording> Decode(std::string_view text, std::string& error);

 private:
  struct Sample {
    int32_t x = 0, y = 0;
    int64_t z = 0;  // millimetres from the start
  };
  uint16_t intervalMs_;
  std::vector<Sample> samples_;
};

}  // namespace skyvane
