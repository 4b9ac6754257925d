/*
 * Carries out the work behind a Fields() declaration: one visitor per job is handed to it, and
 * each field's FieldOps table does the type-specific part. When reading, JsonReadVisitor finds the
 * value for each declared name and the codec fills the field, while ReadContext keeps the scope
 * stack that gives errors their location. References to ids are parked during the read and set by
 * ResolveRefs, which therefore has to run after the ids are registered and while the fields are
 * still at the same addresses. Copying visits the source and then the destination, pairs fields by
 * position, and uses CloneContext to swap references into the copied tree.
 */
#include "platform/core/Fields.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace sky {

// The phrases carry their article because they complete messages such as "expected a bool, got a
// string".
const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

// ---- read context ------------------------------------------------------------------------------------

std::string ReadContext::Location() const {
  std::string out;
  for (size_t i = 0; i < scopes_.size(); ++i) {
    const std::string& s = scopes_[i];
    // An index scope joins its list without a separator: "Player", "items", "[2]" gives "Player >
    // items[2]".
    if (i > 0 && !(s.size() > 0 && s[0] == '[')) out += " > ";
    out += s;
  }
  return out;
}

// The count rises in both modes, since the optional codec compares errors() before and after a
// read to decide whether to keep the value. Under the mapper rules only the first message is kept
// and nothing is logged here.
void ReadContext::Error(const std::string& message) {
  ++errors_;
  if (mapperRules_) {
    if (firstError_.empty()) firstError_ = Location().empty() ? message : fmt::format("{}: {}", Location(), message);
    return;
  }
  Log::Error(fmt::format("{}: {}: {}", file_, Location(), message));
}

void ReadContext::Warning(const std::string& message) {
  if (mapperRules_) return;
  Log::Warning(fmt::format("{}: {}: {}", file_, Location(), message));
}

// Location() is turned into text now because the scopes will have been popped by the time the
// reference is resolved. The raw field address is kept, so the field must not move before then.
void ReadContext::DeferRef(void* field, RefSetter setter, std::string id, std::string componentType) {
  pending_.push_back({field, setter, std::move(id), std::move(componentType), Location()});
}

void ReadContext::RegisterId(const std::string& id, GameObject* go) {
  // emplace leaves an existing entry alone, which is what makes the first object win.
  if (!ids_.emplace(id, go).second) Warning(fmt::format("the id '{}' is used twice; the first one counts", id));
}

GameObject* ReadContext::FindId(const std::string& id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}

// Errors are logged directly with the stored location, as Location() would no longer describe the
// field.
void ReadContext::ResolveRefs() {
  for (const Pending& p : pending_) {
    GameObject* go = FindId(p.id);
    if (!go) {
      ++errors_;
      Log::Error(fmt::format("{}: {}: no object has the id '{}'", file_, p.location, p.id));
      continue;
    }
    // The Ref codec's setter resets the field to whatever it found, so a failure here leaves the
    // reference empty rather than at its earlier value.
    if (!p.setter(p.field, go, p.componentType)) {
      ++errors_;
      Log::Error(fmt::format("{}: {}: object '{}' has no {}", file_, p.location, p.id,
                             p.componentType.empty() ? "component of the referenced type" : p.componentType));
    }
  }
  pending_.clear();
}

// Builds the path from the object up by prepending parents, as in "Root/Arm/Hand"; a component
// adds "#" and its type name. A null pointer fails both casts and gives "?".
std::string WriteContext::NameOf(const Object* o) const {
  if (auto* go = dynamic_cast<const GameObject*>(o)) {
    std::string path = go->name();
    for (Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
    return path;
  }
  if (auto* c = dynamic_cast<const Component*>(o)) return NameOf(c->gameObject()) + "#" + c->TypeName();
  return "?";
}

// ---- codecs ----------------------------------------------------------------------------------------

bool ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* what) {
  // The exact size check also keeps the loop inside the caller's array. A bad item stops the loop
  // with earlier items already written, so callers read into a local array and assign the field
  // only on true.
  if (!j.is_array() || static_cast<int>(j.size()) != n) {
    ctx.Error(fmt::format("expected a {} as a list of {} numbers, got {}", what, n, JsonTypeName(j)));
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      ctx.Error(fmt::format("expected a {} as a list of {} numbers, item {} is {}", what, n, i, JsonTypeName(j[i])));
      return false;
    }
    out[i] = static_cast<float>(j[i].get<double>());
  }
  return true;
}

void FieldCodec<Quaternion>::Read(Quaternion& f, const Json& j, ReadContext& ctx) {
  if (j.is_array() && j.size() == 3) {
    float e[3];
    if (ReadFloats(j, e, 3, ctx, "rotation")) f = Quaternion::Euler(e[0], e[1], e[2]);
    return;
  }
  // Any shape other than a three-item list ends up here, so the error text names both accepted
  // forms.
  float q[4];
  if (ReadFloats(j, q, 4, ctx, "rotation (3 Euler angles or 4 quaternion parts)"))
    f = Quaternion(q[0], q[1], q[2], q[3]).normalized();
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// out is written only after the whole text has parsed, so a failed parse leaves the caller's
// colour as it was.
bool ParseHtmlColor(std::string_view text, Color& out) {
  if (text.empty() || text[0] != '#') return false;
  text.remove_prefix(1);
  int digits[8];
  // This has to come before the loop, because digits has room for eight entries.
  if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    digits[i] = HexDigit(text[i]);
    if (digits[i] < 0) return false;
  }
  // Alpha stays 1 when the text has only three channels.
  float c[4] = {1, 1, 1, 1};
  if (text.size() <= 4) {
    // Multiplying by 17 doubles the digit: 8 becomes 136, the same as "88", and f becomes 255.
    for (size_t i = 0; i < text.size(); ++i) c[i] = (digits[i] * 17) / 255.0f;
  } else {
    // Two digits form one byte: "80" is 8 * 16 + 0 = 128, about 0.502.
    for (size_t i = 0; i < text.size() / 2; ++i) c[i] = (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
  }
  out = Color(c[0], c[1], c[2], c[3]);
  return true;
}

void FieldCodec<Color>::Read(Color& f, const Json& j, ReadContext& ctx) {
  if (j.is_string()) {
    if (!ParseHtmlColor(j.get<std::string>(), f))
      ctx.Error(fmt::format("'{}' is not a colour (#RRGGBB or #RRGGBBAA)", j.get<std::string>()));
    return;
  }
  if (j.is_array() && j.size() == 3) {
    float v[3];
    if (ReadFloats(j, v, 3, ctx, "colour")) f = Color(v[0], v[1], v[2], 1.0f);
    return;
  }
  float v[4];
  if (ReadFloats(j, v, 4, ctx, "colour")) f = Color(v[0], v[1], v[2], v[3]);
}

// ---- records -----------------------------------------------------------------------------------------

void ReadRecordJson(void* record, void (*visit)(void*, FieldVisitor&), const Json& j, ReadContext& ctx) {
  if (!j.is_object()) {
    ctx.Error(std::string("expected an object, got ") + JsonTypeName(j));
    return;
  }
  JsonReadVisitor v(j, ctx);
  visit(record, v);
  // Must follow the visit, which is what records the names the fields claim.
  v.WarnUnknownKeys({});
}

// Removes direct members only; nulls deeper down stay. erase returns the following element, so the
// iterator advances only when nothing was removed.
void EraseNullMembers(Json& j) {
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end();) {
    if (it->is_null()) it = j.erase(it);
    else ++it;
  }
}

void WriteRecordJson(void* record, void (*visit)(void*, FieldVisitor&), Json& j, WriteContext& ctx) {
  // Starting from an object makes a record without fields come out as {} instead of null.
  j = Json::object();
  JsonWriteVisitor v(j, ctx);
  visit(record, v);
}

namespace {
class RemapVisitor : public FieldVisitor {
 public:
  explicit RemapVisitor(CloneContext& ctx) : ctx_(ctx) {}
  // Safe to call for every type, since the table's remap does nothing when a codec has no Remap.
  void Visit(const char*, void* field, const FieldOps& ops) override { ops.remap(field, ctx_); }

 private:
  CloneContext& ctx_;
};

// FieldOpsOf returns one static table per type, so the ops address also identifies the field's
// type.
struct CollectedField {
  void* ptr;
  const FieldOps* ops;
};

class CollectVisitor : public FieldVisitor {
 public:
  explicit CollectVisitor(std::vector<CollectedField>& out) : out_(out) {}
  void Visit(const char*, void* field, const FieldOps& ops) override { out_.push_back({field, &ops}); }

 private:
  std::vector<CollectedField>& out_;
};

// Replays the collected source fields onto the destination by position. Only the type is compared,
// not the name, so two fields of one type visited in a different order would be exchanged
// unnoticed.
class ApplyVisitor : public FieldVisitor {
 public:
  ApplyVisitor(const std::vector<CollectedField>& src, CloneContext& ctx) : src_(src), ctx_(ctx) {}
  void Visit(const char* name, void* field, const FieldOps& ops) override {
    if (i_ >= src_.size() || src_[i_].ops != &ops) {
      Log::Error(fmt::format("Copying fields: '{}' does not line up with the original's fields", name));
      // Advancing past a mismatch keeps the later fields paired with their own positions.
      ++i_;
      return;
    }
    // Assign comes first so that remap works on the copied value; the source keeps its own
    // references.
    ops.assign(field, src_[i_].ptr);
    ops.remap(field, ctx_);
    ++i_;
  }

 private:
  const std::vector<CollectedField>& src_;
  CloneContext& ctx_;
  size_t i_ = 0;
};
}  // namespace

void RemapRecord(void* record, void (*visit)(void*, FieldVisitor&), CloneContext& ctx) {
  RemapVisitor v(ctx);
  visit(record, v);
}

void RemapFields(void* obj, void (*visit)(void*, FieldVisitor&), CloneContext& ctx) { RemapRecord(obj, visit, ctx); }

void CopyFields(void* dst, void* src, void (*visit)(void*, FieldVisitor&), CloneContext& ctx) {
  ScratchList<CollectedField> fields;
  CollectVisitor collect(*fields);
  visit(src, collect);
  ApplyVisitor apply(*fields, ctx);
  visit(dst, apply);
}

// Sorts the pairs by source address on the first lookup after a Map, then uses binary search. With
// A mapped to A2, Remap(A) gives A2, while an unmapped B comes back as B.
Object* CloneContext::Remap(Object* o) const {
  auto& pairs = *pairs_;
  auto byFrom = [](const std::pair<const Object*, Object*>& a, const std::pair<const Object*, Object*>& b) {
    return a.first < b.first;
  };
  if (!sorted_) {
    std::sort(pairs.begin(), pairs.end(), byFrom);
    sorted_ = true;
  }
  auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair<const Object*, Object*>{o, nullptr}, byFrom);
  return it != pairs.end() && it->first == o ? it->second : o;
}

// ---- visitors ----------------------------------------------------------------------------------------

JsonReadVisitor::JsonReadVisitor(const Json& j, ReadContext& ctx, std::initializer_list<const char*> reserved)
    : j_(j), ctx_(ctx), reserved_(reserved) {
  if (j_.is_object()) {
    // fields_ points into the caller's JSON, which must outlive the visitor. A "fields" member
    // that is not an object is treated as an ordinary key.
    auto it = j_.find("fields");
    if (it != j_.end() && it->is_object()) fields_ = &*it;
  }
}

bool JsonReadVisitor::IsReserved(const char* name) const {
  return std::any_of(reserved_.begin(), reserved_.end(), [&](const char* r) { return std::strcmp(r, name) == 0; });
}

void JsonReadVisitor::Visit(const char* name, void* field, const FieldOps& ops) {
  // Only the pointer is stored, so the name must stay valid until WarnUnknownKeys has run.
  seen_.push_back(name);
  const Json* value = nullptr;
  if (fields_) {
    auto it = fields_->find(name);
    if (it != fields_->end()) value = &*it;
  }
  // The "fields" sub-object takes precedence, and a reserved name is never looked up at the top
  // level.
  if (!value && !IsReserved(name) && j_.is_object()) {
    auto it = j_.find(name);
    if (it != j_.end()) value = &*it;
  }
  // An absent key is no error; the field keeps its current value.
  if (!value) return;
  ctx_.PushScope(name);
  ops.read(field, *value, ctx_);
  ctx_.PopScope();
}

void JsonReadVisitor::WarnUnknownKeys(std::initializer_list<const char*> ignored) {
  if (ctx_.ignoreUnknownKeys()) return;
  auto check = [&](const Json& obj, bool top) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& key = it.key();
      if (top && fields_ && key == "fields") continue;
      // Reserved keys are excused at the top level only; inside "fields" they need a field that
      // claims them.
      if (top && std::any_of(reserved_.begin(), reserved_.end(), [&](const char* r) { return key == r; })) continue;
      bool known = std::any_of(seen_.begin(), seen_.end(), [&](const char* s) { return key == s; }) ||
                   std::any_of(ignored.begin(), ignored.end(), [&](const char* s) { return key == s; });
      if (!known) ctx_.Warning(fmt::format("unknown field '{}' (ignored)", key));
    }
  };
  if (j_.is_object()) check(j_, true);
  if (fields_) check(*fields_, false);
}

void JsonWriteVisitor::Visit(const char* name, void* field, const FieldOps& ops) {
  Json value;
  ops.write(field, value, ctx_);
  out_[name] = std::move(value);
}

// ---- references and assets -----------------------------------------------------------------------------

GameObject* LoadPrefabForField(const std::string& name, ReadContext& ctx) {
  GameObject* root = Resources::LoadPrefab(name);
  // The error is reported here, so the reference codec just leaves its field unchanged on null.
  if (!root) ctx.Error(fmt::format("no prefab named '{}'", name));
  return root;
}

// Needs the exact type name, so a base type's name does not match a derived component; the first
// match in component order wins.
Component* FindComponentByTypeName(GameObject* go, const std::string& typeName) {
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (c->TypeName() == typeName) return c;
  }
  return nullptr;
}

// On a missing resource the asset codec assigns the null result, so the field ends up empty.
std::shared_ptr<Asset> LoadAssetForField(const std::type_info& type, const std::string& name, ReadContext& ctx) {
  std::shared_ptr<Asset> a = Resources::LoadAsset(type, name);
  if (!a) ctx.Error(fmt::format("no {} resource named '{}'", ShortTypeName(type), name));
  return a;
}

}  // namespace sky
