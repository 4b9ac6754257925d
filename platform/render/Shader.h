// Shaders are known by name: the backend picks its program from the shader's lighting model, and the name
// decides the default queue (opaque or transparent) and blending, the way the content's shader names read
// ("Standard", "Unlit/Color", "Unlit/Transparent", "Particles/Additive", "Sprites/Default", ...).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace sky {

enum class LightingModel : int32_t { Lit = 0, Unlit = 1 };
enum class BlendMode : int32_t { Opaque = 0, Alpha = 1, Additive = 2 };

namespace RenderQueue {
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
// Queues from here on are drawn blended and sorted back to front.
inline constexpr int FirstTransparent = 2501;
}  // namespace RenderQueue

class Shader {
 public:
  // The one instance for a name; an empty name gives "Standard". Never null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Property names are interned once so per-frame lookups compare integers.
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  const std::string& name() const { return name_; }
  LightingModel lighting() const { return lighting_; }
  BlendMode blend() const { return blend_; }
  int renderQueue() const { return queue_; }

  explicit Shader(std::string name);

 private:
  std::string name_;
  LightingModel lighting_ = LightingModel::Lit;
  BlendMode blend_ = BlendMode::Opaque;
  int queue_ = RenderQueue::Geometry;
};

using ShaderPtr = std::shared_ptr<Shader>;

}  // namespace sky
