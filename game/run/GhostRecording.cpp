/*
 * Converts a flight between metres, whole millimetres in memory and a compact byte string. Add
 * rounds and limits the pose on the way in, so Encode can write z as 16-bit steps without further
 * loss; Decode checks tag, ranges and exact length before it sums those steps back into absolute
 * distances. At and distance() read the absolute values, so playback needs no running total.
 */
#include "game/run/GhostRecording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/Base64.h"

namespace skyvane {

namespace {

constexpr char kMagic[4] = {'S', 'K', 'G', '1'};
constexpr size_t kHeaderBytes = 4 + 2 + 4;
constexpr size_t kSampleBytes = 3 * 2;

// Non-finite input becomes 0 and the rest is clamped before the cast, because converting an
// out-of-range double to an integer is undefined.
int32_t Millimetres(double metres) {
  const double mm = std::nearbyint(metres * 1000.0);
  constexpr double kMost = std::numeric_limits<int32_t>::max();
  if (!std::isfinite(mm)) return 0;
  return static_cast<int32_t>(std::clamp(mm, -kMost, kMost));
}

int16_t Short(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// Low byte first by shifting, whatever the machine's own byte order.
void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void GhostRecording::Add(float x, float y, double distance) {
  // What the format can hold: across the corridor within ±32 m, and at most 32 m a sample down it.
  Sample s{Short(Millimetres(x)), Short(Millimetres(y)), 0};
  const int64_t previous = samples_.empty() ? 0 : samples_.back().z;
  // The step is taken from the stored z, not from the last distance passed in, so what the limit
  // held back is made up later: 40 m as the first sample is stored as 32767 mm, and 41 m next adds
  // 8233 to reach 41000.
  const int64_t step = static_cast<int64_t>(std::nearbyint(std::clamp(distance * 1000.0, -1e15, 1e15))) - previous;
  s.z = previous + std::clamp<int64_t>(step, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
  samples_.push_back(s);
}

double GhostRecording::distance() const {
  return samples_.empty() ? 0.0 : static_cast<double>(samples_.back().z) / 1000.0;
}

double GhostRecording::duration() const {
  return samples_.empty() ? 0.0 : static_cast<double>(samples_.size() - 1) * intervalSeconds();
}

GhostRecording::Pose GhostRecording::At(double seconds) const {
  if (samples_.empty()) return {};
  // At 100 ms, 0.25 s gives 2.5: sample 2, halfway to sample 3. Negative times clamp to the first
  // sample, and on the last index the fraction is 0.
  const double at = std::max(0.0, seconds) / intervalSeconds();
  const size_t last = samples_.size() - 1;
  const size_t i = std::min(static_cast<size_t>(at), last);
  const Sample& a = samples_[i];
  const Sample& b = samples_[std::min(i + 1, last)];
  const double t = i == last ? 0.0 : at - static_cast<double>(i);
  return {static_cast<float>((a.x + (b.x - a.x) * t) / 1000.0), static_cast<float>((a.y + (b.y - a.y) * t) / 1000.0),
          (static_cast<double>(a.z) + static_cast<double>(b.z - a.z) * t) / 1000.0};
}

std::string GhostRecording::Encode() const {
  std::string bytes(kMagic, sizeof kMagic);
  PutU16(bytes, intervalMs_);
  const auto count = static_cast<uint32_t>(samples_.size());
  // The count goes out as two halves, low first: 70000 becomes 4464 and 1.
  PutU16(bytes, static_cast<uint16_t>(count & 0xffff));
  PutU16(bytes, static_cast<uint16_t>(count >> 16));
  bytes.reserve(kHeaderBytes + kSampleBytes * samples_.size());
  int64_t z = 0;
  for (const Sample& s : samples_) {
    PutU16(bytes, static_cast<uint16_t>(Short(s.x)));
    PutU16(bytes, static_cast<uint16_t>(Short(s.y)));
    PutU16(bytes, static_cast<uint16_t>(Short(s.z - z)));
    z = s.z;
  }
  return sky::Base64Encode(bytes);
}

std::optional<GhostRecording> GhostRecording::Decode(std::string_view text, std::string& error) {
  const std::optional<std::string> bytes = sky::Base64Decode(text);
  if (!bytes) {
    error = "it is not base64 text";
    return std::nullopt;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
  // The size test comes first so that memcmp and the header reads stay inside the data.
  if (bytes->size() < kHeaderBytes || std::memcmp(p, kMagic, sizeof kMagic) != 0) {
    error = "it does not start as a recorded run";
    return std::nullopt;
  }
  const uint16_t interval = GetU16(p + 4);
  const uint32_t count = GetU16(p + 6) | (static_cast<uint32_t>(GetU16(p + 8)) << 16);
  // The limits are checked before count sizes anything; a non-zero interval also keeps At from
  // dividing by zero.
  if (interval < 10 || interval > 1000 || count == 0 || count > kMaxSamples) {
    error = fmt::format("its interval ({} ms) or sample count ({}) is out of range", interval, count);
    return std::nullopt;
  }
  // Three samples need 10 + 18 = 28 bytes; exact equality keeps the loop below within the buffer.
  if (bytes->size() != kHeaderBytes + kSampleBytes * count) {
    error = fmt::format("it holds {} bytes where {} samples need {}", bytes->size(), count,
                        kHeaderBytes + kSampleBytes * count);
    return std::nullopt;
  }
  GhostRecording recording(interval);
  recording.samples_.reserve(count);
  int64_t z = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* s = p + kHeaderBytes + kSampleBytes * i;
    z += static_cast<int16_t>(GetU16(s + 4));
    recording.samples_.push_back({static_cast<int16_t>(GetU16(s)), static_cast<int16_t>(GetU16(s + 2)), z});
  }
  return recording;
}

}  // namespace skyvane
