/*
 * Turns the JSON form of an animation controller into an AnimatorController whose names have
 * become array indices, and holds the lookups and blend maths that playback calls later. Data
 * flows one way: parameters are read first, then clips, then layers, because states look up clips
 * and parameters in the lists already filled. The Reader carries only the controller name for
 * messages and the clip library; what it reads goes into the controller passed to it. Smaller
 * mistakes are logged and the entry dropped or defaulted, while a layer that cannot be read fails
 * the whole load. Finish then fills the hashes and checks the stored indices, which playback uses
 * without further bounds checks.
 */
#include "platform/anim/AnimatorController.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/anim/ClipLibrary.h"
#include "platform/core/Log.h"

namespace sky {

// The XOR comes before the multiply, and swapping them would give different ids. Unsigned
// arithmetic makes the overflow wrap in a defined way, and only the finished value is turned into
// a signed id.
int32_t AnimatorNameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, so UTF-8 names
    // hash alike on every platform.
    h ^= uint8_t(c);
    h *= 16777619u;
  }
  return int32_t(h);
}

namespace {

using nlohmann::json;

// A missing key and a value of the wrong type both give the fallback, without a message. Looking
// up a key in a json value that is not an object finds nothing, so the fallback covers that case
// too.
float Number(const json& o, const char* key, float fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<float>() : fallback;
}

// Only true and false count: "loop": 1 is a number and gives the fallback.
bool Flag(const json& o, const char* key, bool fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string Text(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointer refers into the parsed document, so it is good only while that document lives and is
// unchanged. An empty array still gives a non-null pointer, so callers that need entries test for
// that themselves.
const json* Array(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_array() ? &*it : nullptr;
}

// Matches exactly, including case. On failure out keeps its old value, so the caller has to look
// at the result before using it.
template <class E, size_t N>
bool ParseName(const std::string& s, const std::pair<const char*, E> (&names)[N], E& out) {
  for (const auto& [name, value] : names) {
    if (s == name) {
      out = value;
      return true;
    }
  }
  return false;
}

bool ParseType(const std::string& s, AnimatorControllerParameterType& out) {
  using T = AnimatorControllerParameterType;
  static const std::pair<const char*, T> kNames[] = {
      {"Float", T::Float}, {"Int", T::Int}, {"Bool", T::Bool}, {"Trigger", T::Trigger}};
  return ParseName(s, kNames, out);
}

bool ParseMode(const std::string& s, AnimatorConditionMode& out) {
  using M = AnimatorConditionMode;
  static const std::pair<const char*, M> kNames[] = {{"If", M::If},           {"IfNot", M::IfNot},
                                                     {"Greater", M::Greater}, {"Less", M::Less},
                                                     {"Equals", M::Equals},   {"NotEqual", M::NotEqual}};
  return ParseName(s, kNames, out);
}

// Pairs each mode with the member playback will read: If and IfNot test the bool, Greater and Less
// the number, Equals and NotEqual only the integer. A Trigger takes If alone.
bool ModeFitsType(AnimatorConditionMode mode, AnimatorControllerParameterType type) {
  using M = AnimatorConditionMode;
  switch (type) {
    case AnimatorControllerParameterType::Trigger:
      return mode == M::If;
    case AnimatorControllerParameterType::Bool:
      return mode == M::If || mode == M::IfNot;
    case AnimatorControllerParameterType::Float:
      return mode == M::Greater || mode == M::Less;
    case AnimatorControllerParameterType::Int:
      return mode == M::Greater || mode == M::Less || mode == M::Equals || mode == M::NotEqual;
  }
  return false;
}

// Reads one asset section by section. The Read methods that return bool use false to tell the
// caller to drop what was being read; how much is lost is the caller's decision.
class Reader {
 public:
  Reader(std::string_view controller, ClipLibrary* library) : name_(controller), library_(library) {}

  void Error(std::string_view what) { Log::Error(fmt::format("Animator controller \"{}\": {}", name_, what)); }
  void Warn(std::string_view what) { Log::Warning(fmt::format("Animator controller \"{}\": {}", name_, what)); }

  // Has to run before ReadLayer, since transitions and blend trees store positions in this list.
  // Skipped entries leave no gap, so an index counts accepted parameters, not JSON entries.
  void ReadParameters(const json& data, AnimatorController& c) {
    const json* list = Array(data, "parameters");
    if (!list) return;
    for (const json& p : *list) {
      if (!p.is_object()) continue;
      AnimatorControllerParameter param;
      param.name = Text(p, "name");
      if (param.name.empty() || !ParseType(Text(p, "type"), param.type)) {
        Error(fmt::format("parameter \"{}\" has no name or an unknown type; skipped", param.name));
        continue;
      }
      if (std::any_of(c.parameters.begin(), c.parameters.end(),
                      [&](const AnimatorControllerParameter& q) { return q.name == param.name; })) {
        Error(fmt::format("parameter \"{}\" is declared twice; the first one is kept", param.name));
        continue;
      }
      // Finish sets this hash again, but FindParameter is already used while the layers are read,
      // long before Finish runs.
      param.nameHash = AnimatorNameHash(param.name);
      auto def = p.find("default");
      if (def != p.end()) {
        // The default is stored by its JSON type, not the declared one. AnimatorPlayback::Reset
        // reads only the field for the declared type, so a true given to a Float parameter has no
        // effect there.
        if (def->is_boolean()) param.defaultBool = def->get<bool>();
        if (def->is_number()) {
          param.defaultFloat = def->get<float>();
          // A fractional default is truncated for the integer field: 2.7 gives 2, while
          // defaultFloat keeps 2.7.
          param.defaultInt = def->is_number_integer() ? def->get<int32_t>() : int32_t(def->get<float>());
        }
      }
      c.parameters.push_back(std::move(param));
    }
  }

  // Fills the slots that states refer to by index, so it too comes before the layers. The default
  // nlohmann::json object keeps its keys sorted, so slot order follows the key names and not the
  // order in the file.
  void ReadClips(const json& data, AnimatorController& c) {
    auto clips = data.find("clips");
    if (clips == data.end() || !clips->is_object()) return;
    for (auto it = clips->begin(); it != clips->end(); ++it) {
      const json& entry = it.value();
      AnimatorClipSlot slot;
      slot.key = it.key();
      if (!entry.is_object()) {
        Error(fmt::format("clip \"{}\" is not an object; skipped", slot.key));
        continue;
      }
      const std::string source = Text(entry, "source");
      // The slot key doubles as the animation name when none is given, so "Fly": {"source": ...}
      // asks the library for "Fly".
      const std::string animation = Text(entry, "animation").empty() ? slot.key : Text(entry, "animation");
      // A slot without a source is still added, with a null clip. States naming it keep a valid
      // index, ClipLength gives it 1 s, and its events can still fire although nothing is sampled.
      if (source.empty()) {
        Error(fmt::format("clip \"{}\" names no source model", slot.key));
      } else if (library_) {
        slot.clip = library_->Get(source, animation);
      }
      // The controller's own flag wins over the one stored with the clip.
      slot.loop = Flag(entry, "loop", slot.clip ? slot.clip->loop : false);
      // Copied because the clip is const and shared; the events from the JSON are then added to
      // this slot's copy alone.
      if (slot.clip) slot.events = slot.clip->events;
      if (const json* events = Array(entry, "events")) {
        for (const json& e : *events) {
          if (!e.is_object() || Text(e, "function").empty()) {
            Error(fmt::format("clip \"{}\" has an event without a function name; skipped", slot.key));
            continue;
          }
          AnimationEvent ev;
          ev.functionName = Text(e, "function");
          ev.normalizedTime = Number(e, "time", 0.0f);
          if (ev.normalizedTime < 0.0f || ev.normalizedTime > 1.0f) {
            Warn(fmt::format("clip \"{}\" event \"{}\" time {} is outside 0..1; clamped", slot.key, ev.functionName,
                             ev.normalizedTime));
            ev.normalizedTime = Mathf::Clamp01(ev.normalizedTime);
          }
          ev.stringParameter = Text(e, "string");
          ev.floatParameter = Number(e, "float", 0.0f);
          ev.intParameter = int(Number(e, "int", 0.0f));
          slot.events.push_back(std::move(ev));
        }
      }
      // Playback walks the events in list order, so sorting makes them fire in time order within a
      // pass. The stable sort keeps the clip's own events ahead of added ones at the same time.
      std::stable_sort(slot.events.begin(), slot.events.end(), [](const AnimationEvent& a, const AnimationEvent& b) {
        return a.normalizedTime < b.normalizedTime;
      });
      c.clips.push_back(std::move(slot));
    }
  }

  // A linear search that only runs during loading. Keys come from a JSON object and are therefore
  // unique, so there is at most one match.
  static int ClipIndex(const AnimatorController& c, const std::string& key) {
    for (size_t i = 0; i < c.clips.size(); ++i)
      if (c.clips[i].key == key) return int(i);
    return -1;
  }

  // Returns -1 after logging. The type matters because TreeWeights reads the float member of the
  // value whatever the parameter is.
  int FloatParameter(const AnimatorController& c, const std::string& name, const std::string& state) {
    const int i = c.FindParameter(AnimatorNameHash(name));
    if (i < 0 || c.parameters[size_t(i)].type != AnimatorControllerParameterType::Float) {
      Error(fmt::format("state \"{}\": blend parameter \"{}\" is not a float parameter", state, name));
      return -1;
    }
    return i;
  }

  // Fills state.blendTree as it goes, so a false result can leave some children behind; ReadLayer
  // clears them. The state needs its name beforehand, as the messages quote it.
  bool ReadBlendTree(const json& t, const AnimatorController& c, AnimatorState& state) {
    if (!t.is_object()) return false;
    AnimatorBlendTree& tree = state.blendTree;
    const std::string type = Text(t, "type");
    if (type == "1D") {
      tree.type = BlendTreeType::Simple1D;
      tree.parameterX = FloatParameter(c, Text(t, "parameter"), state.name);
      if (tree.parameterX < 0) return false;
    } else if (type == "2D") {
      tree.type = BlendTreeType::Freeform2D;
      // Both axes are looked up before either result is tested, so one load reports both bad
      // names.
      tree.parameterX = FloatParameter(c, Text(t, "parameterX"), state.name);
      tree.parameterY = FloatParameter(c, Text(t, "parameterY"), state.name);
      if (tree.parameterX < 0 || tree.parameterY < 0) return false;
    } else {
      Error(fmt::format("state \"{}\": blend tree type \"{}\" is not \"1D\" or \"2D\"", state.name, type));
      return false;
    }
    const json* children = Array(t, "children");
    // The upper limit matters for memory: playback collects child weights in stack arrays of
    // kMaxChildren floats.
    if (!children || children->empty() || children->size() > AnimatorBlendTree::kMaxChildren) {
      Error(fmt::format("state \"{}\": a blend tree needs 1 to {} children", state.name,
                        AnimatorBlendTree::kMaxChildren));
      return false;
    }
    for (const json& k : *children) {
      if (!k.is_object()) return false;
      BlendTreeChild child;
      child.clip = ClipIndex(c, Text(k, "clip"));
      if (child.clip < 0) {
        Error(fmt::format("state \"{}\": blend tree child plays unknown clip \"{}\"", state.name, Text(k, "clip")));
        return false;
      }
      child.threshold = Number(k, "threshold", 0.0f);
      // Anything but an array of exactly two numbers leaves the child at its default position.
      if (auto pos = k.find("position");
          pos != k.end() && pos->is_array() && pos->size() == 2 && (*pos)[0].is_number() && (*pos)[1].is_number())
        child.position = {(*pos)[0].get<float>(), (*pos)[1].get<float>()};
      tree.children.push_back(child);
    }
    // BlendWeights takes the first and last child as the ends of the 1D range and searches upwards
    // between them, so it relies on this order. Children with equal thresholds keep their order
    // from the file.
    std::stable_sort(tree.children.begin(), tree.children.end(),
                     [](const BlendTreeChild& a, const BlendTreeChild& b) { return a.threshold < b.threshold; });
    return true;
  }

  // Fills out from one JSON entry. On false the caller throws out away, so it may be partly
  // filled. The layer must already hold its states, because the destination is stored as an index
  // into them.
  bool ReadTransition(const json& t, const AnimatorController& c, const AnimatorControllerLayer& layer,
                      std::string_view from, AnimatorTransition& out) {
    const std::string to = Text(t, "to");
    out.destination = -1;
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == to) out.destination = int(i);
    if (out.destination < 0) {
      Error(fmt::format("transition from \"{}\" goes to unknown state \"{}\"; skipped", from, to));
      return false;
    }
    out.hasExitTime = Flag(t, "hasExitTime", false);
    // There is no upper limit: 2.5 means halfway through the third pass. ExitTimeReached treats
    // values from 1 up differently from those below.
    out.exitTime = std::max(0.0f, Number(t, "exitTime", 1.0f));
    out.duration = std::max(0.0f, Number(t, "duration", 0.0f));
    out.hasFixedDuration = Flag(t, "fixedDuration", true);
    out.offset = Mathf::Clamp01(Number(t, "offset", 0.0f));
    out.canTransitionToSelf = Flag(t, "canTransitionToSelf", true);
    if (const json* conditions = Array(t, "conditions")) {
      for (const json& k : *conditions) {
        if (!k.is_object()) continue;
        const std::string param = Text(k, "parameter");
        AnimatorCondition cond;
        const std::string modeText = Text(k, "mode");
        // An unknown mode drops the whole transition, not just this condition. All conditions must
        // hold together, so leaving one out would let the transition fire more readily than the
        // data says.
        if (!ParseMode(modeText, cond.mode)) {
          Error(fmt::format("transition \"{}\" -> \"{}\": unknown condition mode \"{}\"; transition skipped", from, to,
                            modeText));
          return false;
        }
        cond.parameter = c.FindParameter(AnimatorNameHash(param));
        // The lookup compares 32-bit hashes, which two different names can share, so the name
        // itself is compared as well.
        if (cond.parameter < 0 || c.parameters[size_t(cond.parameter)].name != param) {
          Error(fmt::format("transition \"{}\" -> \"{}\": unknown parameter \"{}\"; transition skipped", from, to,
                            param));
          return false;
        }
        if (!ModeFitsType(cond.mode, c.parameters[size_t(cond.parameter)].type)) {
          Error(
              fmt::format("transition \"{}\" -> \"{}\": mode \"{}\" does not fit parameter \"{}\"; transition "
                          "skipped",
                          from, to, modeText, param));
          return false;
        }
        cond.threshold = Number(k, "threshold", 0.0f);
        out.conditions.push_back(cond);
      }
    }
    // ConditionsHold is true for an empty list, so such a transition would be taken the first time
    // it was looked at.
    if (!out.hasExitTime && out.conditions.empty()) {
      Warn(fmt::format("transition \"{}\" -> \"{}\" has neither conditions nor an exit time; skipped", from, to));
      return false;
    }
    return true;
  }

  // Builds the layer in a local and appends it only at the end, so a failed layer never reaches
  // the controller. False makes FromJson give up on the asset.
  bool ReadLayer(const json& l, AnimatorController& c, size_t index) {
    AnimatorControllerLayer layer;
    // The name has to be settled here because Finish hashes it into each state's full path. An
    // unnamed layer at index 2 becomes "Layer 2".
    layer.name =
        Text(l, "name").empty() ? (index == 0 ? "Base Layer" : fmt::format("Layer {}", index)) : Text(l, "name");
    layer.defaultWeight = Mathf::Clamp01(Number(l, "weight", 1.0f));
    const json* states = Array(l, "states");
    if (!states || states->empty()) {
      Error(fmt::format("layer \"{}\" has no states", layer.name));
      return false;
    }
    // Names first, so transitions can point forward.
    for (const json& s : *states) {
      AnimatorState state;
      if (s.is_object()) state.name = Text(s, "name");
      // A bad state fails the layer instead of being skipped. The transition pass below pairs JSON
      // entry i with layer.states[i], and a skipped entry would shift all the later ones.
      if (state.name.empty() || std::any_of(layer.states.begin(), layer.states.end(),
                                            [&](const AnimatorState& o) { return o.name == state.name; })) {
        Error(fmt::format("layer \"{}\" has a state without a name or with a repeated name \"{}\"", layer.name,
                          state.name));
        return false;
      }
      state.tag = Text(s, "tag");
      state.speed = Number(s, "speed", 1.0f);
      const std::string clip = Text(s, "clip");
      if (!clip.empty()) {
        state.clip = ClipIndex(c, clip);
        if (state.clip < 0)
          Error(fmt::format("state \"{}\" plays unknown clip \"{}\"; it plays nothing", state.name, clip));
      }
      if (auto tree = s.find("blendTree"); tree != s.end() && !ReadBlendTree(*tree, c, state)) {
        // Playback takes a state for a blend tree when it has children, so the ones read before
        // the error must go.
        state.blendTree.children.clear();
        Error(fmt::format("state \"{}\" has a broken blend tree; it plays nothing", state.name));
      }
      layer.states.push_back(std::move(state));
    }
    // The second pass runs once the state list is complete. Both lists have the same length here,
    // since each entry was either appended or ended the function.
    for (size_t i = 0; i < states->size(); ++i) {
      if (const json* list = Array((*states)[i], "transitions")) {
        for (const json& t : *list) {
          AnimatorTransition tr;
          if (t.is_object() && ReadTransition(t, c, layer, layer.states[i].name, tr))
            layer.states[i].transitions.push_back(std::move(tr));
        }
      }
    }
    if (const json* list = Array(l, "anyState")) {
      for (const json& t : *list) {
        AnimatorTransition tr;
        if (t.is_object() && ReadTransition(t, c, layer, "Any State", tr))
          layer.anyStateTransitions.push_back(std::move(tr));
      }
    }
    const std::string def = Text(l, "defaultState");
    // With no name given the first state is the default. Otherwise -1 marks "not found yet", which
    // also stops the loop below at the first match.
    layer.defaultState = def.empty() ? 0 : -1;
    for (size_t i = 0; i < layer.states.size() && layer.defaultState < 0; ++i)
      if (layer.states[i].name == def) layer.defaultState = int(i);
    if (layer.defaultState < 0) {
      Error(fmt::format("layer \"{}\" default state \"{}\" does not exist", layer.name, def));
      return false;
    }
    c.layers.push_back(std::move(layer));
    return true;
  }

 private:
  std::string name_;
  // Borrowed, and may be null; clips then stay empty while the rest of the controller loads.
  ClipLibrary* library_;
};

}  // namespace

// Returns either a controller that passed Finish or nullptr, never a half-read one.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& data, std::string_view name,
                                                                 ClipLibrary* library) {
  Reader reader(name, library);
  if (!data.is_object()) {
    reader.Error("the asset is not a JSON object");
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  // Set before anything else because Finish quotes the name in its messages.
  c->set_name(std::string(name));
  reader.ReadParameters(data, *c);
  reader.ReadClips(data, *c);
  const json* layers = Array(data, "layers");
  if (!layers || layers->empty()) {
    reader.Error("no layers");
    return nullptr;
  }
  for (size_t i = 0; i < layers->size(); ++i) {
    if (!(*layers)[i].is_object() || !reader.ReadLayer((*layers)[i], *c, i)) return nullptr;
  }
  if (!c->Finish()) return nullptr;
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJsonText(std::string_view text, std::string_view name,
                                                                     ClipLibrary* library) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value
  // instead of a throw.
  json data = json::parse(text.begin(), text.end(), nullptr, false);
  if (data.is_discarded()) {
    Log::Error(fmt::format("Animator controller \"{}\": not valid JSON", name));
    return nullptr;
  }
  return FromJson(data, name, library);
}

// Compares hashes only. A caller that has the name and needs certainty must compare it too, as
// ReadTransition does.
int AnimatorController::FindParameter(int32_t nameHash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].nameHash == nameHash) return int(i);
  return -1;
}

// Returns the first match, or -1 for an unknown hash or a layer out of range. The full path lets
// callers tell apart states that share a short name in different layers.
int AnimatorController::FindState(int layer, int32_t nameHash) const {
  if (layer < 0 || size_t(layer) >= layers.size()) return -1;
  const auto& states = layers[size_t(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].nameHash == nameHash || states[i].fullPathHash == nameHash) return int(i);
  return -1;
}

// Can be run again after the controller is edited, since the hashes are recomputed from the names
// each time. It stops at the first problem, so after false some states may still have old hashes.
bool AnimatorController::Finish() {
  auto fail = [this](std::string_view what) {
    Log::Error(fmt::format("Animator controller \"{}\": {}", name(), what));
    return false;
  };
  for (auto& p : parameters) p.nameHash = AnimatorNameHash(p.name);
  if (layers.empty()) return fail("no layers");
  // Playback uses destinations and condition parameters directly as subscripts, so both ends of
  // the range are checked.
  auto checkTransition = [&](const AnimatorControllerLayer& layer, const AnimatorTransition& t) {
    if (t.destination < 0 || size_t(t.destination) >= layer.states.size()) return false;
    for (const AnimatorCondition& k : t.conditions)
      if (k.parameter < 0 || size_t(k.parameter) >= parameters.size()) return false;
    return true;
  };
  for (auto& layer : layers) {
    if (layer.states.empty()) return fail(fmt::format("layer \"{}\" has no states", layer.name));
    if (layer.defaultState < 0 || size_t(layer.defaultState) >= layer.states.size())
      return fail(fmt::format("layer \"{}\" has no valid default state", layer.name));
    for (auto& s : layer.states) {
      s.nameHash = AnimatorNameHash(s.name);
      // For example, state "Idle" in layer "Base Layer" is hashed as "Base Layer.Idle".
      s.fullPathHash = AnimatorNameHash(layer.name + "." + s.name);
      s.tagHash = AnimatorNameHash(s.tag);
      // Only the upper end is tested, because a negative clip is the valid way to say the state
      // has none.
      if (s.clip >= int(clips.size())) return fail(fmt::format("state \"{}\" points at a missing clip", s.name));
      if (s.blendTree.children.size() > AnimatorBlendTree::kMaxChildren)
        return fail(fmt::format("state \"{}\" has too many blend tree children", s.name));
      for (const BlendTreeChild& child : s.blendTree.children)
        if (child.clip < 0 || child.clip >= int(clips.size()))
          return fail(fmt::format("state \"{}\" has a blend tree child without a clip", s.name));
      // A 1D tree needs only X, so its unset Y is not held against it.
      if (!s.blendTree.children.empty()) {
        auto isFloat = [&](int p) {
          return p >= 0 && size_t(p) < parameters.size() &&
                 parameters[size_t(p)].type == AnimatorControllerParameterType::Float;
        };
        if (!isFloat(s.blendTree.parameterX) ||
            (s.blendTree.type == BlendTreeType::Freeform2D && !isFloat(s.blendTree.parameterY)))
          return fail(fmt::format("state \"{}\" blends by a parameter that is not a float", s.name));
      }
      for (const auto& t : s.transitions)
        if (!checkTransition(layer, t)) return fail(fmt::format("state \"{}\" has a broken transition", s.name));
    }
    for (const auto& t : layer.anyStateTransitions)
      if (!checkTransition(layer, t))
        return fail(fmt::format("layer \"{}\" has a broken any-state transition", layer.name));
  }
  return true;
}

// The result is above zero in every case, which lets playback divide by it when it advances
// normalised time.
float AnimatorController::ClipLength(int clip) const {
  if (clip < 0 || size_t(clip) >= clips.size()) return 1.0f;
  const auto& c = clips[size_t(clip)].clip;
  return c && c->length > 0.0f ? c->length : 1.0f;
}

bool AnimatorController::ClipLoops(int clip) const {
  return clip >= 0 && size_t(clip) < clips.size() && clips[size_t(clip)].loop;
}

// The caller's array must hold one float per child. An empty tree writes nothing, so the array is
// then left as it was. The 1D branch expects children sorted by threshold.
void AnimatorController::BlendWeights(const AnimatorBlendTree& tree, float x, float y, float* w) {
  const size_t n = tree.children.size();
  if (n == 0) return;
  for (size_t i = 0; i < n; ++i) w[i] = 0.0f;
  if (n == 1) {
    w[0] = 1.0f;
    return;
  }
  if (tree.type == BlendTreeType::Simple1D) {
    const auto& c = tree.children;
    // Outside the range the nearest end child takes the full weight; nothing is extrapolated.
    if (x <= c.front().threshold) {
      w[0] = 1.0f;
    } else if (x >= c.back().threshold) {
      w[n - 1] = 1.0f;
    } else {
      // Finds the first child at or above x and splits the weight with the one before it. With
      // thresholds -1, 0, 1 and x = 0.25 the pair is 0 and 1, s is 0.25, and the weights are 0,
      // 0.75, 0.25.
      for (size_t i = 0; i + 1 < n; ++i) {
        if (x > c[i + 1].threshold) continue;
        const float span = c[i + 1].threshold - c[i].threshold;
        const float s = span > 0.0f ? (x - c[i].threshold) / span : 1.0f;
        w[i] = 1.0f - s;
        w[i + 1] = s;
        break;
      }
    }
    return;
  }
  // Gradient bands: each child's influence falls off towards every other child, along the line between them.
  const Vector2 p{x, y};
  float total = 0.0f;
  // With children at (0,0), (1,0), (0,1) and the point at (0.25, 0), the first keeps min(0.75, 1)
  // = 0.75, the second min(0.25, 0.625) = 0.25, and the third falls to 0.
  for (size_t i = 0; i < n; ++i) {
    const Vector2 pi = tree.children[i].position;
    float influence = 1.0f;
    for (size_t j = 0; j < n && influence > 0.0f; ++j) {
      if (j == i) continue;
      const Vector2 d = tree.children[j].position - pi;
      const float len2 = Vector2::Dot(d, d);
      // Two children at the same spot have no direction between them and would divide by zero.
      // Ignoring each other, they end up with equal weights.
      if (len2 <= 1e-12f) continue;
      influence = std::min(influence, 1.0f - Vector2::Dot(p - pi, d) / len2);
    }
    w[i] = std::max(0.0f, influence);
    total += w[i];
  }
  // Influences need not add up to 1 by themselves, so they are scaled. If none is positive the
  // first child takes over, which keeps the sum at 1.
  if (total > 0.0f) {
    for (size_t i = 0; i < n; ++i) w[i] /= total;
  } else {
    w[0] = 1.0f;
  }
}

}  // namespace sky
