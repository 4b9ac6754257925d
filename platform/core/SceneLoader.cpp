/*
 * Turns JSON descriptions into live object trees, and dumps a tree back to JSON. BuildScene and
 * BuildPrefab both go through BuildObject, which creates or clones an object, applies its
 * settings, then its components, then recurses into its children. The ReadContext travels along
 * the whole way: it collects messages under nested scopes and the ids met so far, and its
 * references are resolved once the tree is complete. Most bad input is reported and skipped, so
 * one faulty entry does not stop the rest from being built.
 */
#include "platform/core/SceneLoader.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/TagsLayers.h"

namespace sky {

namespace {

// A missing key is silent while a wrong type is reported, but both return false and leave out
// untouched, so the caller's default survives: "name": 5 logs an error and the object stays
// "GameObject".
bool ReadString(const Json& j, const char* key, std::string& out, ReadContext& ctx) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_string()) {
    ctx.PushScope(key);
    ctx.Error(std::string("expected a string, got ") + JsonTypeName(*it));
    ctx.PopScope();
    return false;
  }
  out = it->get<std::string>();
  return true;
}

void ApplyObjectSettings(GameObject* go, const Json& j, ReadContext& ctx) {
  std::string s;
  if (ReadString(j, "tag", s, ctx)) go->set_tag(s);
  if (auto it = j.find("layer"); it != j.end()) {
    // Numbers must lie in 0..31. 32 fails this test, is not a string either, and so ends in the
    // error of the last branch, leaving the layer as it was.
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
      go->set_layer(it->get<int>());
    } else if (it->is_string()) {
      int layer = LayerMask::NameToLayer(it->get<std::string>());
      if (layer < 0) ctx.Error(fmt::format("there is no layer named '{}'", it->get<std::string>()));
      else go->set_layer(layer);
    } else {
      ctx.Error(std::string("layer: expected a layer name or a number 0..31, got ") + JsonTypeName(*it));
    }
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (it->is_boolean()) go->SetActive(it->get<bool>());
    else ctx.Error(std::string("active: expected a bool, got ") + JsonTypeName(*it));
  }
  Transform* t = go->transform();
  if (auto it = j.find("transform"); it != j.end()) {
    if (!it->is_object()) {
      ctx.Error(std::string("transform: expected an object, got ") + JsonTypeName(*it));
    } else {
      ctx.PushScope("transform");
      JsonReadVisitor v(*it, ctx);
      t->Fields(v);
      // "type" is no field of the transform; BuildObject reads it when it creates the object, so
      // it must not be reported as unknown here.
      v.WarnUnknownKeys({"type"});
      ctx.PopScope();
    }
  }
  // Starts from the values the transform has now, after the "transform" block or the cloned prefab
  // has set them. A missing key therefore keeps its value, and a top-level "position", "rotation"
  // or "scale" wins over the same setting inside "transform".
  Vector3 p = t->localPosition(), sc = t->localScale();
  Quaternion r = t->localRotation();
  ctx.PushScope("position");
  if (auto it = j.find("position"); it != j.end()) FieldCodec<Vector3>::Read(p, *it, ctx);
  ctx.PopScope();
  ctx.PushScope("rotation");
  if (auto it = j.find("rotation"); it != j.end()) FieldCodec<Quaternion>::Read(r, *it, ctx);
  ctx.PopScope();
  ctx.PushScope("scale");
  if (auto it = j.find("scale"); it != j.end()) {
    // A single number scales evenly: 2 becomes (2, 2, 2).
    if (it->is_number()) sc = Vector3::one() * it->get<float>();
    else FieldCodec<Vector3>::Read(sc, *it, ctx);
  }
  ctx.PopScope();
  t->SetLocalPositionAndRotation(p, r);
  t->set_localScale(sc);
}

// With overrideExisting, used for prefab instances, an entry changes the component of that type
// the clone already has and adds one just when none is found. Without it each usable entry adds a
// component, so listing a type twice asks for two.
void ReadComponents(GameObject* go, const Json& j, ReadContext& ctx, bool overrideExisting) {
  auto it = j.find("components");
  if (it == j.end()) return;
  if (!it->is_array()) {
    ctx.Error(std::string("components: expected a list, got ") + JsonTypeName(*it));
    return;
  }
  for (const Json& jc : *it) {
    if (!jc.is_object() || !jc.contains("type") || !jc["type"].is_string()) {
      ctx.Error("components: each entry must be an object with a \"type\"");
      continue;
    }
    std::string typeName = jc["type"].get<std::string>();
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type) {
      ctx.Error(fmt::format("there is no component type named '{}'", typeName));
      continue;
    }
    Component* c = nullptr;
    if (overrideExisting) c = FindComponentByTypeName(go, typeName);
    if (!c) c = go->AddComponent(*type);
    if (!c) continue;
    ctx.PushScope(typeName);
    if (auto en = jc.find("enabled"); en != jc.end()) {
      if (en->is_boolean()) {
        // Only behaviours can be switched off; on other components a valid "enabled" is accepted
        // without effect.
        if (auto* b = dynamic_cast<Behaviour*>(c)) b->set_enabled(en->get<bool>());
      } else {
        ctx.Error(std::string("enabled: expected a bool, got ") + JsonTypeName(*en));
      }
    }
    JsonReadVisitor v(jc, ctx, {"type", "enabled"});
    c->Fields(v);
    v.WarnUnknownKeys({});
    ctx.PopScope();
  }
}

}  // namespace

namespace {
// Prefab roots still being built: instancing one of them inside itself would copy a tree while it grows.
std::vector<const GameObject*>& BuildingTemplates() {
  // A list rather than one pointer, because building one prefab can lead to loading another before
  // the first is complete.
  static std::vector<const GameObject*> building;
  return building;
}
}  // namespace

// Returns null if the entry is not an object, or if its prefab is unknown or still being built;
// from the creation of the object onward it returns that object, whatever errors follow. Each exit
// after PushScope must pop the scope again, or later messages would carry the wrong object's name.
GameObject* SceneLoader::BuildObject(const Json& j, SceneData* scene, Transform* parent, ReadContext& ctx,
                                     const std::function<void(GameObject*)>& onCreated) {
  if (!j.is_object()) {
    ctx.Error(std::string("an object entry must be a JSON object, got ") + JsonTypeName(j));
    return nullptr;
  }
  Engine& e = Engine::Current();
  std::string name = "GameObject";
  ReadString(j, "name", name, ctx);
  std::string prefab;
  bool isPrefab = ReadString(j, "prefab", prefab, ctx);
  // An instance without a name of its own is reported under its prefab: {"prefab": "Crate"} shows
  // as object 'Crate'.
  ctx.PushScope(fmt::format("object '{}'", isPrefab && !j.contains("name") ? prefab : name));

  GameObject* go = nullptr;
  if (isPrefab) {
    GameObject* tpl = Resources::LoadPrefab(prefab);
    if (!tpl) {
      ctx.Error(fmt::format("no prefab named '{}'", prefab));
      ctx.PopScope();
      return nullptr;
    }
    const auto& building = BuildingTemplates();
    if (std::find(building.begin(), building.end(), tpl) != building.end()) {
      ctx.Error(fmt::format("the prefab '{}' refers to itself", prefab));
      ctx.PopScope();
      return nullptr;
    }
    go = e.CloneTree(tpl, parent, scene);
    e.WakeTree(go);  // asleep anyway: the scene is not loaded yet
    // Without a "name" key the clone keeps the name it got from the prefab, not the "GameObject"
    // default above.
    if (j.contains("name")) go->set_name(name);
  } else {
    // The transform's type has to be known before the object exists, since NewObject creates it.
    // An unknown type is reported and null is passed on, so the object is still made.
    const ComponentType* transformType = nullptr;
    if (auto t = j.find("transform"); t != j.end() && t->is_object() && t->contains("type")) {
      std::string tn = (*t)["type"].is_string() ? (*t)["type"].get<std::string>() : std::string();
      transformType = ComponentRegistry::Find(tn);
      if (!transformType) ctx.Error(fmt::format("there is no transform type named '{}'", tn));
    }
    go = e.NewObject(name, scene, transformType);
    if (parent) go->transform()->SetParent(parent, false);
  }
  // Must run before the children are read: BuildPrefab uses it to mark the root as under
  // construction, which the self-reference check above relies on. The recursive calls pass no
  // callback, so it runs for the top object alone.
  if (onCreated) onCreated(go);
  std::string id;
  if (ReadString(j, "id", id, ctx)) ctx.RegisterId(id, go);
  ApplyObjectSettings(go, j, ctx);
  ReadComponents(go, j, ctx, isPrefab);

  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) {
      ctx.Error(std::string("children: expected a list, got ") + JsonTypeName(*it));
    } else {
      // For a prefab instance these children come in addition to the cloned ones; they are not
      // matched by name. A child that fails is left out and its siblings are still built.
      for (const Json& child : *it) BuildObject(child, scene, go->transform(), ctx);
    }
  }
  static const char* const kKeys[] = {"id",       "name",     "tag",   "layer",     "active",     "position",
                                      "rotation", "scale",    "transform", "components", "children", "prefab"};
  for (auto k = j.begin(); k != j.end(); ++k) {
    bool known = false;
    for (const char* key : kKeys) known = known || k.key() == key;
    if (!known) ctx.Warning(fmt::format("unknown key '{}' (ignored)", k.key()));
  }
  ctx.PopScope();
  return go;
}

void SceneLoader::BuildScene(const Json& doc, SceneData* scene, ReadContext& ctx, std::vector<GameObject*>* roots) {
  auto it = doc.find("objects");
  if (it == doc.end()) {
    ctx.Warning("the scene has no \"objects\" list");
    return;
  }
  if (!it->is_array()) {
    ctx.Error(std::string("objects: expected a list, got ") + JsonTypeName(*it));
    return;
  }
  for (const Json& j : *it) {
    GameObject* go = BuildObject(j, scene, nullptr, ctx);
    if (go && roots) roots->push_back(go);
  }
  // Runs after the last object so that a reference can name an id that appears later in the file.
  ctx.ResolveRefs();
}

GameObject* SceneLoader::BuildPrefab(const Json& doc, ReadContext& ctx, const std::function<void(GameObject*)>& onRoot) {
  auto& building = BuildingTemplates();
  GameObject* root = BuildObject(doc, Engine::Current().TemplateStore(), nullptr, ctx, [&](GameObject* go) {
    building.push_back(go);
    if (onRoot) onRoot(go);
  });
  // A null root means the callback did not run, so there is nothing to remove. Once removed, the
  // finished template can be instanced by other objects.
  if (root) building.erase(std::remove(building.begin(), building.end(), root), building.end());
  ctx.ResolveRefs();
  return root;
}

// Writes an object and, by recursion, its whole subtree. Position, rotation and scale are not
// written as the top-level keys BuildObject also accepts; the transform's own fields go under
// "transform".
Json SceneLoader::Dump(const GameObject* go) {
  Json j = Json::object();
  j["name"] = go->name();
  j["tag"] = go->tag();
  j["layer"] = go->layer();
  j["active"] = go->activeSelf();
  WriteContext wctx;
  Json t = Json::object();
  JsonWriteVisitor tv(t, wctx);
  go->transform()->Fields(tv);
  t["type"] = go->transform()->TypeName();
  j["transform"] = t;
  Json comps = Json::array();
  // Starts at 1 because component 0 is the transform, already written above.
  for (size_t i = 1; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    Json jc = Json::object();
    jc["type"] = c->TypeName();
    if (auto* b = dynamic_cast<Behaviour*>(c)) jc["enabled"] = b->enabled();
    JsonWriteVisitor v(jc, wctx);
    c->Fields(v);
    comps.push_back(std::move(jc));
  }
  j["components"] = std::move(comps);
  Json children = Json::array();
  for (Transform* ch : go->transform()->children()) children.push_back(Dump(ch->gameObject()));
  // An object without children gets no "children" key, whereas "components" is written even when
  // empty.
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace sky
