// The running side of an animation controller, independent of scene objects: parameter values, the state each
// layer is in, cross-fades, exit times, triggers, events passed during an update, and the blended pose of every
// bound target. The Animator component feeds it frame time and copies the pose onto transforms.
// Bind() and SetController() allocate; Update() and Evaluate() do not.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Math.h"

namespace sky {

struct AnimatorStateInfo {
  int32_t shortNameHash = 0;
  int32_t fullPathHash = 0;
  int32_t tagHash = 0;
  // Unbounded for looping states: the integer part counts the loops done. Non-looping states keep counting past
  // 1 while they hold their last pose.
  float normalizedTime = 0.0f;
  float length = 0.0f;  // seconds of one pass at speed 1
  float speed = 1.0f;
  bool loop = false;

  bool IsName(std::string_view name) const;
  bool IsTag(std::string_view tag) const;
};

struct AnimatorTransitionInfo {
  float normalizedTime = 0.0f;  // progress of the cross-fade, 0 to 1
  float duration = 0.0f;        // seconds
  bool anyState = false;
};

// Local transform values of one animated target.
struct TransformPose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();
};

enum AnimatedProperty : uint8_t { kAnimatesPosition = 1, kAnimatesRotation = 2, kAnimatesScale = 4 };

// An event that playback passed during the last Update, with the state that carried it.
struct FiredAnimationEvent {
  const AnimationEvent* event = nullptr;
  int layer = 0;
  int32_t stateNameHash = 0;
  float weight = 0.0f;  // the state's blend weight when it fired
};

class AnimatorPlayback {
 public:
  static constexpr int kMaxFades = 4;  // states blending at once in one layer
  static constexpr size_t kMaxEventsPerUpdate = 32;

  AnimatorPlayback();

  // Swaps the controller: parameters and layers start over from the controller's defaults. Call Bind() after.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  bool HasController() const { return controller_ != nullptr; }

  // Resolves every channel of every clip to a target index (the resolver gives -1 for a path it cannot find)
  // and returns the number of targets. Rest poses default to identity; set them with SetRestPose.
  int Bind(const std::function<int(std::string_view path)>& resolve);
  void SetRestPose(int target, const TransformPose& pose);
  // Back to the default state of every layer and the default value of every parameter.
  void Reset();

  // Advances every layer by `dt` seconds (already multiplied by the animator's speed): time, transitions,
  // events. Evaluate() then blends the pose.
  void Update(float dt);
  void Evaluate();

  int targetCount() const { return int(pose_.size()); }
  const TransformPose& pose(int target) const { return pose_[size_t(target)]; }
  const TransformPose& restPose(int target) const { return rest_[size_t(target)]; }
  // Which properties of a target some clip of the controller moves (AnimatedProperty bits); others are left
  // alone so scripts and tweens may drive them.
  uint8_t animatedMask(int target) const { return mask_[size_t(target)]; }
  std::span<const FiredAnimationEvent> firedEvents() const { return {events_.data(), events_.size()}; }

  // Parameters, by name hash. Each returns false when the controller has no parameter of that name and type.
  bool SetFloat(int32_t id, float value);
  bool SetInteger(int32_t id, int32_t value);
  bool SetBool(int32_t id, bool value);
  bool SetTrigger(int32_t id);
  bool ResetTrigger(int32_t id);
  bool GetFloat(int32_t id, float& out) const;
  bool GetInteger(int32_t id, int32_t& out) const;
  bool GetBool(int32_t id, bool& out) const;  // bools and triggers
  bool HasParameter(int32_t id) const { return controller_ && controller_->FindParameter(id) >= 0; }

  int layerCount() const { return int(layers_.size()); }
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
  bool IsInTransition(int layer) const;

  // Jumps to a state. layer -1 means the first layer that has it. normalizedTime NaN keeps the current time when
  // the state is already playing and starts it from 0 otherwise. Returns false for an unknown state.
  bool Play(int32_t stateHash, int layer, float normalizedTime);
  // Cross-fades to a state over `duration` (seconds when fixed, else a fraction of the current state's length).
  // offset is the destination's start (seconds when fixed, else normalised); NaN means 0.
  bool CrossFade(int32_t stateHash, float duration, int layer, float offset, bool fixedTime);

 private:
  // Times are normalised (passes of the state): a blend tree's length changes with its weights, and its
  // children stay in step by sharing one normalised time.
  struct Fade {
    int state = 0;
    float time = 0.0f;
    float prevTime = 0.0f;
    float weight = 1.0f;
    float startWeight = 1.0f;
    bool entered = true;  // no time has passed since it started; exit times and events at its start count
  };
  struct Layer {
    Fade fades[kMaxFades];
    int fadeCount = 1;  // fades[0] is the current state; while in transition the last one is the destination
    bool inTransition = false;
    bool fromAnyState = false;
    float elapsed = 0.0f;
    float duration = 0.0f;
    float weight = 1.0f;
  };
  union Value {
    float f;
    int32_t i;
    bool b;
  };
  struct Accum {
    Vector3 position;
    Vector4 rotation;
    Vector3 scale;
    float wPosition, wRotation, wScale;
  };

  const AnimatorState& StateOf(int layer, const Fade& f) const;
  const AnimatorState& StateAt(int layer, int state) const;
  // Seconds of one pass at speed 1, and whether the state repeats.
  float LengthOf(const AnimatorState& s) const;
  bool LoopsOf(const AnimatorState& s) const;
  // Fills the child weights of a blend-tree state from the parameters.
  void TreeWeights(const AnimatorState& s, float* weights) const;
  void SampleClip(int clip, float normalizedTime, float weight);
  AnimatorStateInfo InfoOf(int layer, const Fade& f) const;
  int ParamIndex(int32_t id, AnimatorControllerParameterType type) const;
  int ResolveLayer(int32_t stateHash, int layer, int& state) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitTimeReached(int layer, const Fade& f, float exitTime) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  void StartTransition(int layer, int destState, float duration, float offset, bool anyState);
  void CompleteTransition(Layer& l);
  void EvaluateTransitions(int layer);
  void CollectEvents(int layer, const Fade& f);
  void Accumulate(int layer);

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> params_;
  std::vector<Layer> layers_;
  std::vector<std::vector<int>> channelTargets_;  // [clip][channel] -> target or -1
  std::vector<TransformPose> rest_, pose_;
  std::vector<uint8_t> mask_;
  std::vector<Accum> accum_;
  std::vector<FiredAnimationEvent> events_;
  bool eventOverflowLogged_ = false;
};

}  // namespace sky
