/*
 * Keeps two tables of 32 layers: one list of names shared by the whole process, and a matrix of
 * ignored pairs held per engine. Name lookups scan the list and masks are built from the indices
 * found. The matrix stores each pair twice, so a query needs a single bit test.
 */
#include "platform/core/TagsLayers.h"

#include <array>

#include "platform/core/EngineLocal.h"

namespace sky {

namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  auto& n = Names();
  // Unnamed slots are skipped, so an empty name gives -1; if two layers share a name, the lowest
  // index wins.
  for (int i = 0; i < 32; ++i)
    if (!n[i].empty() && n[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[layer];
}

int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int32_t m = 0;
  for (auto name : names) {
    int l = NameToLayer(name);
    // Unknown names add nothing. "Water" (4) and "UI" (5) give 16 | 32 = 48.
    if (l >= 0) m |= 1 << l;
  }
  return m;
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Names()[layer] = std::move(name);
}

namespace {
// The collision matrix is each engine's: it starts empty and holds what that engine's project settings load.
EngineLocal<std::array<uint32_t, 32>> g_ignored;
std::array<uint32_t, 32>& Ignored() { return g_ignored.Get(); }
}  // namespace

void LayerMask::SetCollisionIgnored(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  auto& rows = Ignored();
  // Both rows change together, which keeps the answer the same whichever layer comes first.
  if (ignore) {
    rows[a] |= 1u << b;
    rows[b] |= 1u << a;
  } else {
    rows[a] &= ~(1u << b);
    rows[b] &= ~(1u << a);
  }
}

bool LayerMask::IsCollisionIgnored(int a, int b) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (Ignored()[a] >> b) & 1u;
}

void LayerMask::ClearIgnoredCollisions() { Ignored().fill(0); }

}  // namespace sky
