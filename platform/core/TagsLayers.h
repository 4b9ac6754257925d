// Layers by name (32 of them) and layer masks. Tags are plain strings compared exactly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sky {

inline constexpr const char* kUntagged = "Untagged";

struct LayerMask {
  int32_t value = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(int32_t v) : value(v) {}
  constexpr operator int32_t() const { return value; }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1 << layer)) != 0; }

  static constexpr int32_t Everything = -1;
  // -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  static int32_t GetMask(std::initializer_list<std::string_view> names);
  // Names a layer (project settings); layers 0, 1, 2, 4 and 5 come named as engines of this kind name them.
  static void SetLayerName(int layer, std::string name);

  // Project-wide pairs of layers that never touch (the layer collision matrix of the project settings). The
  // physics world starts from these when it is made.
  static void SetCollisionIgnored(int layerA, int layerB, bool ignore = true);
  static bool IsCollisionIgnored(int layerA, int layerB);
  static void ClearIgnoredCollisions();
};

}  // namespace sky
