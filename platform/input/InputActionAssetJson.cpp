// Reading input-actions definitions from JSON: maps -> actions and bindings, plus control schemes. Every problem
// is reported with the file and the field's place ("maps[0].bindings[3].path").
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputLayouts.h"
#include "platform/input/InputStrings.h"

namespace sky {

namespace {

using JsonValue = nlohmann::json;

// Fetches typed fields from JSON objects and logs problems with the source and the field's place.
// Fail returns false so that callers can report and give up in one return statement.
class Reader {
 public:
  explicit Reader(std::string_view source) : source_(source) {}

  bool Fail(const std::string& field, const std::string& problem) {
    Log::Error(fmt::format("Input actions file '{}': field '{}' {}", source_, field, problem));
    return false;
  }
  void Warn(const std::string& field, const std::string& problem) {
    Log::Warning(fmt::format("Input actions file '{}': field '{}' {}", source_, field, problem));
  }

  // Optional fields keep `out` when absent; a present field of the wrong kind fails.
  bool String(const JsonValue& object, const char* key, const std::string& where, std::string& out, bool required) {
    // A null value counts as absent: an optional field keeps what `out` held, a required one fails
    // as missing.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
      return required ? Fail(where + "." + key, "is missing") : true;
    }
    if (!it->is_string()) return Fail(where + "." + key, fmt::format("must be a string (got {})", it->type_name()));
    out = it->get<std::string>();
    return true;
  }

  // Has no required form: an absent or null flag leaves the caller's default in `out`.
  bool Bool(const JsonValue& object, const char* key, const std::string& where, bool& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean())
      return Fail(where + "." + key, fmt::format("must be true or false (got {})", it->type_name()));
    out = it->get<bool>();
    return true;
  }

  // Returns null both for an absent array and for a failure, and `ok` tells the two apart. It is
  // only ever set to false here, so the caller must start it as true. The pointer leads into the
  // parsed document and lives as long as that does.
  const JsonValue* Array(const JsonValue& object, const char* key, const std::string& where, bool required, bool& ok) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
      // Top-level arrays pass an empty `where`, which makes the message say "maps" and not
      // ".maps".
      if (required) ok = Fail(where.empty() ? key : where + "." + key, "is missing");
      return nullptr;
    }
    if (!it->is_array()) {
      ok = Fail(where.empty() ? key : where + "." + key, fmt::format("must be an array (got {})", it->type_name()));
      return nullptr;
    }
    return &*it;
  }

  bool Object(const JsonValue& value, const std::string& where) {
    return value.is_object() ? true : Fail(where, fmt::format("must be an object (got {})", value.type_name()));
  }

  // Paths that no known device layout can satisfy still load (a later backend may bring such devices) but are
  // almost always typos, so they are worth a warning.
  void CheckPath(const InputControlPath& path, const std::string& where) {
    // An empty path names no control, so there is nothing to look for.
    if (path.empty()) return;
    const std::string& layout = path.deviceLayout();
    // Handled before the search so that an unknown layout gives its own warning and not the
    // general one as well.
    if (!layout.empty() && !InputLayouts::IsKnown(layout)) {
      Warn(where, fmt::format("names unknown device layout '{}' in '{}'", layout, path.text()));
      return;
    }
    std::vector<InputControl*> found;
    for (const auto& prototype : InputLayouts::Prototypes()) {
      // Device usages are left out of the match, so a usage in the path does not by itself bring
      // the warning. The first prototype with a matching control ends the search.
      path.FindControls(*prototype, found, /*ignoreDeviceUsages=*/true);
      if (!found.empty()) return;
    }
    Warn(where, fmt::format("'{}' matches no control of any known device", path.text()));
  }

  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

// Collects and checks the fields in a local setup and adds the action as the last step, so a
// rejected entry leaves the map as it was.
bool ReadAction(Reader& r, const JsonValue& a, const std::string& where, InputActionMap& map) {
  if (!r.Object(a, where)) return false;
  InputActionSetup setup;
  std::string type;
  if (!r.String(a, "name", where, setup.name, true) || !r.String(a, "type", where, type, true) ||
      !r.String(a, "id", where, setup.id, false) ||
      !r.String(a, "expectedControlType", where, setup.expectedControlType, false) ||
      !r.String(a, "processors", where, setup.processors, false) ||
      !r.String(a, "interactions", where, setup.interactions, false) ||
      !r.Bool(a, "initialStateCheck", where, setup.initialStateCheck)) {
    return false;
  }
  // Trimming serves this test alone; a name with outer spaces is stored with them.
  if (inputstr::Trim(setup.name).empty()) return r.Fail(where + ".name", "must not be empty");
  // FindAction on the asset splits its argument at the first slash, so such a name could not be
  // looked up there.
  if (setup.name.find('/') != std::string::npos) return r.Fail(where + ".name", "must not contain '/'");
  // AddAction would log a repeat and keep the first action; checking here makes the whole load
  // fail instead. The lookup covers ids too, so a name equal to an earlier action's id is refused
  // as well.
  if (map.FindAction(setup.name) != nullptr)
    return r.Fail(where + ".name", fmt::format("repeats action name '{}'", setup.name));
  // Letter case does not matter, so "button" is read like "Button".
  if (inputstr::EqualsIgnoreCase(type, "Value")) {
    setup.type = InputActionType::Value;
  } else if (inputstr::EqualsIgnoreCase(type, "Button")) {
    setup.type = InputActionType::Button;
  } else if (inputstr::EqualsIgnoreCase(type, "PassThrough")) {
    setup.type = InputActionType::PassThrough;
  } else {
    return r.Fail(where + ".type", fmt::format("must be Value, Button or PassThrough (got \"{}\")", type));
  }
  std::string error;
  std::vector<InputInteractionDef> interactions;
  // The parsed lists are dropped again. This run and the processor one below only check the text,
  // so that a mistake is reported with its field; the setup carries the original strings.
  if (!InputInteractionDef::ParseList(setup.interactions, interactions, error))
    return r.Fail(where + ".interactions", error);
  std::vector<InputProcessor> processors;
  if (!InputProcessor::ParseList(setup.processors, processors, error)) return r.Fail(where + ".processors", error);
  bool known = true;
  // Only the `known` flag is of interest. An unknown type is no reason to fail, so the action is
  // still added after the warning.
  ExpectedControlValueType(setup.expectedControlType, &known);
  if (!known) {
    r.Warn(where + ".expectedControlType",
           fmt::format("'{}' is not a control type this system knows; any control is accepted",
                       setup.expectedControlType));
  }
  map.AddAction(setup);
  return true;
}

// Bindings must be read in file order, because a composite part is checked against the binding
// added just before it.
bool ReadBinding(Reader& r, const JsonValue& b, const std::string& where, InputActionMap& map) {
  if (!r.Object(b, where)) return false;
  InputBinding binding;
  if (!r.String(b, "name", where, binding.name, false) || !r.String(b, "id", where, binding.id, false) ||
      !r.String(b, "path", where, binding.path, true) ||
      !r.String(b, "interactions", where, binding.interactions, false) ||
      !r.String(b, "processors", where, binding.processors, false) ||
      !r.String(b, "groups", where, binding.groups, false) || !r.String(b, "action", where, binding.action, false) ||
      !r.Bool(b, "isComposite", where, binding.isComposite) ||
      !r.Bool(b, "isPartOfComposite", where, binding.isPartOfComposite)) {
    return false;
  }
  const auto& existing = map.bindings();
  // For the first binding of a map this is -1, and both pointers below stay null. They point into
  // the map's own vectors, so they must not be used after AddBinding, which may move the elements.
  int previousIndex = static_cast<int>(existing.size()) - 1;
  const InputBinding* previous = previousIndex >= 0 ? &existing[previousIndex] : nullptr;
  const InputActionMap::BindingInfo* previousInfo = previousIndex >= 0 ? &map.bindingInfo(previousIndex) : nullptr;
  InputActionMap::BindingInfo info;
  std::string field, error;
  // AddBinding parses again, but it would log a bad binding and keep it as unusable. Parsing here
  // first turns the same mistake into a failed load that names the field.
  if (!InputActionMap::ParseBinding(binding, previous, previousInfo, previousIndex, info, field, error)) {
    return r.Fail(where + "." + field, error);
  }
  // The path of a composite describes the composite and not a control, so it is left out of the
  // check.
  if (!binding.isComposite) r.CheckPath(info.path, where + ".path");
  // A plain lookup fails for "Player/Shoot", as action names read from JSON hold no slash. That
  // form is accepted if the part before the slash is this map's name: inside map "Player", "Shoot"
  // is then looked up alone. Parts of composites and bindings without an action are not checked.
  if (!binding.isPartOfComposite && !binding.action.empty() && map.FindAction(binding.action) == nullptr) {
    std::string bare = binding.action;
    size_t slash = bare.find('/');
    bool qualified = slash != std::string::npos &&
                     inputstr::EqualsIgnoreCase(std::string_view(bare).substr(0, slash), map.name()) &&
                     map.FindAction(std::string_view(bare).substr(slash + 1)) != nullptr;
    if (!qualified) {
      r.Warn(where + ".action",
             fmt::format("names '{}', which map '{}' does not have; the binding stays unused", binding.action,
                         map.name()));
    }
  }
  map.AddBinding(binding);
  return true;
}

// Like an action, a scheme is built locally and handed to the asset once each of its device
// entries has passed.
bool ReadScheme(Reader& r, const JsonValue& s, const std::string& where, InputActionAsset& asset) {
  if (!r.Object(s, where)) return false;
  InputControlScheme scheme;
  if (!r.String(s, "name", where, scheme.name, true) || !r.String(s, "bindingGroup", where, scheme.bindingGroup, false))
    return false;
  if (inputstr::Trim(scheme.name).empty()) return r.Fail(where + ".name", "must not be empty");
  // AddControlScheme would log the repeat and keep the first scheme, while a definition that
  // repeats a name has to fail as a whole.
  if (asset.FindControlScheme(scheme.name) != nullptr)
    return r.Fail(where + ".name", fmt::format("repeats control scheme name '{}'", scheme.name));
  // A scheme without a group of its own uses its name, so "Gamepad" gets the group "Gamepad".
  if (scheme.bindingGroup.empty()) scheme.bindingGroup = scheme.name;
  bool ok = true;
  const JsonValue* devices = r.Array(s, "devices", where, false, ok);
  if (!ok) return false;
  if (devices != nullptr) {
    for (size_t i = 0; i < devices->size(); ++i) {
      std::string at = fmt::format("{}.devices[{}]", where, i);
      const JsonValue& d = (*devices)[i];
      if (!r.Object(d, at)) return false;
      InputControlScheme::DeviceRequirement req;
      if (!r.String(d, "devicePath", at, req.controlPath, true) || !r.Bool(d, "isOptional", at, req.isOptional) ||
          !r.Bool(d, "isOR", at, req.isOR)) {
        return false;
      }
      InputControlPath path;
      std::string error;
      // Two failures meet here. A parse error brings its own text; an empty path parses without
      // one and gets the fixed message.
      if (!InputControlPath::Parse(req.controlPath, path, error) || path.empty())
        return r.Fail(at + ".devicePath", error.empty() ? "must name a device" : error);
      if (!path.deviceLayout().empty() && !InputLayouts::IsKnown(path.deviceLayout()))
        r.Warn(at + ".devicePath", fmt::format("names unknown device layout '{}'", path.deviceLayout()));
      // isOR ties a requirement to the one before it, which entry 0 does not have. For the same
      // reason the order of the entries has to be kept.
      if (i == 0 && req.isOR) {
        return r.Fail(at + ".isOR", "the first device requirement has nothing to be an alternative to");
      }
      scheme.deviceRequirements.push_back(std::move(req));
    }
  }
  asset.AddControlScheme(std::move(scheme));
  return true;
}

}  // namespace

// Builds the asset step by step but returns it only after maps and schemes have been read to the
// end. A failure on the way returns nullptr, and the partly filled asset is destroyed with it.
std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view json, std::string_view source,
                                                             InputSystem& system) {
  Reader r(source);
  JsonValue root;
  try {
    root = JsonValue::parse(json.begin(), json.end());
  } catch (const JsonValue::exception& e) {
    // Not only parse_error: a number beyond the double range (9e997) is reported as out_of_range.
    Log::Error(fmt::format("Input actions file '{}': not valid JSON: {}", source, e.what()));
    return nullptr;
  }
  if (!r.Object(root, "(root)")) return nullptr;
  std::string name;
  if (!r.String(root, "name", "(root)", name, false)) return nullptr;
  // The constructor registers the asset with the system at once; on an early return below, its
  // destructor takes it out again.
  auto asset = std::make_unique<InputActionAsset>(system, name);
  bool ok = true;
  // The array is required, so a null pointer comes only with `ok` false, and the loop below can
  // use `maps` without a test.
  const JsonValue* maps = r.Array(root, "maps", "", true, ok);
  if (!ok) return nullptr;
  for (size_t m = 0; m < maps->size(); ++m) {
    std::string where = fmt::format("maps[{}]", m);
    const JsonValue& mapJson = (*maps)[m];
    if (!r.Object(mapJson, where)) return nullptr;
    std::string mapName, mapId;
    if (!r.String(mapJson, "name", where, mapName, true) || !r.String(mapJson, "id", where, mapId, false)) {
      return nullptr;
    }
    if (inputstr::Trim(mapName).empty()) {
      r.Fail(where + ".name", "must not be empty");
      return nullptr;
    }
    if (asset->FindActionMap(mapName) != nullptr) {
      r.Fail(where + ".name", fmt::format("repeats map name '{}'", mapName));
      return nullptr;
    }
    InputActionMap& map = asset->AddActionMap(mapName, mapId);
    // Actions have to be read before bindings, because ReadBinding looks up action names in the
    // map and would otherwise warn about each of them.
    const JsonValue* actions = r.Array(mapJson, "actions", where, false, ok);
    if (!ok) return nullptr;
    // A map without actions is allowed: the pointer is then null and the loop does not run.
    // Bindings and control schemes work the same way.
    for (size_t a = 0; actions != nullptr && a < actions->size(); ++a) {
      if (!ReadAction(r, (*actions)[a], fmt::format("{}.actions[{}]", where, a), map)) return nullptr;
    }
    const JsonValue* bindings = r.Array(mapJson, "bindings", where, false, ok);
    if (!ok) return nullptr;
    for (size_t b = 0; bindings != nullptr && b < bindings->size(); ++b) {
      if (!ReadBinding(r, (*bindings)[b], fmt::format("{}.bindings[{}]", where, b), map)) return nullptr;
    }
  }
  const JsonValue* schemes = r.Array(root, "controlSchemes", "", false, ok);
  if (!ok) return nullptr;
  for (size_t s = 0; schemes != nullptr && s < schemes->size(); ++s) {
    if (!ReadScheme(r, (*schemes)[s], fmt::format("controlSchemes[{}]", s), *asset)) return nullptr;
  }
  return asset;
}

std::unique_ptr<InputActionAsset> InputActionAsset::LoadFromFile(const std::string& path, InputSystem& system) {
  // Binary mode keeps the bytes as they are on disk, without line-end translation on platforms
  // that do it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Input actions file '{}': cannot be opened", path));
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string lives until the call returns, which is long enough for the view passed
  // in. An empty file arrives as empty text and is refused as invalid JSON.
  return FromJson(text.str(), path, system);
}

}  // namespace sky

namespace sky {

// Writes the bindings that have an override and skips the rest, so an asset without overrides
// gives an empty "bindings" array.
std::string InputActionAsset::SaveBindingOverridesAsJson() const {
  JsonValue list = JsonValue::array();
  for (const InputActionMap* map : mapList_) {
    for (const InputBinding& b : map->bindings()) {
      if (b.overridePath.empty()) continue;
      // For map "Player" and action "Shoot" the first field becomes "Player/Shoot". On loading,
      // its map part narrows the search and the id picks the binding.
      list.push_back({{"action", map->name() + "/" + b.action}, {"id", b.id}, {"path", b.overridePath}});
    }
  }
  return JsonValue{{"bindings", std::move(list)}}.dump();
}

void InputActionAsset::RemoveAllBindingOverrides() {
  for (InputActionMap* map : mapList_) map->RemoveAllBindingOverrides();
}

bool InputActionAsset::LoadBindingOverridesFromJson(std::string_view json, std::string_view source) {
  // Done before the text is looked at, so unreadable input also ends with the authored paths in
  // force.
  RemoveAllBindingOverrides();
  // Blank text stands for "nothing saved" and counts as success.
  if (inputstr::Trim(json).empty()) return true;
  // With exceptions turned off, bad text gives a discarded value. That is not an object, so `list`
  // stays null and the warning below covers this case too.
  const JsonValue root = JsonValue::parse(json.begin(), json.end(), nullptr, false);
  const JsonValue* list = nullptr;
  if (root.is_object()) {
    auto it = root.find("bindings");
    if (it != root.end() && it->is_array()) list = &*it;
  }
  if (!list) {
    Log::Warning(fmt::format("{}: not a list of binding overrides; the authored bindings stay", source));
    return false;
  }
  int skipped = 0;
  std::string firstReason;
  const auto skip = [&](std::string why) {
    // Keeps the reason of the first skipped entry and counts the others, so the whole load ends in
    // one summary line.
    if (skipped++ == 0) firstReason = std::move(why);
  };
  for (const JsonValue& entry : *list) {
    // The contains tests must come first: on a const value, [] requires the key to exist.
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("path") ||
        !entry["path"].is_string()) {
      skip("an entry without a text \"id\" and \"path\"");
      continue;
    }
    const std::string id = entry["id"].get<std::string>();
    std::string action = entry.contains("action") && entry["action"].is_string() ? entry["action"].get<std::string>() : "";
    const std::string mapName = action.substr(0, action.find('/'));
    bool applied = false, found = false;
    for (InputActionMap* map : mapList_) {
      // An action without a slash names no map, and mapName then holds the whole text. The slash
      // test keeps it from being compared with map names, so all maps are searched.
      if (!mapName.empty() && action.find('/') != std::string::npos && !inputstr::EqualsIgnoreCase(map->name(), mapName))
        continue;
      const int index = map->FindBindingIndex(id);
      if (index < 0) continue;
      found = true;
      applied = map->ApplyBindingOverride(index, entry["path"].get<std::string>());
      // The first map that has the id settles the entry, even if the path is then refused; later
      // maps are not tried.
      break;
    }
    if (!found) skip(fmt::format("no binding '{}'", id));
    else if (!applied) skip(fmt::format("binding '{}' cannot take that path", id));
  }
  if (skipped > 0) {
    Log::Warning(fmt::format("{}: {} of {} overrides skipped (first: {})", source, skipped, list->size(), firstReason));
  }
  return skipped == 0;
}

}  // namespace sky
