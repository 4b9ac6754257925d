/*
 * Connects an AnimatorPlayback, which computes states and poses, to the transforms below the
 * animator's object. Step binds node paths if that is pending, advances and evaluates the
 * playback, writes the pose and queues the events it passed; DeliverEvents later hands that queue
 * to the object's components. The two sides meet in targets_: index i there is target i in the
 * playback, for masks, rest poses and poses alike. Parameter and state calls first go through
 * Live, mostly by way of Ready, so a controller written straight into the field is picked up on
 * the next use.
 */
#include "platform/anim/Animator.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/anim/AnimFields.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/ClipLibrary.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace sky {

namespace {

// A channel's node path is relative to the animator's object. Models are often placed so that the file's own
// root node is the animator's object, or sits one level below it, so those two placements bind as well.
Transform* ResolvePath(Transform* root, std::string_view path) {
  // The direct path wins over both fallbacks. With an animator object "Robot", "Robot/Hips" first
  // looks for a child called "Robot" and only then for "Hips" directly below the animator.
  if (Transform* t = root->Find(path)) return t;
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  if (first == root->gameObject()->name()) {
    // A path that is just the root's own name has nothing left to look up, so it animates the
    // animator's object itself.
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->Find(path.substr(slash + 1))) return t;
  }
  // Covers a model placed one level down: "Hips" binds to "Model/Hips" when "Model" is a child.
  // The first child that has the path wins, so sibling order decides between two models with equal
  // node names.
  for (Transform* child : root->children())
    if (Transform* t = child->Find(path)) return t;
  return nullptr;
}

}  // namespace

// Controllers are resources: "resources/<name>.controller.json" (or plain .json) in the content folders.
void Animator::RegisterControllerLoader() {
  Resources::RegisterLoader(typeid(AnimatorController), {".controller.json", ".json"},
                            [](const std::string& name, const std::string& path) -> std::shared_ptr<Asset> {
                              std::string text;
                              if (!Content::ReadText(path, text)) {
                                Log::Error(fmt::format("Animator controller \"{}\": cannot read {}", name, path));
                                return nullptr;
                              }
                              return AnimatorController::FromJsonText(text, name, &ClipLibrary::Default());
                            });
}

AnimatorPlayback& Animator::Live() const {
  // The order matters: targets_, the masks and the rest poses still describe the old controller
  // here, so they must be used before SetController replaces it. Binding is only marked as
  // pending, and the next BindNow or Step resolves the paths.
  if (playback_.controller() != controller_) {
    RestoreRestPose();
    playback_.SetController(controller_);
    bindPending_ = true;
  }
  return playback_;
}

void Animator::RestoreRestPose() const {
  // Takes the smaller count because targets_ and the playback's targets can differ in number
  // between a controller change and the next bind.
  const size_t n = std::min(targets_.size(), size_t(playback_.targetCount()));
  for (size_t i = 0; i < n; ++i) {
    Transform* t = targets_[i].Get();
    if (!t) continue;
    // Restores only what the clips animate. A node with just a rotation channel keeps whatever
    // position and scale game code gave it.
    const uint8_t mask = playback_.animatedMask(int(i));
    const TransformPose& rest = playback_.restPose(int(i));
    if (mask & kAnimatesPosition) t->set_localPosition(rest.position);
    if (mask & kAnimatesRotation) t->set_localRotation(rest.rotation);
    if (mask & kAnimatesScale) t->set_localScale(rest.scale);
  }
}

void Animator::set_runtimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
  if (controller == controller_) return;
  controller_ = std::move(controller);
  // Swaps the playback at once, even on an inactive object. There the paths stay unbound until
  // Awake, Rebind or the first Step.
  Live();
  warned_.clear();
  warnedNoController_ = false;
  if (gameObject() && isActiveAndEnabled()) BindNow();
}

void Animator::Rebind() {
  // Must run before BindNow, which reads the transforms' current values as the new rest pose.
  RestoreRestPose();
  Live().Reset();
  BindNow();
}

void Animator::BindNow() {
  // Comes before the clear: if the controller changed, Live still needs the old targets_ to
  // restore their pose. It may also set bindPending_, which is why the flag is lowered only
  // afterwards.
  AnimatorPlayback& p = Live();
  targets_.clear();
  bindPending_ = false;
  if (!p.HasController() || !gameObject()) return;
  // One pointer captured, so the resolver fits inside the std::function and binding a pooled object that
  // wakes again allocates nothing.
  struct Binding {
    Animator* self;
    Transform* root;
    int missing = 0;
    std::string firstMissing;
  } b{this, transform()};
  p.Bind([bp = &b](std::string_view path) -> int {
    Transform* t = ResolvePath(bp->root, path);
    if (!t) {
      // Keeps the first unresolved path and counts the rest, so a model with many mismatched nodes
      // gives one warning instead of one per node.
      if (bp->missing++ == 0) bp->firstMissing = std::string(path);
      return -1;
    }
    auto& targets = bp->self->targets_;
    // Different paths can reach one transform, such as "Hips" and "Robot/Hips" under "Robot". Both
    // then get the same index, so the node has a single rest pose and is written once per step.
    for (size_t i = 0; i < targets.size(); ++i)
      if (targets[i].Get() == t) return int(i);
    targets.emplace_back(t);
    return int(targets.size() - 1);
  });
  const int missing = b.missing;
  const std::string& firstMissing = b.firstMissing;
  for (size_t i = 0; i < targets_.size(); ++i) {
    Transform* t = targets_[i].Get();
    p.SetRestPose(int(i), {t->localPosition(), t->localRotation(), t->localScale()});
  }
  if (missing > 0) {
    Log::Warning(
        fmt::format("Animator on '{}': {} animated node path(s) of controller '{}' are not below it "
                    "(first: '{}')",
                    GetName(), missing, controller_->name(), firstMissing));
  }
}

// ---- parameters ----

bool Animator::Ready(const char* what) const {
  // Live also brings playback_ in step with controller_, so callers that get true can use
  // playback_ directly and dereference controller_.
  if (Live().HasController()) return true;
  if (!warnedNoController_) {
    warnedNoController_ = true;
    Log::Warning(fmt::format("Animator on '{}' has no controller; {} is ignored", GetName(), what));
  }
  return false;
}

// Call only after Ready returned true, since the message reads controller_->name(). The id alone
// is remembered, so a name that was reported as a missing bool is not reported again as a missing
// float.
void Animator::WarnMissing(int id, std::string_view name, const char* kind) const {
  if (std::find(warned_.begin(), warned_.end(), id) != warned_.end()) return;
  warned_.push_back(id);
  // The overloads that take an id pass an empty name, which leaves only the number to report.
  if (name.empty()) {
    Log::Warning(fmt::format("Animator on '{}': controller '{}' has no {} parameter with id {}", GetName(),
                             controller_->name(), kind, id));
  } else {
    Log::Warning(fmt::format("Animator on '{}': controller '{}' has no {} parameter '{}'", GetName(),
                             controller_->name(), kind, name));
  }
}

// Shared path of all the setters: `set` forwards to one playback setter, and its false result is
// what triggers the missing-parameter warning. `what` names the call for the no-controller warning
// and `kind` the parameter type.
template <class Set>
void Animator::SetParameter(int id, std::string_view name, const char* what, const char* kind, Set&& set) {
  if (!Ready(what)) return;
  if (!set(playback_, id)) WarnMissing(id, name, kind);
}

// The name is hashed to an id and passed along only for the warning text. The id overloads skip
// the hashing, which suits calls made every frame.
void Animator::SetTrigger(std::string_view name) {
  SetParameter(StringToHash(name), name, "SetTrigger", "trigger",
               [](AnimatorPlayback& p, int id) { return p.SetTrigger(id); });
}
void Animator::SetTrigger(int id) {
  SetParameter(id, {}, "SetTrigger", "trigger", [](AnimatorPlayback& p, int i) { return p.SetTrigger(i); });
}
void Animator::ResetTrigger(std::string_view name) {
  SetParameter(StringToHash(name), name, "ResetTrigger", "trigger",
               [](AnimatorPlayback& p, int id) { return p.ResetTrigger(id); });
}
void Animator::ResetTrigger(int id) {
  SetParameter(id, {}, "ResetTrigger", "trigger", [](AnimatorPlayback& p, int i) { return p.ResetTrigger(i); });
}
void Animator::SetBool(std::string_view name, bool value) {
  SetParameter(StringToHash(name), name, "SetBool", "bool",
               [value](AnimatorPlayback& p, int id) { return p.SetBool(id, value); });
}
void Animator::SetBool(int id, bool value) {
  SetParameter(id, {}, "SetBool", "bool", [value](AnimatorPlayback& p, int i) { return p.SetBool(i, value); });
}
void Animator::SetFloat(std::string_view name, float value) {
  SetParameter(StringToHash(name), name, "SetFloat", "float",
               [value](AnimatorPlayback& p, int id) { return p.SetFloat(id, value); });
}
void Animator::SetFloat(int id, float value) {
  SetParameter(id, {}, "SetFloat", "float", [value](AnimatorPlayback& p, int i) { return p.SetFloat(i, value); });
}
void Animator::SetInteger(std::string_view name, int value) {
  SetParameter(StringToHash(name), name, "SetInteger", "int",
               [value](AnimatorPlayback& p, int id) { return p.SetInteger(id, value); });
}
void Animator::SetInteger(int id, int value) {
  SetParameter(id, {}, "SetInteger", "int", [value](AnimatorPlayback& p, int i) { return p.SetInteger(i, value); });
}

bool Animator::GetBool(std::string_view name) const {
  bool v = false;
  // Without a controller the && stops before the playback is asked, and the default in v is
  // returned. GetFloat and GetInteger follow the same pattern with 0.
  if (Ready("GetBool") && !playback_.GetBool(StringToHash(name), v)) WarnMissing(StringToHash(name), name, "bool");
  return v;
}
bool Animator::GetBool(int id) const {
  bool v = false;
  if (Ready("GetBool") && !playback_.GetBool(id, v)) WarnMissing(id, {}, "bool");
  return v;
}
float Animator::GetFloat(std::string_view name) const {
  float v = 0.0f;
  if (Ready("GetFloat") && !playback_.GetFloat(StringToHash(name), v)) WarnMissing(StringToHash(name), name, "float");
  return v;
}
float Animator::GetFloat(int id) const {
  float v = 0.0f;
  if (Ready("GetFloat") && !playback_.GetFloat(id, v)) WarnMissing(id, {}, "float");
  return v;
}
int Animator::GetInteger(std::string_view name) const {
  int32_t v = 0;
  if (Ready("GetInteger") && !playback_.GetInteger(StringToHash(name), v)) WarnMissing(StringToHash(name), name, "int");
  return v;
}
int Animator::GetInteger(int id) const {
  int32_t v = 0;
  if (Ready("GetInteger") && !playback_.GetInteger(id, v)) WarnMissing(id, {}, "int");
  return v;
}

// ---- states ----

int Animator::GetLayerIndex(std::string_view layerName) const {
  // Besides syncing, this guards the controller_ dereference below. With duplicate layer names the
  // lowest index is returned.
  if (!Live().HasController()) return -1;
  for (size_t i = 0; i < controller_->layers.size(); ++i)
    if (controller_->layers[i].name == layerName) return int(i);
  return -1;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!Ready("Play")) return;
  // Unlike a missing parameter, a missing state is logged on every failed call, here and in the
  // cross-fades.
  if (!playback_.Play(StringToHash(stateName), layer, normalizedTime))
    Log::Warning(fmt::format("Animator on '{}': Play could not find state '{}'", GetName(), stateName));
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  if (!Ready("Play")) return;
  if (!playback_.Play(stateHash, layer, normalizedTime))
    Log::Warning(fmt::format("Animator on '{}': Play could not find state {}", GetName(), stateHash));
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer, float offset) {
  if (!Ready("CrossFade")) return;
  // The final false makes the duration a fraction of the current state: 0.25 in a 2-second state
  // fades for 0.5 seconds. CrossFadeInFixedTime passes true, and the same 0.25 is then a quarter
  // of a second.
  if (!playback_.CrossFade(StringToHash(stateName), duration, layer, offset, false))
    Log::Warning(fmt::format("Animator on '{}': CrossFade could not find state '{}'", GetName(), stateName));
}

void Animator::CrossFade(int stateHash, float duration, int layer, float offset) {
  if (!Ready("CrossFade")) return;
  if (!playback_.CrossFade(stateHash, duration, layer, offset, false))
    Log::Warning(fmt::format("Animator on '{}': CrossFade could not find state {}", GetName(), stateHash));
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float duration, int layer, float offset) {
  if (!Ready("CrossFadeInFixedTime")) return;
  if (!playback_.CrossFade(StringToHash(stateName), duration, layer, offset, true))
    Log::Warning(fmt::format("Animator on '{}': CrossFadeInFixedTime could not find state '{}'", GetName(), stateName));
}

void Animator::CrossFadeInFixedTime(int stateHash, float duration, int layer, float offset) {
  if (!Ready("CrossFadeInFixedTime")) return;
  if (!playback_.CrossFade(stateHash, duration, layer, offset, true))
    Log::Warning(fmt::format("Animator on '{}': CrossFadeInFixedTime could not find state {}", GetName(), stateHash));
}

// ---- stepping ----

void Animator::Step(float deltaTime) {
  // Events from an earlier step that were never delivered are dropped here. The pointers go before
  // the owner is released, because that release may free the controller they point into.
  pending_.clear();
  pendingOwner_.reset();
  AnimatorPlayback& p = Live();
  if (!p.HasController()) return;
  // Has to precede Evaluate and ApplyPose, which work on the targets that binding sets up.
  if (bindPending_) BindNow();
  // Speed scales time before the playback sees it: 0.02 s at speed 1.5 advances 0.03 s, and speed
  // 0 holds the state while the pose is still evaluated and applied.
  p.Update(deltaTime * speed_);
  p.Evaluate();
  ApplyPose();
  const auto fired = p.firedEvents();
  if (!fired.empty()) {
    // Shares ownership of the controller that fired, so its events outlive a controller swap made
    // before or during delivery.
    pendingOwner_ = p.controller();
    for (const FiredAnimationEvent& e : fired) pending_.push_back(e.event);
  }
}

void Animator::ApplyPose() {
  const size_t n = std::min(targets_.size(), size_t(playback_.targetCount()));
  for (size_t i = 0; i < n; ++i) {
    Transform* t = targets_[i].Get();
    if (!t) continue;
    const uint8_t mask = playback_.animatedMask(int(i));
    const TransformPose& pose = playback_.pose(int(i));
    // Only write what changed: every write dirties the node's whole subtree.
    if ((mask & kAnimatesPosition) && t->localPosition() != pose.position) t->set_localPosition(pose.position);
    if ((mask & kAnimatesRotation)) {
      const Quaternion q = t->localRotation();
      // Compares the components exactly, so q and -q count as a change although they are the same
      // rotation.
      if (q.x != pose.rotation.x || q.y != pose.rotation.y || q.z != pose.rotation.z || q.w != pose.rotation.w)
        t->set_localRotation(pose.rotation);
    }
    if ((mask & kAnimatesScale) && t->localScale() != pose.scale) t->set_localScale(pose.scale);
  }
}

void Animator::DeliverEvents() {
  if (pending_.empty()) return;
  // Lets the code below notice that a handler destroyed this animator.
  Ref<Animator> self(this);
  // Moved out first: a handler may step this animator again.
  std::shared_ptr<const AnimatorController> owner = std::move(pendingOwner_);
  for (size_t i = 0; i < pending_.size(); ++i) {
    // A handler may have disabled or destroyed the animator, in which case the remaining events of
    // this step are dropped.
    if (!self || !isActiveAndEnabled()) break;
    // Refers to data inside the controller, not to pending_. It therefore stays usable for the
    // warning even if a handler's nested Advance has emptied the queue.
    const AnimationEvent& e = *pending_[i];
    if (AnimationEvents::Dispatch(*gameObject(), e) == 0) {
      // Event names share warned_ with parameter ids. An event named like an already reported
      // parameter is not reported again.
      const int id = AnimatorNameHash(e.functionName);
      if (std::find(warned_.begin(), warned_.end(), id) == warned_.end()) {
        warned_.push_back(id);
        Log::Warning(fmt::format("Animator on '{}': animation event '{}' has no receiver on the object", GetName(),
                                 e.functionName));
      }
    }
  }
  if (self) pending_.clear();
}

void Animator::Advance(float deltaTime) {
  // Skips the system's checks: the update mode is not consulted, and a step of 0 still evaluates
  // and writes the pose, where the system would pass over the animator.
  Step(deltaTime);
  DeliverEvents();
}

// ---- lifecycle ----

void Animator::Awake() {
  // Reserved up front so that Step can queue events without allocating, as long as they stay
  // within this count.
  pending_.reserve(AnimatorPlayback::kMaxEventsPerUpdate);
  if (Live().HasController()) BindNow();
}

void Animator::OnEnable() {
  // The first enable skips the reset, so parameters set or states played before it are kept. Later
  // enables start over unless keepStateOnDisable_ is set.
  if (wasDisabled_ && !keepStateOnDisable_) Live().Reset();
  wasDisabled_ = false;
  AnimationSystem::Get().Add(this);
}

void Animator::OnDisable() {
  wasDisabled_ = true;
  pending_.clear();
  pendingOwner_.reset();
  // Uses Find rather than Get, so disabling never creates a system. If the system is walking its
  // list at this moment, it leaves a null entry and closes the gap after the walk.
  if (AnimationSystem* s = AnimationSystem::Find()) s->Remove(this);
}

void Animator::OnDestroy() {
  // If OnDisable already removed the animator, systemIndex_ is -1 and Remove returns without
  // touching the list.
  if (AnimationSystem* s = AnimationSystem::Find()) s->Remove(this);
}

void Animator::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  // A visitor that writes here bypasses set_runtimeAnimatorController; Live sees the difference on
  // the next use and swaps then. Current states, parameter values and bindings are not visited.
  v("runtimeAnimatorController", controller_);
  v("speed", speed_);
  v("updateMode", updateMode_);
  v("keepAnimatorStateOnDisable", keepStateOnDisable_);
}

}  // namespace sky
