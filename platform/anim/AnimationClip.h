// Keyframed node-transform animation: channels that move one node's translation, rotation or scale over time,
// addressed by the node's name path below the animated object ("Hips/Spine/Head"), plus named events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace sky {

enum class AnimationProperty : uint8_t { Translation = 0, Rotation = 1, Scale = 2 };
enum class CurveInterpolation : uint8_t { Step = 0, Linear = 1, CubicSpline = 2 };

struct AnimationChannel {
  std::string path;
  AnimationProperty property = AnimationProperty::Translation;
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  // Key times in seconds, ascending. Values hold Components() floats per key; cubic-spline keys hold three
  // groups (in-tangent, value, out-tangent) as glTF lays them out.
  std::vector<float> times;
  std::vector<float> values;

  int Components() const { return property == AnimationProperty::Rotation ? 4 : 3; }
  bool IsValid() const;
  // Rotation channels come back as a normalised quaternion (x, y, z, w); the others in x, y, z.
  Vector4 Sample(float time) const;
};

// A method called by name on the animated object's behaviours when playback passes `normalizedTime`.
struct AnimationEvent {
  float normalizedTime = 0.0f;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
};

class AnimationClip {
 public:
  std::string name;
  float length = 0.0f;
  bool loop = false;
  std::vector<AnimationChannel> channels;
  std::vector<AnimationEvent> events;  // sorted by normalizedTime

  // Recomputes `length` from the channels' last keys and sorts events; call after filling the clip by hand.
  void Finish();
};

}  // namespace sky
