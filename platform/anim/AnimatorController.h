// The animation controller asset: named parameters with defaults, and layers of states joined by transitions.
// Read from JSON (see FromJson for the layout); clips are loaded from glTF files through a ClipLibrary.
// Everything is resolved to indices at load time, so playback never looks up a name.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Asset.h"

namespace sky {

class ClipLibrary;

enum class AnimatorControllerParameterType : int32_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode : int32_t { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

// Stable 32-bit id of a state, tag or parameter name (FNV-1a), the value Animator::StringToHash gives.
int32_t AnimatorNameHash(std::string_view name);

struct AnimatorControllerParameter {
  std::string name;
  int32_t nameHash = 0;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int32_t defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  int parameter = -1;  // index into the controller's parameters
  float threshold = 0.0f;
};

struct AnimatorTransition {
  int destination = -1;  // state index in the same layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;  // normalised time of the source state
  float duration = 0.0f;  // cross-fade; seconds, or a fraction of the source state with hasFixedDuration off
  bool hasFixedDuration = true;
  float offset = 0.0f;  // normalised start time in the destination
  // Any-state transitions only. Left on, a bool condition that stays true restarts the target every frame, so
  // turn it off for those; triggers are consumed and restart it once per firing.
  bool canTransitionToSelf = true;
};

// A clip as a state plays it: the sampled data, shared with every controller that uses the same file, plus the
// loop flag and events this controller gives it.
struct AnimatorClipSlot {
  std::string key;
  std::shared_ptr<const AnimationClip> clip;
  bool loop = false;
  std::vector<AnimationEvent> events;  // sorted by normalisedTime
};

// Several clips blended by float parameters, played in step (all at the same normalised time). 1D blends the two
// children whose thresholds bracket the parameter; 2D weights children by their positions around the point
// (X, Y), freeform, so any layout of positions works.
enum class BlendTreeType : int32_t { Simple1D = 0, Freeform2D = 1 };

struct BlendTreeChild {
  int clip = -1;
  float threshold = 0.0f;  // 1D
  Vector2 position;        // 2D
};

struct AnimatorBlendTree {
  static constexpr size_t kMaxChildren = 16;
  BlendTreeType type = BlendTreeType::Simple1D;
  int parameterX = -1;  // float parameters
  int parameterY = -1;
  std::vector<BlendTreeChild> children;  // 1D: sorted by threshold
};

struct AnimatorState {
  std::string name;
  int32_t nameHash = 0;
  int32_t fullPathHash = 0;  // "<layer name>.<state name>"
  std::string tag;
  int32_t tagHash = 0;
  int clip = -1;                // index into clips(), or -1 for a state that plays nothing (or a blend tree)
  AnimatorBlendTree blendTree;  // used when it has children
  float speed = 1.0f;
  std::vector<AnimatorTransition> transitions;
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1.0f;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;
};

// A shared asset: loaded once by name (Resources::Load<AnimatorController>) and played by any number of
// animators. Its name is the resource name.
class AnimatorController : public Asset {
 public:
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorControllerLayer> layers;
  std::vector<AnimatorClipSlot> clips;

  // Builds a controller from its JSON form:
  //   { "parameters": [ {"name": "isMoving", "type": "Bool", "default": false}, ... ],
  //     "clips": { "Fly": {"source": "models/avatar.glb", "animation": "Fly", "loop": true,
  //                        "events": [ {"time": 0.5, "function": "MetalHit", "string": "", "float": 0, "int": 0} ]} },
  //     "layers": [ {"name": "Base Layer", "weight": 1, "defaultState": "Idle",
  //                  "states": [ {"name": "Idle", "clip": "Fly", "speed": 1, "tag": "",
  //                               (or "blendTree": {"type": "1D", "parameter": "X", "children": [
  //                                  {"clip": "Left", "threshold": -1}, {"clip": "Fly", "threshold": 0}, ...]},
  //                                or {"type": "2D", "parameterX": "X", "parameterY": "Y", "children": [
  //                                  {"clip": "Fly", "position": [0, 0]}, ...]})
  //                               "transitions": [ {"to": "Run", "conditions": [ {"parameter": "isMoving",
  //                                  "mode": "If"} ], "duration": 0.25, "hasExitTime": false, "exitTime": 0.75,
  //                                  "fixedDuration": true, "offset": 0} ] } ],
  //                  "anyState": [ {"to": "Hit1", "conditions": [...], "canTransitionToSelf": true} ] } ] }
  // Clip sources are paths inside the library's root. A mistake in the data logs a line naming the controller
  // and the entry; a mistake that leaves nothing playable (no layers, a bad default state) gives nullptr.
  static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& data, std::string_view name,
                                                      ClipLibrary* library);
  static std::shared_ptr<AnimatorController> FromJsonText(std::string_view text, std::string_view name,
                                                          ClipLibrary* library);

  int FindParameter(int32_t nameHash) const;
  // Matches a state's short name or its "<layer>.<state>" full path.
  int FindState(int layer, int32_t nameHash) const;
  // Checks indices and fills hashes; call after building a controller in code. Returns false (and logs) when a
  // transition, condition, clip or default state points nowhere.
  bool Finish();
  // Time one pass of a clip takes at speed 1: its length, or 1 s for no clip or a clip of a single key (so exit
  // times still mean something). A blend tree's length depends on its weights (see AnimatorPlayback).
  float ClipLength(int clip) const;
  bool ClipLoops(int clip) const;
  // Child weights of a blend tree for parameter values x and y; writes children.size() weights summing to 1.
  static void BlendWeights(const AnimatorBlendTree& tree, float x, float y, float* weights);
};

}  // namespace sky
