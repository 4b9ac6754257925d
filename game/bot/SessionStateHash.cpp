#include "game/bot/SessionStateHash.h"

#include <fmt/format.h>

#include <cstring>

#include "game/run/ScoreManager.h"
#include "platform/core/Core.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::bot {

namespace {

// FNV-1a over the bytes fed: simple, stable across builds, and any differing bit changes it.
class Fnv {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ull;
    }
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Text(const std::string& s) {
    Bytes(s.data(), s.size());
    Value(s.size());
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t SessionStateHash() {
  Fnv h;
  if (!sky::Engine::HasCurrent()) return h.value();
  if (auto* physics = sky::Engine::Current().GetSystem<sky::PhysicsSystem>()) h.Value(physics->world().StateHash());
  for (ScoreManager* score : sky::FindObjectsOfType<ScoreManager>()) {
    h.Value(score->Score);
    h.Value(score->coinScore);
  }
  sky::Engine::Current().ForEachObject(false, [&h](sky::GameObject* go) {
    h.Text(go->name());
    // Interface rectangles are laid out when read: a screen that draws them reads them every frame, a headless
    // run perhaps never. Brought up to date here, they hash the same either way.
    if (const sky::RectTransform* rect = sky::RectTransform::Of(go->transform())) rect->ForceUpdateRectTransforms();
    const sky::Vector3 p = go->transform()->position();
    const sky::Quaternion q = go->transform()->rotation();
    const float pose[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    h.Bytes(pose, sizeof pose);
  });
  return h.value();
}

std::string StateHashText(uint64_t hash) { return fmt::format("{:016x}", hash); }

}  // namespace skyvane::bot
