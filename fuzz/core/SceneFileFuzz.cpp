// Feeds arbitrary bytes to the scene loader as a scene file and as a prefab, then runs a frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Core.h"
#include "platform/core/CoreModule.h"
#include "platform/core/SceneLoader.h"

namespace {

// Gives the loader a component whose visited fields span an integer, a float, text, a colour, an
// object reference and a list of references, so input naming it reaches those conversions.
class FuzzHolder : public sky::Behaviour {
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  sky::Color tint;
  sky::Ref<sky::GameObject> target;
  std::vector<sky::Ref<sky::Transform>> list;
  void Fields(sky::FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("label", label);
    v("tint", tint);
    v("target", target);
    v("list", list);
  }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  sky::RegisterCoreModule();
  sky::ComponentRegistry::Register<FuzzHolder>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sky::Json doc = sky::Json::parse(text, nullptr, false);
  // Parsing runs with exceptions off, so malformed text comes back as a discarded value and
  // returns before an engine is built.
  if (doc.is_discarded()) return 0;
  sky::Engine engine;
  // Other valid JSON, such as `[1]`, skips both builders but still steps the engine. The prefab is
  // built in the engine that already holds the scene.
  if (doc.is_object()) {
    sky::ReadContext sceneCtx("fuzz-scene.json");
    sky::SceneLoader::BuildScene(doc, engine.ActiveScene(), sceneCtx);
    sky::ReadContext prefabCtx("fuzz-prefab.json");
    sky::GameObject* root = sky::SceneLoader::BuildPrefab(doc, prefabCtx);
    if (root) sky::Instantiate(root);
  }
  engine.Step(1.0 / 60.0);
  return 0;
}
