/*
 * Reads the project's JSON settings and hands them to the scene manager and the layer tables. A
 * file that is missing or not a JSON object ends the load before anything is changed. After that,
 * a bad layer or pair is reported and skipped while the others still apply.
 */
#include "platform/core/ProjectSettings.h"

#include <fmt/format.h>

#include "platform/core/Event.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/TagsLayers.h"

namespace sky {

bool ProjectSettings::Load(const std::string& relativePath) {
  std::string path = Content::Find(relativePath);
  std::string text;
  if (path.empty() || !Content::ReadText(path, text)) {
    Log::Error(fmt::format("Project settings '{}' were not found in the content folders", relativePath));
    return false;
  }
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Error(fmt::format("{}: not a JSON object", path));
    return false;
  }
  ReadContext ctx(path);
  std::vector<std::string> scenes;
  if (auto it = doc.find("buildScenes"); it != doc.end()) {
    ctx.PushScope("buildScenes");
    FieldCodec<std::vector<std::string>>::Read(scenes, *it, ctx);
    ctx.PopScope();
  }
  // Called even without a "buildScenes" key, so the list becomes empty instead of keeping an
  // earlier load's scenes.
  SceneManager::SetBuildList(scenes);
  if (auto it = doc.find("layers"); it != doc.end() && it->is_object()) {
    for (auto l = it->begin(); l != it->end(); ++l) {
      // A key that is not a number makes stoi throw and leaves -1, which the range test below
      // refuses, as it does 32.
      int index = -1;
      try {
        index = std::stoi(l.key());
      } catch (...) {
      }
      if (index < 0 || index >= 32 || !l->is_string()) {
        ctx.Error(fmt::format("layers: '{}' must be a layer number 0..31 naming a string", l.key()));
        continue;
      }
      LayerMask::SetLayerName(index, l->get<std::string>());
    }
  }
  // The pairs are looked up by name, so the layer names must be set before this point. Clearing
  // first makes a second load replace the ignored pairs instead of adding to them.
  LayerMask::ClearIgnoredCollisions();
  if (auto it = doc.find("ignoreCollisions"); it != doc.end()) {
    ctx.PushScope("ignoreCollisions");
    if (!it->is_array()) ctx.Error("expected a list of [layer, layer] pairs");
    for (const Json& pair : it->is_array() ? *it : Json::array()) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        ctx.Error(fmt::format("expected a pair of layer names, got {}", pair.dump()));
        continue;
      }
      int a = LayerMask::NameToLayer(pair[0].get<std::string>());
      int b = LayerMask::NameToLayer(pair[1].get<std::string>());
      if (a < 0 || b < 0) {
        ctx.Error(fmt::format("no layer named '{}'", a < 0 ? pair[0].get<std::string>() : pair[1].get<std::string>()));
        continue;
      }
      LayerMask::SetCollisionIgnored(a, b);
    }
    ctx.PopScope();
  }
  return ctx.errors() == 0;
}

}  // namespace sky
