// The player's comfort choices, kept with the preferences and applied at once: reduced motion (camera shakes
// are held off; screen flashes check IsReducedMotion) and the colour-blind-safe palette, which recolours the
// hazards' and pick-ups' materials so that danger and reward differ in brightness and hue family (orange
// against blue) instead of red against green.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

// One material's colours under the safe palette.
struct PaletteSwap {
  std::string material;
  sky::Color color;
  // Only materials that glow get their glow recoloured.
  sky::Color emission;

  void Fields(sky::FieldVisitor& v) {
    v("material", material);
    v("color", color);
    v("emission", emission);
  }
};

// The "Safe Palette" data asset: the swaps, by material name.
class SafePalette : public sky::DataAsset {
 public:
  static constexpr const char* kResourceName = "Safe Palette";
  std::vector<PaletteSwap> swaps;
  void Fields(sky::FieldVisitor& v) override { v("swaps", swaps); }
};

namespace AccessibilitySettings {

bool IsReducedMotion();
bool IsSafePalette();
// Store the choice and apply it to what is loaded now.
void SetReducedMotion(bool on);
void SetSafePalette(bool on);
// Applies both stored choices to the running engine, and from then on the palette to every scene that loads.
void Apply();
// Recolours (or restores) the palette's materials on every renderer of the loaded scenes, hidden ones included:
// pooled copies share their template's materials, so one pass covers the copies made later.
void ApplyPalette(bool safe);

}  // namespace AccessibilitySettings
}  // namespace skyvane
