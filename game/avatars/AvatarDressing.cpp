/*
 * Writes an avatar's emission settings into its shared materials. DressRenderers walks the
 * renderers below a root and hands each non-null material to DressMaterial, which asks
 * EmissionColorFor for a colour. Because the mask is written once, a material may be visited
 * again, by a second renderer or a later dressing, without its mask shrinking.
 */
#include "game/avatars/AvatarDressing.h"

#include <algorithm>

#include "platform/render/ColorUtility.h"
#include "platform/render/Renderer.h"

namespace skyvane::AvatarDressing {

namespace {
struct EmissionEntry {
  std::string_view fileName;
  std::string_view color;
};
constexpr EmissionEntry kEmissionColors[] = {
    {"avtr_base", "#FFA51B"},
    {"avtr_pnt", "#BF1800"},
    {"avtr_ptg", "#54FFFF"},
};
}  // namespace

// The match is exact, so a name that still has its extension finds nothing.
bool EmissionColorFor(std::string_view fileName, sky::Color& color) {
  for (const EmissionEntry& e : kEmissionColors)
    if (e.fileName == fileName) return sky::ColorUtility::TryParseHtmlString(e.color, color);
  return false;
}

void DressMaterial(sky::Material& material, std::string_view fileName, const sky::ShaderPtr& shader) {
  if (shader) material.SetShader(shader);
  // The mask is taken from the glow the model was made with, once: a material dressed again keeps it.
  if (!material.HasProperty(sky::MaterialProps::EmissionMask)) {
    const sky::Color glow = material.emission();
    // The brightest channel counts as the glow: (0.2, 0.6, 0.1) gives 0.6, stored as 0.6 / 3 =
    // 0.2, which times the intensity of 3 is 0.6 again.
    const float strength = std::max({glow.r, glow.g, glow.b});
    material.SetFloat(sky::MaterialProps::EmissionMask, strength / kEmissionIntensity);
  }
  material.SetFloat(sky::MaterialProps::EmissionIntensity, kEmissionIntensity);
  sky::Color color;
  if (EmissionColorFor(fileName, color)) material.SetColor(sky::MaterialProps::EmissionColor, color);
}

void DressRenderers(sky::GameObject* root, std::string_view fileName, bool activeOnly, const sky::ShaderPtr& shader) {
  if (!root) return;
  // The parameter asks for inactive objects as well, hence the negation.
  for (sky::Renderer* renderer : root->GetComponentsInChildren<sky::Renderer>(!activeOnly)) {
    for (const sky::MaterialPtr& material : renderer->sharedMaterials())
      if (material) DressMaterial(*material, fileName, shader);
  }
}

}  // namespace skyvane::AvatarDressing
