// The animator component: plays an animation controller on the object and the nodes below it. Game code sets
// parameters and reads state; once a frame, after Update, the animation system advances it on game time (or
// real time in UnscaledTime mode), writes the blended pose onto the bound transforms and then delivers the
// animation events that playback passed.
#pragma once

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorPlayback.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace sky {

class Transform;

// AnimatePhysics steps like Normal: animated bodies here are moved by tweens and movement code, not by clips.
enum class AnimatorUpdateMode : int32_t { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

class Animator : public Behaviour {
 public:
  static int StringToHash(std::string_view name) { return AnimatorNameHash(name); }
  // Lets Resources::Load<AnimatorController> read controller files.
  static void RegisterControllerLoader();

  // ---- the controller ----
  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
  // Swapping the controller starts its states and parameters over and binds it again.
  void set_runtimeAnimatorController(std::shared_ptr<AnimatorController> controller);
  // Binds the controller's clips to the nodes below this object again (after the hierarchy changed) and starts
  // states and parameters over.
  void Rebind();
  bool isInitialized() const { return Live().HasController(); }

  float speed() const { return speed_; }
  void set_speed(float s) { speed_ = s; }
  AnimatorUpdateMode updateMode() const { return updateMode_; }
  void set_updateMode(AnimatorUpdateMode m) { updateMode_ = m; }
  // By default a disabled animator starts over from its default states when it is enabled again.
  bool keepAnimatorStateOnDisable() const { return keepStateOnDisable_; }
  void set_keepAnimatorStateOnDisable(bool keep) { keepStateOnDisable_ = keep; }

  // ---- parameters ----
  // A name or id the controller does not have is ignored, with one warning per animator and name.
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;
  int parameterCount() const { return controller_ ? int(controller_->parameters.size()) : 0; }

  // ---- states ----
  int layerCount() const { return Live().layerCount(); }
  int GetLayerIndex(std::string_view layerName) const;
  float GetLayerWeight(int layer) const { return Live().GetLayerWeight(layer); }
  void SetLayerWeight(int layer, float weight) { Live().SetLayerWeight(layer, weight); }
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const { return Live().GetCurrentAnimatorStateInfo(layer); }
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const { return Live().GetNextAnimatorStateInfo(layer); }
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const { return Live().GetAnimatorTransitionInfo(layer); }
  bool IsInTransition(int layer) const { return Live().IsInTransition(layer); }

  // Jumps to a state (layer -1: the first layer that has it). Without a time, a state already playing keeps
  // its time and any other starts from 0.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = std::nanf(""));
  void Play(int stateHash, int layer = -1, float normalizedTime = std::nanf(""));
  // Cross-fades over a fraction of the current state's length; the offset is the destination's normalised start.
  void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                 float normalizedTimeOffset = std::nanf(""));
  void CrossFade(int stateHash, float normalizedTransitionDuration, int layer = -1,
                 float normalizedTimeOffset = std::nanf(""));
  // The same with the duration and offset in seconds.
  void CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration, int layer = -1,
                            float fixedTimeOffset = 0.0f);
  void CrossFadeInFixedTime(int stateHash, float fixedTransitionDuration, int layer = -1, float fixedTimeOffset = 0.0f);

  // Advances by `deltaTime` seconds (times speed), applies the pose and delivers events. The animation system
  // calls it once a frame; tests and tools may call it directly.
  void Advance(float deltaTime);
  // The playback behind the component, for tools and tests.
  const AnimatorPlayback& playback() const { return Live(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  friend class AnimationSystem;

  // Advances and poses without delivering events; the system delivers them after every animator has moved.
  void Step(float deltaTime);
  void DeliverEvents();
  bool HasPendingEvents() const { return !pending_.empty(); }
  AnimatorPlayback& Live() const;
  // Puts what the current binding moves back to its rest pose, so a new binding records the true rest.
  void RestoreRestPose() const;
  void BindNow();
  void ApplyPose();
  // True when a controller is playing; otherwise warns once that `what` is ignored.
  bool Ready(const char* what) const;
  void WarnMissing(int id, std::string_view name, const char* kind) const;
  template <class Set>
  void SetParameter(int id, std::string_view name, const char* what, const char* kind, Set&& set);

  std::shared_ptr<AnimatorController> controller_;
  float speed_ = 1.0f;
  AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
  bool keepStateOnDisable_ = false;

  // Kept in step with controller_ lazily: a scene file or a copy writes the field directly.
  mutable AnimatorPlayback playback_;
  mutable bool bindPending_ = true;
  mutable std::vector<Ref<Transform>> targets_;
  // Events passed in the last step, waiting for delivery; the controller they live in is held until then.
  std::vector<const AnimationEvent*> pending_;
  std::shared_ptr<const AnimatorController> pendingOwner_;
  bool wasDisabled_ = false;
  int systemIndex_ = -1;
  // Warned once each, so a per-frame SetFloat on a missing parameter does not flood the log.
  mutable std::vector<int> warned_;
  mutable bool warnedNoController_ = false;
};

}  // namespace sky
