/*
 * Plays a shared, read-only AnimatorController for one animator: it keeps the parameter values,
 * the fades running in each layer and the resulting pose. Update moves time on, gathers events and
 * starts transitions, while Evaluate turns the current fades into a pose, so the two can be called
 * apart. In a layer, fades[0] is the current state and later entries are cross-fade destinations,
 * the newest last. SetController comes first, then Bind to map clip channels to targets, then
 * SetRestPose for each target; until Bind has found a target, Evaluate does nothing. Indices from
 * the controller are used unchecked, so it must have passed Finish.
 */
#include "platform/anim/AnimatorPlayback.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/Log.h"

namespace sky {

// Accepts the short name or the full "<layer>.<state>" path, matching what FindState accepts.
bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int32_t h = AnimatorNameHash(name);
  return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const { return AnimatorNameHash(tag) == tagHash; }

// Reserved once up front; clear() keeps the room and CollectEvents stops at the same limit, so
// gathering events need not allocate during play.
AnimatorPlayback::AnimatorPlayback() { events_.reserve(kMaxEventsPerUpdate); }

// Drops everything sized or filled for the old controller. Fired events are made from addresses
// inside its clip slots, so they must not outlive it. The bindings go too, so Bind and SetRestPose
// have to be called again.
void AnimatorPlayback::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  channelTargets_.clear();
  rest_.clear();
  pose_.clear();
  mask_.clear();
  accum_.clear();
  events_.clear();
  Reset();
}

// Returns parameters, layers and pose to their starting values but keeps the binding and the rest
// pose, so no new Bind is needed.
void AnimatorPlayback::Reset() {
  events_.clear();
  if (!controller_) {
    params_.clear();
    layers_.clear();
    return;
  }
  params_.assign(controller_->parameters.size(), Value{});
  for (size_t i = 0; i < params_.size(); ++i) {
    const auto& p = controller_->parameters[i];
    switch (p.type) {
      case AnimatorControllerParameterType::Float:
        params_[i].f = p.defaultFloat;
        break;
      case AnimatorControllerParameterType::Int:
        params_[i].i = p.defaultInt;
        break;
      case AnimatorControllerParameterType::Bool:
        params_[i].b = p.defaultBool;
        break;
      case AnimatorControllerParameterType::Trigger:
        params_[i].b = false;
        break;
    }
  }
  layers_.assign(controller_->layers.size(), Layer{});
  for (size_t i = 0; i < layers_.size(); ++i) {
    Layer& l = layers_[i];
    l.fades[0] = Fade{};
    l.fades[0].state = controller_->layers[i].defaultState;
    // The base layer always counts fully; the others start at their authored weight.
    l.weight = i == 0 ? 1.0f : controller_->layers[i].defaultWeight;
  }
  // rest_ and pose_ are resized together in Bind and cleared together in SetController, so one
  // index serves both.
  for (size_t t = 0; t < pose_.size(); ++t) pose_[t] = rest_[t];
}

// Asks resolve for the target of each channel path; a negative answer means the channel moves
// nothing. Returns the number of targets, one more than the highest index: answers 0, 4 and -1
// give 5. Rest poses are wiped here, so SetRestPose has to follow.
int AnimatorPlayback::Bind(const std::function<int(std::string_view path)>& resolve) {
  // The lists are refilled rather than rebuilt, so binding the same controller again keeps their room.
  int count = 0;
  if (!controller_) channelTargets_.clear();
  if (controller_) {
    channelTargets_.resize(controller_->clips.size());
    for (size_t c = 0; c < controller_->clips.size(); ++c) {
      const auto& clip = controller_->clips[c].clip;
      if (!clip) {
        channelTargets_[c].clear();
        continue;
      }
      channelTargets_[c].assign(clip->channels.size(), -1);
      for (size_t k = 0; k < clip->channels.size(); ++k) {
        const int target = resolve(clip->channels[k].path);
        channelTargets_[c][k] = target;
        if (target >= count) count = target + 1;
      }
    }
  }
  rest_.assign(size_t(count), TransformPose{});
  pose_.assign(size_t(count), TransformPose{});
  mask_.assign(size_t(count), 0);
  accum_.assign(size_t(count), Accum{});
  if (controller_) {
    // The masks gather what any clip of the controller can move, whichever layer plays it.
    // Evaluate depends on this to put those properties back to rest. Slots without a clip have an
    // empty target list, so the clip is not dereferenced for them.
    for (size_t c = 0; c < channelTargets_.size(); ++c) {
      for (size_t k = 0; k < channelTargets_[c].size(); ++k) {
        const int target = channelTargets_[c][k];
        if (target < 0) continue;
        switch (controller_->clips[c].clip->channels[k].property) {
          case AnimationProperty::Translation:
            mask_[size_t(target)] |= kAnimatesPosition;
            break;
          case AnimationProperty::Rotation:
            mask_[size_t(target)] |= kAnimatesRotation;
            break;
          case AnimationProperty::Scale:
            mask_[size_t(target)] |= kAnimatesScale;
            break;
        }
      }
    }
  }
  return count;
}

// Also writes the pose, so the target shows its rest pose before the first Evaluate. Targets
// outside the range Bind set up are ignored.
void AnimatorPlayback::SetRestPose(int target, const TransformPose& pose) {
  if (target < 0 || size_t(target) >= rest_.size()) return;
  rest_[size_t(target)] = pose;
  pose_[size_t(target)] = pose;
}

const AnimatorState& AnimatorPlayback::StateOf(int layer, const Fade& f) const { return StateAt(layer, f.state); }

const AnimatorState& AnimatorPlayback::StateAt(int layer, int state) const {
  return controller_->layers[size_t(layer)].states[size_t(state)];
}

// The caller's array needs room for kMaxChildren weights; Finish refuses trees with more. A 1D
// tree has no Y parameter and passes 0 for it.
void AnimatorPlayback::TreeWeights(const AnimatorState& s, float* weights) const {
  const AnimatorBlendTree& tree = s.blendTree;
  float x = tree.parameterX >= 0 ? params_[size_t(tree.parameterX)].f : 0.0f;
  float y = tree.parameterY >= 0 ? params_[size_t(tree.parameterY)].f : 0.0f;
  // A stray NaN from game code would otherwise spread into every node the tree moves.
  if (!std::isfinite(x)) x = 0.0f;
  if (!std::isfinite(y)) y = 0.0f;
  AnimatorController::BlendWeights(tree, x, y, weights);
}

// A tree's length is the weighted mean of its children's lengths, so it shifts with the
// parameters: weights 0.25 and 0.75 on clips of 1.2 s and 0.8 s give 0.9 s.
float AnimatorPlayback::LengthOf(const AnimatorState& s) const {
  if (s.blendTree.children.empty()) return controller_->ClipLength(s.clip);
  float w[AnimatorBlendTree::kMaxChildren];
  TreeWeights(s, w);
  float length = 0.0f;
  for (size_t i = 0; i < s.blendTree.children.size(); ++i)
    length += w[i] * controller_->ClipLength(s.blendTree.children[i].clip);
  // Update and CrossFade divide by this, so it must not come out as zero.
  return length > 1e-4f ? length : 1.0f;
}

// One looping child is enough for the whole tree to count as looping. This only feeds the state
// info; sampling and events use each clip's own flag.
bool AnimatorPlayback::LoopsOf(const AnimatorState& s) const {
  if (s.blendTree.children.empty()) return controller_->ClipLoops(s.clip);
  for (const BlendTreeChild& c : s.blendTree.children)
    if (controller_->ClipLoops(c.clip)) return true;
  return false;
}

AnimatorStateInfo AnimatorPlayback::InfoOf(int layer, const Fade& f) const {
  const AnimatorState& s = StateOf(layer, f);
  AnimatorStateInfo info;
  info.shortNameHash = s.nameHash;
  info.fullPathHash = s.fullPathHash;
  info.tagHash = s.tagHash;
  info.length = LengthOf(s);
  info.normalizedTime = f.time;
  info.speed = s.speed;
  info.loop = LoopsOf(s);
  return info;
}

// ---- parameters ----

int AnimatorPlayback::ParamIndex(int32_t id, AnimatorControllerParameterType type) const {
  // Checking the type as well as the hash keeps a setter from writing a member of Value that the
  // parameter does not use. On a mismatch the setters and getters return false and change nothing.
  if (!controller_) return -1;
  const int i = controller_->FindParameter(id);
  if (i < 0 || controller_->parameters[size_t(i)].type != type) return -1;
  return i;
}

bool AnimatorPlayback::SetFloat(int32_t id, float value) {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Float);
  if (i < 0) return false;
  params_[size_t(i)].f = value;
  return true;
}

bool AnimatorPlayback::SetInteger(int32_t id, int32_t value) {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Int);
  if (i < 0) return false;
  params_[size_t(i)].i = value;
  return true;
}

bool AnimatorPlayback::SetBool(int32_t id, bool value) {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Bool);
  if (i < 0) return false;
  params_[size_t(i)].b = value;
  return true;
}

bool AnimatorPlayback::SetTrigger(int32_t id) {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Trigger);
  if (i < 0) return false;
  // Stays set over any number of updates until a transition that tests it is taken, or
  // ResetTrigger or Reset clears it.
  params_[size_t(i)].b = true;
  return true;
}

bool AnimatorPlayback::ResetTrigger(int32_t id) {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Trigger);
  if (i < 0) return false;
  params_[size_t(i)].b = false;
  return true;
}

bool AnimatorPlayback::GetFloat(int32_t id, float& out) const {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Float);
  if (i < 0) return false;
  out = params_[size_t(i)].f;
  return true;
}

bool AnimatorPlayback::GetInteger(int32_t id, int32_t& out) const {
  const int i = ParamIndex(id, AnimatorControllerParameterType::Int);
  if (i < 0) return false;
  out = params_[size_t(i)].i;
  return true;
}

bool AnimatorPlayback::GetBool(int32_t id, bool& out) const {
  int i = ParamIndex(id, AnimatorControllerParameterType::Bool);
  // Triggers live in the same bool member, so a pending one can be read here without using it up.
  if (i < 0) i = ParamIndex(id, AnimatorControllerParameterType::Trigger);
  if (i < 0) return false;
  out = params_[size_t(i)].b;
  return true;
}

// ---- layers and states ----

float AnimatorPlayback::GetLayerWeight(int layer) const {
  if (layer < 0 || size_t(layer) >= layers_.size()) return 0.0f;
  return layers_[size_t(layer)].weight;
}

void AnimatorPlayback::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || size_t(layer) >= layers_.size()) return;  // the base layer stays at full weight
  layers_[size_t(layer)].weight = Mathf::Clamp01(weight);
}

AnimatorStateInfo AnimatorPlayback::GetCurrentAnimatorStateInfo(int layer) const {
  if (!controller_ || layer < 0 || size_t(layer) >= layers_.size()) return {};
  // During a cross-fade this is still the state being left; the destination becomes current only
  // in CompleteTransition.
  return InfoOf(layer, layers_[size_t(layer)].fades[0]);
}

AnimatorStateInfo AnimatorPlayback::GetNextAnimatorStateInfo(int layer) const {
  if (!IsInTransition(layer)) return {};
  const Layer& l = layers_[size_t(layer)];
  // After an interruption several destinations can be running; the newest is the one the layer is
  // heading for.
  return InfoOf(layer, l.fades[l.fadeCount - 1]);
}

AnimatorTransitionInfo AnimatorPlayback::GetAnimatorTransitionInfo(int layer) const {
  if (!IsInTransition(layer)) return {};
  const Layer& l = layers_[size_t(layer)];
  AnimatorTransitionInfo info;
  info.duration = l.duration;
  info.normalizedTime = l.duration > 0.0f ? Mathf::Clamp01(l.elapsed / l.duration) : 1.0f;
  info.anyState = l.fromAnyState;
  return info;
}

bool AnimatorPlayback::IsInTransition(int layer) const {
  return controller_ && layer >= 0 && size_t(layer) < layers_.size() && layers_[size_t(layer)].inTransition;
}

// A negative layer means "search them all", and the lowest layer with a match wins. Returns -1
// when nothing matches, so callers test the layer and need not test the state.
int AnimatorPlayback::ResolveLayer(int32_t stateHash, int layer, int& state) const {
  if (!controller_) return -1;
  if (layer >= 0) {
    state = controller_->FindState(layer, stateHash);
    return state >= 0 ? layer : -1;
  }
  for (int i = 0; i < int(controller_->layers.size()); ++i) {
    state = controller_->FindState(i, stateHash);
    if (state >= 0) return i;
  }
  return -1;
}

// Switches at once and drops any running cross-fade. Conditions are not consulted and triggers are
// left alone.
bool AnimatorPlayback::Play(int32_t stateHash, int layer, float normalizedTime) {
  int state = -1;
  layer = ResolveLayer(stateHash, layer, state);
  if (layer < 0) return false;
  Layer& l = layers_[size_t(layer)];
  float time = 0.0f;
  // NaN stands for "no time given". Asking for the state that already plays alone then carries on
  // from where it is; any other case starts at 0.
  if (std::isnan(normalizedTime)) {
    if (l.fades[0].state == state && !l.inTransition) time = l.fades[0].time;
  } else {
    time = normalizedTime;
  }
  // Time and previous time start equal and the fade is marked as entered, so an event lying
  // exactly at the start time fires on the next update.
  l.fades[0] = Fade{state, time, time, 1.0f, 1.0f, true};
  l.fadeCount = 1;
  l.inTransition = false;
  return true;
}

// With fixedTime both duration and offset are in seconds; without it, duration is a fraction of
// the current state's length and offset is already normalised. For a 2 s source, 0.25 means half a
// second.
bool AnimatorPlayback::CrossFade(int32_t stateHash, float duration, int layer, float offset, bool fixedTime) {
  int state = -1;
  layer = ResolveLayer(stateHash, layer, state);
  if (layer < 0) return false;
  const Layer& l = layers_[size_t(layer)];
  const float sourceLength = LengthOf(StateOf(layer, l.fades[0]));
  const float destLength = LengthOf(StateAt(layer, state));
  if (std::isnan(offset)) offset = 0.0f;
  const float seconds = std::max(0.0f, fixedTime ? duration : duration * sourceLength);
  // Fades keep normalised time, so an offset of 0.5 s into a 2 s state becomes 0.25. LengthOf is
  // above zero, so the division holds.
  StartTransition(layer, state, seconds, fixedTime ? offset / destLength : offset, false);
  return true;
}

// ---- transitions ----

bool AnimatorPlayback::ConditionsHold(const AnimatorTransition& t) const {
  // All conditions must hold, and an empty list holds, which is how a transition with only an exit
  // time gets through. Nothing is changed here; triggers are cleared only once the transition is
  // really taken.
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = params_[size_t(c.parameter)];
    const auto type = controller_->parameters[size_t(c.parameter)].type;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = v.b;
        break;
      case AnimatorConditionMode::IfNot:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        // Integers and floats sit in separate members of Value, so the type decides which one to
        // compare.
        ok = type == AnimatorControllerParameterType::Int ? float(v.i) > c.threshold : v.f > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = type == AnimatorControllerParameterType::Int ? float(v.i) < c.threshold : v.f < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        // Thresholds are stored as floats, so the value is rounded to the nearest integer before
        // comparing.
        ok = v.i == int32_t(std::lround(c.threshold));
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v.i != int32_t(std::lround(c.threshold));
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// True when this update carried the state across its exit time. Below 1 the exit time comes round once per pass
// (so a transition whose conditions turn true late waits for the next pass); from 1 up it comes once.
bool AnimatorPlayback::ExitTimeReached(int layer, const Fade& f, float exitTime) const {
  // Time that runs backwards, as with a negative speed, never reaches an exit time.
  const float prev = f.prevTime, now = f.time;
  if (now < prev) return false;
  // A state that has just been entered also counts its starting point, so one started exactly at
  // the exit time can still leave.
  if (exitTime >= 1.0f) return (f.entered ? prev <= exitTime : prev < exitTime) && now >= exitTime;
  // Finds the first exit point at or after prev. With exit time 0.75, prev 1.7 and now 1.8,
  // ceil(0.95) is 1, the point is 1.75, and it was passed.
  float point = exitTime + std::max(0.0f, std::ceil(prev - exitTime));
  // A point exactly at prev was reached by the previous update, so it moves on one pass; otherwise
  // it would count twice.
  if (point <= prev && !f.entered) point += 1.0f;
  return point <= now;
}

// Clears every trigger the transition tests. Layers share the parameters and are updated in order,
// so a trigger used by a lower layer is gone for the higher ones in that same update.
void AnimatorPlayback::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (controller_->parameters[size_t(c.parameter)].type == AnimatorControllerParameterType::Trigger)
      params_[size_t(c.parameter)].b = false;
}

// Duration is in seconds and offset in normalised time; callers convert beforehand. The new
// destination joins as the last fade with weight 0, and Update raises it from there.
void AnimatorPlayback::StartTransition(int layer, int destState, float duration, float offset, bool anyState) {
  Layer& l = layers_[size_t(layer)];
  // The fades already playing keep the share they have now and all give it up as the destination comes in.
  for (int i = 0; i < l.fadeCount; ++i) l.fades[i].startWeight = l.fades[i].weight;
  if (l.fadeCount == kMaxFades) {
    // Full: drop the faintest of the older destinations (never the current state) and share its weight out.
    int drop = 1;
    for (int i = 2; i < l.fadeCount; ++i)
      if (l.fades[i].startWeight < l.fades[drop].startWeight) drop = i;
    const float lost = l.fades[drop].startWeight;
    for (int i = drop; i + 1 < l.fadeCount; ++i) l.fades[i] = l.fades[i + 1];
    --l.fadeCount;
    // Dividing by what is left brings the shares back to a sum of 1: of 0.5, 0.1 and 0.4 the 0.1
    // goes, leaving about 0.56 and 0.44. If almost nothing is left they are split evenly.
    const float kept = 1.0f - lost;
    for (int i = 0; i < l.fadeCount; ++i)
      l.fades[i].startWeight = kept > 1e-6f ? l.fades[i].startWeight / kept : 1.0f / float(l.fadeCount);
  }
  Fade& dest = l.fades[l.fadeCount++];
  dest = Fade{destState, offset, offset, 0.0f, 0.0f, true};
  l.inTransition = true;
  l.fromAnyState = anyState;
  l.elapsed = 0.0f;
  l.duration = duration;
  // A zero duration switches at once; waiting for the next Update would show the old state for one
  // more frame.
  if (duration <= 0.0f) CompleteTransition(l);
}

void AnimatorPlayback::CompleteTransition(Layer& l) {
  // Copied first because the slot it moves to belongs to another fade. Its time and entered flag
  // come along, so the state plays on without a jump.
  Fade dest = l.fades[l.fadeCount - 1];
  dest.weight = dest.startWeight = 1.0f;
  l.fades[0] = dest;
  l.fadeCount = 1;
  l.inTransition = false;
}

// Takes at most one transition per layer and update, and the first match in list order wins.
// Any-state transitions are tried before those of the current state, and their exit times are
// measured on the current state too.
void AnimatorPlayback::EvaluateTransitions(int layer) {
  Layer& l = layers_[size_t(layer)];
  const AnimatorControllerLayer& def = controller_->layers[size_t(layer)];
  const Fade& current = l.fades[0];
  // During a cross-fade this is the newest destination, so canTransitionToSelf also stops a
  // transition from restarting the state that is just fading in.
  const int playing = l.fades[l.fadeCount - 1].state;
  for (const AnimatorTransition& t : def.anyStateTransitions) {
    if (!t.canTransitionToSelf && t.destination == playing) continue;
    if (t.hasExitTime && !ExitTimeReached(layer, current, t.exitTime)) continue;
    if (!ConditionsHold(t)) continue;
    ConsumeTriggers(t);
    const float source = LengthOf(StateOf(layer, current));
    StartTransition(layer, t.destination, t.hasFixedDuration ? t.duration : t.duration * source, t.offset, true);
    return;
  }
  // A running cross-fade is only cut short by any-state transitions.
  if (l.inTransition) return;
  // The list belongs to the shared controller, which StartTransition does not alter, so the loop
  // variable stays good while the fades change.
  for (const AnimatorTransition& t : StateOf(layer, current).transitions) {
    if (t.hasExitTime && !ExitTimeReached(layer, current, t.exitTime)) continue;
    if (!ConditionsHold(t)) continue;
    ConsumeTriggers(t);
    const float source = LengthOf(StateOf(layer, current));
    StartTransition(layer, t.destination, t.hasFixedDuration ? t.duration : t.duration * source, t.offset, false);
    return;
  }
}

// ---- update ----

void AnimatorPlayback::CollectEvents(int layer, const Fade& f) {
  // Adds the events lying between the fade's previous and present time. The start is excluded
  // because the last update already covered it, except for a fade just entered.
  const AnimatorState& s = StateOf(layer, f);
  int clip = s.clip;
  if (!s.blendTree.children.empty()) {
    // The children play in step; only the one that shows most speaks, so a footstep is not heard twice.
    float w[AnimatorBlendTree::kMaxChildren];
    TreeWeights(s, w);
    size_t best = 0;
    // On a tie the earlier child wins.
    for (size_t i = 1; i < s.blendTree.children.size(); ++i)
      if (w[i] > w[best]) best = i;
    clip = s.blendTree.children[best].clip;
  }
  if (clip < 0) return;
  const auto& events = controller_->clips[size_t(clip)].events;
  // Paused or backward playback fires nothing.
  if (events.empty() || f.time <= f.prevTime) return;
  const float prev = f.prevTime, now = f.time;
  const bool loop = controller_->ClipLoops(clip);
  // A long frame can pass several loops; a handful of passes is all anyone would want to hear about.
  const float firstPass = loop ? std::max(0.0f, std::floor(prev)) : 0.0f;
  // A clip that does not loop has only pass 0, so each event fires once however long the state
  // stays. When looping, going from 0.9 to 1.2 covers passes 0 and 1, and an event at 0.1 fires at
  // 1.1.
  const float lastPass = loop ? std::min(std::floor(now), firstPass + 3.0f) : 0.0f;
  for (float pass = firstPass; pass <= lastPass; pass += 1.0f) {
    for (const AnimationEvent& e : events) {
      const float at = pass + e.normalizedTime;
      const bool after = f.entered ? at >= prev : at > prev;
      if (!after || at > now) continue;
      if (events_.size() >= kMaxEventsPerUpdate) {
        // Logged once per animator, as the limit may be passed in every frame.
        if (!eventOverflowLogged_) {
          Log::Warning(
              fmt::format("Animator \"{}\": more than {} animation events in one update; the rest are "
                          "dropped",
                          controller_->name(), kMaxEventsPerUpdate));
          eventOverflowLogged_ = true;
        }
        return;
      }
      // Carries the fade's weight within its layer; the layer's own weight is not included.
      events_.push_back(FiredAnimationEvent{&e, layer, s.nameHash, f.weight});
    }
  }
}

// The order matters. Times move first, then weights, then events are gathered, and only then are
// transitions looked at, so a state about to leave still reports what it passed in this update.
// Events stay readable until the next Update, Reset or SetController.
void AnimatorPlayback::Update(float dt) {
  events_.clear();
  if (!controller_) return;
  for (int li = 0; li < int(layers_.size()); ++li) {
    Layer& l = layers_[size_t(li)];
    for (int i = 0; i < l.fadeCount; ++i) {
      Fade& f = l.fades[i];
      const AnimatorState& s = StateOf(li, f);
      f.prevTime = f.time;
      // Time is counted in passes: 0.1 s at speed 1 in a 2 s state adds 0.05. It is not wrapped,
      // so 2.3 means the third pass, which exit times and events rely on.
      f.time += dt * s.speed / LengthOf(s);
    }
    if (l.inTransition) {
      l.elapsed += dt;
      const float progress = l.duration > 0.0f ? Mathf::Clamp01(l.elapsed / l.duration) : 1.0f;
      if (progress >= 1.0f) {
        CompleteTransition(l);
      } else {
        // The older fades shrink in proportion while the newest takes the rest. If 0.1 s of 0.25 s
        // has passed, progress is 0.4, and a source that began at 1 now has 0.6. Start weights
        // that add up to 1 keep the total at 1.
        for (int i = 0; i + 1 < l.fadeCount; ++i) l.fades[i].weight = l.fades[i].startWeight * (1.0f - progress);
        l.fades[l.fadeCount - 1].weight = progress;
      }
    }
    // The newest fade is asked even at weight 0; the others fall silent once their share is gone.
    for (int i = 0; i < l.fadeCount; ++i)
      if (l.fades[i].weight > 0.0f || i == l.fadeCount - 1) CollectEvents(li, l.fades[i]);
    EvaluateTransitions(li);
    // A destination started in this update has not moved yet and keeps its flag, so events at its
    // very start are caught next time.
    for (int i = 0; i < l.fadeCount; ++i)
      if (l.fades[i].time != l.fades[i].prevTime) l.fades[i].entered = false;
  }
}

// ---- pose ----

void AnimatorPlayback::SampleClip(int clipIndex, float normalizedTime, float w) {
  // Adds one clip to the running sums in accum_, scaled by w. Each property keeps its own weight
  // total, because a clip may move only some of a target's properties.
  const AnimatorClipSlot& slot = controller_->clips[size_t(clipIndex)];
  const AnimationClip* clip = slot.clip.get();
  if (!clip) return;
  float t = 0.0f;
  if (clip->length > 0.0f) {
    t = normalizedTime * clip->length;
    // At normalised time 1.25 a 2 s clip is sampled at 0.5 s when it loops and held at its end, 2
    // s, when it does not.
    t = slot.loop ? Mathf::Repeat(t, clip->length) : Mathf::Clamp(t, 0.0f, clip->length);
  }
  const std::vector<int>& targets = channelTargets_[size_t(clipIndex)];
  for (size_t k = 0; k < clip->channels.size(); ++k) {
    const int target = targets[k];
    if (target < 0) continue;
    const AnimationChannel& ch = clip->channels[k];
    const Vector4 v = ch.Sample(t);
    Accum& a = accum_[size_t(target)];
    switch (ch.property) {
      case AnimationProperty::Translation:
        a.position += Vector3{v.x, v.y, v.z} * w;
        a.wPosition += w;
        break;
      case AnimationProperty::Scale:
        a.scale += Vector3{v.x, v.y, v.z} * w;
        a.wScale += w;
        break;
      case AnimationProperty::Rotation: {
        // Keep every contribution in the rest pose's hemisphere so opposite signs do not cancel.
        const Quaternion& r = rest_[size_t(target)].rotation;
        // A quaternion and its negative are the same rotation, so turning the sign changes only
        // how the sum comes out. The weight total still grows by the plain w.
        const float sign = v.x * r.x + v.y * r.y + v.z * r.z + v.w * r.w < 0.0f ? -w : w;
        a.rotation = a.rotation + v * sign;
        a.wRotation += w;
        break;
      }
    }
  }
}

void AnimatorPlayback::Accumulate(int layer) {
  // Cleared for each layer, because Evaluate mixes one layer into the pose before the next is
  // gathered.
  for (Accum& a : accum_) a = Accum{};
  const Layer& l = layers_[size_t(layer)];
  for (int i = 0; i < l.fadeCount; ++i) {
    const Fade& f = l.fades[i];
    const AnimatorState& s = StateOf(layer, f);
    if (f.weight <= 0.0f) continue;
    if (s.blendTree.children.empty()) {
      if (s.clip >= 0) SampleClip(s.clip, f.time, f.weight);
      continue;
    }
    float w[AnimatorBlendTree::kMaxChildren];
    TreeWeights(s, w);
    // The fade's share and the child's share multiply: 0.5 of the layer times 0.4 of the tree
    // gives 0.2.
    for (size_t c = 0; c < s.blendTree.children.size(); ++c)
      if (w[c] > 0.0f) SampleClip(s.blendTree.children[c].clip, f.time, f.weight * w[c]);
  }
}

// Builds the pose from the current fades without moving time, so repeated calls give the same
// result. Layers are applied from the bottom up, each on top of the pose the lower ones left.
void AnimatorPlayback::Evaluate() {
  if (!controller_ || pose_.empty()) return;
  for (int li = 0; li < int(layers_.size()); ++li) {
    const float layerWeight = layers_[size_t(li)].weight;
    // The base layer is not skipped. Its pass puts animated properties back to a fresh value,
    // including those only upper layers move; without that, the blends below would build on the
    // previous frame's pose.
    if (li > 0 && layerWeight <= 0.0f) continue;
    Accumulate(li);
    for (size_t t = 0; t < pose_.size(); ++t) {
      const Accum& a = accum_[t];
      const TransformPose& rest = rest_[t];
      TransformPose& out = pose_[t];
      const uint8_t mask = mask_[t];
      if (li == 0) {
        // Properties that some clip moves but the playing states do not go back to rest, so a state never
        // inherits a leftover pose from the one before it.
        if (mask & kAnimatesPosition)
          out.position =
              a.wPosition >= 1.0f ? a.position / a.wPosition : a.position + rest.position * (1.0f - a.wPosition);
        if (mask & kAnimatesScale)
          out.scale = a.wScale >= 1.0f ? a.scale / a.wScale : a.scale + rest.scale * (1.0f - a.wScale);
        // The missing share is filled from the rest rotation. A total above 1 needs no division
        // here, since normalising removes the scale.
        if (mask & kAnimatesRotation) {
          Vector4 q = a.rotation;
          if (a.wRotation < 1.0f)
            q = q + Vector4{rest.rotation.x, rest.rotation.y, rest.rotation.z, rest.rotation.w} * (1.0f - a.wRotation);
          out.rotation = Quaternion{q.x, q.y, q.z, q.w}.normalized();
        }
        continue;
      }
      // Upper layers override what they animate, in proportion to their weight.
      if (a.wPosition > 0.0f)
        out.position = Vector3::Lerp(out.position, a.position / a.wPosition, layerWeight * std::min(1.0f, a.wPosition));
      // The sum is divided by its own weight to get a true average, and the weight then limits how
      // far it pulls: a layer at 0.5 whose clips cover 0.4 moves the pose by 0.2.
      if (a.wScale > 0.0f)
        out.scale = Vector3::Lerp(out.scale, a.scale / a.wScale, layerWeight * std::min(1.0f, a.wScale));
      if (a.wRotation > 0.0f) {
        Quaternion q = Quaternion{a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w}.normalized();
        out.rotation = Quaternion::Slerp(out.rotation, q, layerWeight * std::min(1.0f, a.wRotation));
      }
    }
  }
}

}  // namespace sky
