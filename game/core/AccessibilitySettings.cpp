/*
 * Turns the two stored comfort choices into engine state: a suppress flag on the camera impulse
 * system and swapped colours on shared materials. Both setters save the preference first, then act
 * on what is loaded. ApplyPalette matches renderer materials by name against the palette asset and
 * passes each match to Recolour, which remembers the authored colours in per-engine state so they
 * can be put back. Apply also registers a scene-loaded handler that repeats the pass while the
 * safe flag is set.
 */
#include "game/core/AccessibilitySettings.h"

#include <unordered_map>

#include "game/core/GamePreferences.h"
#include "platform/camera/CameraImpulseSystem.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace skyvane::AccessibilitySettings {

namespace {
struct Authored {
  sky::Color color;
  sky::Color emission;
};
// The authored colours of every material recoloured so far, to put back when the palette is turned off. The
// materials live as long as their models, which the resource cache keeps for the life of the app.
struct PaletteState {
  std::unordered_map<sky::Material*, Authored> authored;
  bool safe = false;
  int sceneHandler = -1;
};
sky::EngineLocal<PaletteState> state;

constexpr std::string_view kEmission = sky::MaterialProps::EmissionColor;

void Recolour(sky::Material& material, const PaletteSwap& swap, bool safe) {
  auto& authored = state->authored;
  auto it = authored.find(&material);
  if (safe) {
    // Captured only on the first recolour: a later pass, such as one after a scene load, finds the
    // swap colour on the material and would otherwise save that as the authored one.
    if (it == authored.end()) it = authored.emplace(&material, Authored{material.color(), material.GetColor(kEmission)}).first;
    material.SetColor(swap.color);
    // Tests the authored glow, not the current one, so a material authored with black emission
    // stays without glow on every pass.
    if (it->second.emission.r + it->second.emission.g + it->second.emission.b > 0.0f) material.SetColor(kEmission, swap.emission);
  } else if (it != authored.end()) {
    material.SetColor(it->second.color);
    material.SetColor(kEmission, it->second.emission);
  }
}
}  // namespace

bool IsReducedMotion() { return sky::PlayerPrefs::GetInt(GamePreferences::ReducedMotionKey, 0) == 1; }
bool IsSafePalette() { return sky::PlayerPrefs::GetInt(GamePreferences::SafePaletteKey, 0) == 1; }

void SetReducedMotion(bool on) {
  sky::PlayerPrefs::SetInt(GamePreferences::ReducedMotionKey, on ? 1 : 0);
  if (sky::CameraImpulseSystem* shakes = sky::CameraImpulseSystem::Get()) shakes->SetSuppressed(on);
}

void SetSafePalette(bool on) {
  sky::PlayerPrefs::SetInt(GamePreferences::SafePaletteKey, on ? 1 : 0);
  ApplyPalette(on);
}

void ApplyPalette(bool safe) {
  state->safe = safe;
  const std::shared_ptr<SafePalette> palette = sky::Resources::Load<SafePalette>(SafePalette::kResourceName);
  if (!palette) {
    if (safe) sky::Log::Warning("No \"Safe Palette\" asset: the hazards and pick-ups keep their colours");
    return;
  }
  // The keys view strings inside palette->swaps, so this map must not outlive the palette; if two
  // swaps share a name, emplace keeps the first.
  std::unordered_map<std::string_view, const PaletteSwap*> byName;
  for (const PaletteSwap& swap : palette->swaps) byName.emplace(swap.material, &swap);
  for (sky::Renderer* renderer : sky::FindObjectsOfType<sky::Renderer>(true)) {
    for (const sky::MaterialPtr& material : renderer->sharedMaterials()) {
      if (!material) continue;
      auto it = byName.find(material->name());
      if (it != byName.end()) Recolour(*material, *it->second, safe);
    }
  }
}

void Apply() {
  if (sky::CameraImpulseSystem* shakes = sky::CameraImpulseSystem::Get()) shakes->SetSuppressed(IsReducedMotion());
  PaletteState& s = state.Get();
  // Negative means not registered yet, so calling Apply again adds no second handler.
  if (s.sceneHandler < 0) {
    // Environments and run scenes bring their own models; each gets the palette as it arrives.
    s.sceneHandler = sky::SceneManager::AddSceneLoaded([](sky::Scene, sky::LoadSceneMode) {
      if (state->safe) ApplyPalette(true);
    });
  }
  if (IsSafePalette()) ApplyPalette(true);
}

}  // namespace skyvane::AccessibilitySettings
