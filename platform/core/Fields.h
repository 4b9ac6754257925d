// Serialised fields. A component (or a plain record) declares its fields once:
//   void Fields(FieldVisitor& v) override { Base::Fields(v); v("speed", speed); v("target", target); }
// That one declaration drives loading scenes and prefabs from JSON, copying on Instantiate, JSON text of
// plain records (JsonUtility), and debug dumps. Each C++ field type gets its behaviour from FieldCodec<T>.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/ScratchList.h"
#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace sky {

using Json = nlohmann::ordered_json;

class GameObject;
class Component;
class Transform;
class ReadContext;
class WriteContext;
class CloneContext;

// What a field of one C++ type can do, as plain function pointers so visiting allocates nothing.
struct FieldOps {
  const char* typeName;
  // Reads the field from JSON. On a type mismatch it reports through ctx and leaves the field unchanged.
  void (*read)(void* field, const Json& j, ReadContext& ctx);
  void (*write)(const void* field, Json& j, WriteContext& ctx);
  void (*assign)(void* dst, const void* src);
  // Re-points references that point inside a copied tree at their copies.
  void (*remap)(void* field, CloneContext& ctx);
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(const char* name, void* field, const FieldOps& ops) = 0;
  template <class T>
  void operator()(const char* name, T& field);
  // True while the JSON object mapper (platform/json) reads or writes: a record may then also show a
  // property under a second name, which the field-only JSON utility does not write.
  virtual bool IsObjectMapper() const { return false; }
};

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

// Where a read is happening, for error lines that name the file, the object and the field.
class ReadContext {
 public:
  explicit ReadContext(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }

  void Error(const std::string& message);
  void Warning(const std::string& message);
  int errors() const { return errors_; }
  // Records from outside (a server's answer, a profile) may carry members we do not read: no warning for them.
  void set_ignoreUnknownKeys(bool ignore) { ignoreUnknownKeys_ = ignore; }
  bool ignoreUnknownKeys() const { return ignoreUnknownKeys_; }
  // The object mapper's rules: keys no field claims are ignored, and errors are collected for the caller's
  // one log line instead of being logged each.
  void UseObjectMapperRules() {
    mapperRules_ = true;
    ignoreUnknownKeys_ = true;
  }
  bool objectMapperRules() const { return mapperRules_; }
  // "location: message" of the first error (empty while there is none).
  const std::string& firstError() const { return firstError_; }
  // "object 'Player' > PlayerMovement.speed" style location of the value being read.
  std::string Location() const;
  void PushScope(std::string scope) { scopes_.push_back(std::move(scope)); }
  void PopScope() { scopes_.pop_back(); }

  // References to objects of the same file are resolved after every object exists.
  using RefSetter = bool (*)(void* field, GameObject* target, const std::string& componentType);
  void DeferRef(void* field, RefSetter setter, std::string id, std::string componentType);
  void RegisterId(const std::string& id, GameObject* go);
  GameObject* FindId(const std::string& id) const;
  void ResolveRefs();

 private:
  struct Pending {
    void* field;
    RefSetter setter;
    std::string id;
    std::string componentType;
    std::string location;
  };
  std::string file_;
  std::vector<std::string> scopes_;
  std::vector<Pending> pending_;
  std::unordered_map<std::string, GameObject*> ids_;
  int errors_ = 0;
  bool ignoreUnknownKeys_ = false;
  bool mapperRules_ = false;
  std::string firstError_;
};

class WriteContext {
 public:
  // Names objects that references point at; a dump writes {"ref": "<path>"}.
  std::string NameOf(const Object* o) const;
  // Set by the object mapper: records marked kJsonOmitNulls leave out members whose value is null.
  bool objectMapper = false;
};

// A record that the object mapper writes without its null members declares
//   static constexpr bool kJsonOmitNulls = true;
template <class T>
concept OmitsNullsInJson = requires { T::kJsonOmitNulls; } && T::kJsonOmitNulls;

// Which object of a copied tree became which. Kept in a borrowed list sorted on first lookup, so a copy
// allocates nothing for its bookkeeping once warm.
class CloneContext {
 public:
  void Map(const Object* from, Object* to) {
    pairs_->push_back({from, to});
    sorted_ = false;
  }
  // The copy of o when o is inside the copied tree, otherwise o itself.
  Object* Remap(Object* o) const;

 private:
  mutable ScratchList<std::pair<const Object*, Object*>> pairs_;
  mutable bool sorted_ = true;
};

const char* JsonTypeName(const Json& j);

// Default codec: plain copyable values read and written through nlohmann's conversions.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
const FieldOps& FieldOpsOf();

template <class T>
void FieldVisitor::operator()(const char* name, T& field) {
  Visit(name, &field, FieldOpsOf<T>());
}

// ---- codecs for the built-in kinds -------------------------------------------------------------

template <>
struct FieldCodec<bool> {
  static constexpr const char* Name = "bool";
  static void Read(bool& f, const Json& j, ReadContext& ctx) {
    if (j.is_boolean()) f = j.get<bool>();
    else if (j.is_number_integer()) f = j.get<int64_t>() != 0;
    else ctx.Error(std::string("expected a bool, got ") + JsonTypeName(j));
  }
  static void Write(const bool& f, Json& j, WriteContext&) { j = f; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr const char* Name = "int";
  static void Read(T& f, const Json& j, ReadContext& ctx) {
    // A value the field cannot hold is an error, not a silent wrap-around.
    using Limits = std::numeric_limits<T>;
    bool fits = false;
    if (j.is_number_unsigned()) {
      fits = j.get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
    } else if (j.is_number_integer()) {
      const int64_t v = j.get<int64_t>();
      if constexpr (std::is_signed_v<T>) fits = v >= static_cast<int64_t>(Limits::min()) && v <= static_cast<int64_t>(Limits::max());
      else fits = v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(Limits::max());
    } else if (j.is_number_float() && std::trunc(j.get<double>()) == j.get<double>()) {
      // Limits::digits counts the value bits, so 2^digits is exactly one past the largest value.
      const double v = j.get<double>();
      fits = v >= static_cast<double>(Limits::min()) && v < std::ldexp(1.0, Limits::digits);
    } else {
      ctx.Error(std::string("expected a whole number, got ") + JsonTypeName(j));
      return;
    }
    if (!fits) {
      ctx.Error("whole number out of range");
      return;
    }
    if (j.is_number_float()) f = static_cast<T>(j.get<double>());
    else if (j.is_number_unsigned()) f = static_cast<T>(j.get<uint64_t>());
    else f = static_cast<T>(j.get<int64_t>());
  }
  static void Write(const T& f, Json& j, WriteContext&) { j = f; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr const char* Name = "float";
  static void Read(T& f, const Json& j, ReadContext& ctx) {
    if (!j.is_number()) ctx.Error(std::string("expected a number, got ") + JsonTypeName(j));
    else if (std::abs(j.get<double>()) > static_cast<double>(std::numeric_limits<T>::max())) ctx.Error("number out of range");
    else f = static_cast<T>(j.get<double>());
  }
  static void Write(const T& f, Json& j, WriteContext&) { j = f; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr const char* Name = "enum";
  static void Read(T& f, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) f = static_cast<T>(j.get<int64_t>());
    else ctx.Error(std::string("expected an enumeration value (a whole number), got ") + JsonTypeName(j));
  }
  static void Write(const T& f, Json& j, WriteContext&) { j = static_cast<int64_t>(f); }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* Name = "string";
  static void Read(std::string& f, const Json& j, ReadContext& ctx) {
    if (j.is_string()) f = j.get<std::string>();
    else if (j.is_null()) f.clear();
    else ctx.Error(std::string("expected a string, got ") + JsonTypeName(j));
  }
  static void Write(const std::string& f, Json& j, WriteContext&) { j = f; }
};

bool ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* what);

template <>
struct FieldCodec<Vector2> {
  static constexpr const char* Name = "Vector2";
  static void Read(Vector2& f, const Json& j, ReadContext& ctx) {
    float v[2];
    if (ReadFloats(j, v, 2, ctx, "Vector2")) f = {v[0], v[1]};
  }
  static void Write(const Vector2& f, Json& j, WriteContext&) { j = Json::array({f.x, f.y}); }
};

template <>
struct FieldCodec<Vector3> {
  static constexpr const char* Name = "Vector3";
  static void Read(Vector3& f, const Json& j, ReadContext& ctx) {
    float v[3];
    if (ReadFloats(j, v, 3, ctx, "Vector3")) f = {v[0], v[1], v[2]};
  }
  static void Write(const Vector3& f, Json& j, WriteContext&) { j = Json::array({f.x, f.y, f.z}); }
};

template <>
struct FieldCodec<Vector4> {
  static constexpr const char* Name = "Vector4";
  static void Read(Vector4& f, const Json& j, ReadContext& ctx) {
    float v[4];
    if (ReadFloats(j, v, 4, ctx, "Vector4")) f = {v[0], v[1], v[2], v[3]};
  }
  static void Write(const Vector4& f, Json& j, WriteContext&) { j = Json::array({f.x, f.y, f.z, f.w}); }
};

// A rotation reads from three Euler angles in degrees or from four quaternion components.
template <>
struct FieldCodec<Quaternion> {
  static constexpr const char* Name = "Quaternion";
  static void Read(Quaternion& f, const Json& j, ReadContext& ctx);
  static void Write(const Quaternion& f, Json& j, WriteContext&) { j = Json::array({f.x, f.y, f.z, f.w}); }
};

// A colour reads from "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1.
template <>
struct FieldCodec<Color> {
  static constexpr const char* Name = "Color";
  static void Read(Color& f, const Json& j, ReadContext& ctx);
  static void Write(const Color& f, Json& j, WriteContext&) { j = Json::array({f.r, f.g, f.b, f.a}); }
};

bool ParseHtmlColor(std::string_view text, Color& out);

template <>
struct FieldCodec<Rect> {
  static constexpr const char* Name = "Rect";
  static void Read(Rect& f, const Json& j, ReadContext& ctx) {
    float v[4];
    if (ReadFloats(j, v, 4, ctx, "Rect")) f = {v[0], v[1], v[2], v[3]};
  }
  static void Write(const Rect& f, Json& j, WriteContext&) { j = Json::array({f.x, f.y, f.width, f.height}); }
};

template <>
struct FieldCodec<Bounds> {
  static constexpr const char* Name = "Bounds";
  static void Read(Bounds& f, const Json& j, ReadContext& ctx) {
    float v[6];
    if (ReadFloats(j, v, 6, ctx, "Bounds (centre and size)")) f = Bounds({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
  }
  static void Write(const Bounds& f, Json& j, WriteContext&) {
    Vector3 s = f.size();
    j = Json::array({f.center.x, f.center.y, f.center.z, s.x, s.y, s.z});
  }
};

// A text that must never reach a log or a dump (access tokens and the like). Dumps show it as "(hidden)".
struct SecretString {
  std::string value;
  bool empty() const { return value.empty(); }
  friend bool operator==(const SecretString& a, const SecretString& b) { return a.value == b.value; }
};

template <>
struct FieldCodec<SecretString> {
  static constexpr const char* Name = "secret";
  static void Read(SecretString& f, const Json& j, ReadContext& ctx) { FieldCodec<std::string>::Read(f.value, j, ctx); }
  static void Write(const SecretString& f, Json& j, WriteContext&) { j = f.value.empty() ? "" : "(hidden)"; }
};

// Plain records with their own Fields(): read and written as JSON objects whose keys are the field names.
void ReadRecordJson(void* record, void (*visit)(void*, FieldVisitor&), const Json& j, ReadContext& ctx);
void WriteRecordJson(void* record, void (*visit)(void*, FieldVisitor&), Json& j, WriteContext& ctx);
void RemapRecord(void* record, void (*visit)(void*, FieldVisitor&), CloneContext& ctx);

void EraseNullMembers(Json& j);

template <class T>
struct FieldCodec<T, std::enable_if_t<HasFields<T> && !std::is_base_of_v<Object, T>>> {
  static constexpr const char* Name = "record";
  static void Visit(void* r, FieldVisitor& v) { static_cast<T*>(r)->Fields(v); }
  static void Read(T& f, const Json& j, ReadContext& ctx) { ReadRecordJson(&f, &Visit, j, ctx); }
  static void Write(const T& f, Json& j, WriteContext& ctx) {
    WriteRecordJson(const_cast<T*>(&f), &Visit, j, ctx);
    if constexpr (OmitsNullsInJson<T>) {
      if (ctx.objectMapper) EraseNullMembers(j);
    }
  }
  static void Remap(T& f, CloneContext& ctx) { RemapRecord(&f, &Visit, ctx); }
};

// A member that may be absent: null in JSON, and left out entirely by an omit-nulls record.
template <class T>
struct FieldCodec<std::optional<T>> {
  static constexpr const char* Name = "optional";
  static void Read(std::optional<T>& f, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      f.reset();
      return;
    }
    T value = f.value_or(T{});
    const int before = ctx.errors();
    FieldCodec<T>::Read(value, j, ctx);
    if (ctx.errors() == before) f = std::move(value);
  }
  static void Write(const std::optional<T>& f, Json& j, WriteContext& ctx) {
    if (f) FieldCodec<T>::Write(*f, j, ctx);
    else j = nullptr;
  }
};

// Any JSON value, kept as it came (a record member whose shape the game does not read).
template <>
struct FieldCodec<Json> {
  static constexpr const char* Name = "json";
  static void Read(Json& f, const Json& j, ReadContext&) { f = j; }
  static void Write(const Json& f, Json& j, WriteContext&) { j = f; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr const char* Name = "list";
  static void Read(std::vector<T>& f, const Json& j, ReadContext& ctx);
  static void Write(const std::vector<T>& f, Json& j, WriteContext& ctx);
  static void Remap(std::vector<T>& f, CloneContext& ctx);
};

template <class K, class V>
struct FieldCodec<std::map<K, V>> {
  static constexpr const char* Name = "map";
  static void Read(std::map<K, V>& f, const Json& j, ReadContext& ctx);
  static void Write(const std::map<K, V>& f, Json& j, WriteContext& ctx);
};

// ---- references --------------------------------------------------------------------------------

// Resolves {"prefab": "name"} to the root of a loaded prefab; empty when there is none.
GameObject* LoadPrefabForField(const std::string& name, ReadContext& ctx);
// Looks up a component of a registered type name on go (nullptr when absent).
Component* FindComponentByTypeName(GameObject* go, const std::string& typeName);
// A GameObject, its Transform, or a component of type T on go.
template <class T>
T* ResolveRefTarget(GameObject* go, const std::string& componentType);

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* Name = "reference";
  static bool Set(void* field, GameObject* go, const std::string& componentType) {
    T* target = ResolveRefTarget<T>(go, componentType);
    static_cast<Ref<T>*>(field)->Reset(target);
    return target != nullptr;
  }
  static void Read(Ref<T>& f, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      f.Reset();
      return;
    }
    if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
      std::string comp = j.contains("component") && j["component"].is_string() ? j["component"].get<std::string>()
                                                                                : std::string();
      ctx.DeferRef(&f, &Set, j["ref"].get<std::string>(), comp);
      return;
    }
    if (j.is_object() && j.contains("prefab") && j["prefab"].is_string()) {
      GameObject* root = LoadPrefabForField(j["prefab"].get<std::string>(), ctx);
      if (root) Set(&f, root, std::string());
      return;
    }
    ctx.Error(std::string("expected {\"ref\": id} or {\"prefab\": name}, got ") + JsonTypeName(j));
  }
  static void Write(const Ref<T>& f, Json& j, WriteContext& ctx) {
    const T* p = f.Get();
    if (!p) {
      j = nullptr;
      return;
    }
    j = Json::object({{"ref", ctx.NameOf(p)}});
  }
  static void Remap(Ref<T>& f, CloneContext& ctx) {
    if (T* p = f.Get()) f.Reset(dynamic_cast<T*>(ctx.Remap(p)));
  }
};

// Assets (data assets, clips, materials, meshes...) are shared and named: JSON holds the resource name.
std::shared_ptr<Asset> LoadAssetForField(const std::type_info& type, const std::string& name, ReadContext& ctx);

template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static constexpr const char* Name = "asset";
  static void Read(std::shared_ptr<T>& f, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      f.reset();
      return;
    }
    if (!j.is_string()) {
      ctx.Error(std::string("expected a resource name, got ") + JsonTypeName(j));
      return;
    }
    f = std::dynamic_pointer_cast<T>(LoadAssetForField(typeid(T), j.get<std::string>(), ctx));
  }
  static void Write(const std::shared_ptr<T>& f, Json& j, WriteContext&) {
    if (f) j = f->name();
    else j = nullptr;
  }
};

// ---- ops tables ----------------------------------------------------------------------------------

namespace detail {
template <class T>
concept CodecHasRemap = requires(T& f, CloneContext& c) { FieldCodec<T>::Remap(f, c); };

template <class T>
void ReadThunk(void* f, const Json& j, ReadContext& ctx) {
  FieldCodec<T>::Read(*static_cast<T*>(f), j, ctx);
}
template <class T>
void WriteThunk(const void* f, Json& j, WriteContext& ctx) {
  FieldCodec<T>::Write(*static_cast<const T*>(f), j, ctx);
}
template <class T>
void AssignThunk(void* d, const void* s) {
  *static_cast<T*>(d) = *static_cast<const T*>(s);
}
template <class T>
void RemapThunk(void* f, CloneContext& ctx) {
  if constexpr (CodecHasRemap<T>) FieldCodec<T>::Remap(*static_cast<T*>(f), ctx);
}
}  // namespace detail

template <class T>
const FieldOps& FieldOpsOf() {
  static const FieldOps ops{FieldCodec<T>::Name, &detail::ReadThunk<T>, &detail::WriteThunk<T>,
                            &detail::AssignThunk<T>, &detail::RemapThunk<T>};
  return ops;
}

template <class T>
void FieldCodec<std::vector<T>>::Read(std::vector<T>& f, const Json& j, ReadContext& ctx) {
  if (j.is_null()) {
    f.clear();
    return;
  }
  if (!j.is_array()) {
    ctx.Error(std::string("expected a list, got ") + JsonTypeName(j));
    return;
  }
  // Elements are read in place: deferred references keep pointing at the element, so the list must not
  // reallocate after this.
  f.clear();
  f.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.PushScope("[" + std::to_string(i) + "]");
    FieldCodec<T>::Read(f[i], j[i], ctx);
    ctx.PopScope();
  }
}

template <class T>
void FieldCodec<std::vector<T>>::Write(const std::vector<T>& f, Json& j, WriteContext& ctx) {
  j = Json::array();
  for (const T& e : f) {
    Json item;
    FieldCodec<T>::Write(e, item, ctx);
    j.push_back(std::move(item));
  }
}

template <class T>
void FieldCodec<std::vector<T>>::Remap(std::vector<T>& f, CloneContext& ctx) {
  if constexpr (detail::CodecHasRemap<T>) {
    for (T& e : f) FieldCodec<T>::Remap(e, ctx);
  }
}

template <class K, class V>
void FieldCodec<std::map<K, V>>::Read(std::map<K, V>& f, const Json& j, ReadContext& ctx) {
  static_assert(std::is_same_v<K, std::string>, "maps are keyed by text");
  if (!j.is_object()) {
    ctx.Error(std::string("expected an object, got ") + JsonTypeName(j));
    return;
  }
  f.clear();
  for (auto it = j.begin(); it != j.end(); ++it) {
    ctx.PushScope(it.key());
    FieldCodec<V>::Read(f[it.key()], it.value(), ctx);
    ctx.PopScope();
  }
}

template <class K, class V>
void FieldCodec<std::map<K, V>>::Write(const std::map<K, V>& f, Json& j, WriteContext& ctx) {
  j = Json::object();
  for (const auto& [k, v] : f) FieldCodec<V>::Write(v, j[k], ctx);
}

// ---- visitors used by the engine -----------------------------------------------------------------

// Reads every declared field present in an object; warns about keys no field claims (except `ignored`).
class JsonReadVisitor : public FieldVisitor {
 public:
  JsonReadVisitor(const Json& j, ReadContext& ctx) : j_(j), ctx_(ctx) {}
  bool IsObjectMapper() const override { return ctx_.objectMapperRules(); }
  // Keys in `reserved` belong to the file format (a component's "type"), not to fields of that name; such a
  // field is read from the object's "fields" sub-object instead, which also may hold any other field.
  JsonReadVisitor(const Json& j, ReadContext& ctx, std::initializer_list<const char*> reserved);
  void Visit(const char* name, void* field, const FieldOps& ops) override;
  // Logs a warning for each key of the object that no visited field used.
  void WarnUnknownKeys(std::initializer_list<const char*> ignored);

 private:
  bool IsReserved(const char* name) const;
  const Json& j_;
  ReadContext& ctx_;
  const Json* fields_ = nullptr;
  std::vector<const char*> reserved_;
  std::vector<const char*> seen_;
};

class JsonWriteVisitor : public FieldVisitor {
 public:
  JsonWriteVisitor(Json& out, WriteContext& ctx) : out_(out), ctx_(ctx) {}
  bool IsObjectMapper() const override { return ctx_.objectMapper; }
  void Visit(const char* name, void* field, const FieldOps& ops) override;

 private:
  Json& out_;
  WriteContext& ctx_;
};

// Copies the fields of one object onto another of the same type, re-pointing references into the copy.
// Fields() must visit in the same order on both, which a declaration-driven visitor guarantees.
void CopyFields(void* dst, void* src, void (*visit)(void*, FieldVisitor&), CloneContext& ctx);
void RemapFields(void* obj, void (*visit)(void*, FieldVisitor&), CloneContext& ctx);

}  // namespace sky
