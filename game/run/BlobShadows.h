// Soft dark discs on the corridor floor under the avatar and the obstacles, so a player can read how high
// something flies and which lane it holds. Each caster's blob sits where a ray straight down meets the floor;
// it shrinks and fades as the caster climbs, and is gone above `fadeHeight`. The light's shadow map does the
// same job better but costs too much under software rendering, so the shadow mode picks one of them (or none).
// Every blob is a quad from one pool with one radial texture; darkness comes in a few steps, one material each,
// so the backend draws each step as a single instanced run. A steady frame allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Core.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace sky {
class MeshRenderer;
}

namespace skyvane {

enum class ShadowMode : int32_t { ShadowMap = 0, Blob = 1, None = 2 };

class BlobShadows : public sky::Behaviour {
 public:
  // Layers whose objects get a blob (avatar and obstacles).
  sky::LayerMask casterLayers = (1 << 8) | (1 << 9);
  // Layers the ray down may land on: everything solid that is not a caster, a pickup, an effect or the magnet.
  sky::LayerMask floorLayers = ~((1 << 2) | (1 << 8) | (1 << 9) | (1 << 11) | (1 << 12) | (1 << 13));
  // Height over the floor (metres, from the caster's underside) where a blob has shrunk and faded away.
  float fadeHeight = 7.0f;
  // A blob's darkness right under a caster touching the floor, 0..1.
  float darkness = 0.6f;
  // The blob's size at the top of the fade, as a share of its size at the floor.
  float topScale = 0.35f;
  // A blob's diameter over the caster's widest footprint.
  float spread = 1.3f;
  // Casters drawn at most; the rest (rarely any on a corridor) go without.
  int32_t maxBlobs = 24;

  static constexpr int kDarknessSteps = 6;

  // The mode every run uses: "SKYVANE_SHADOWS" (map, blob or none) when set, else blobs, which software
  // rendering (our reference machines) affords where the shadow map does not.
  static ShadowMode Mode();
  static void SetMode(ShadowMode mode);
  // "map", "blob" or "none"; nothing for anything else.
  static std::optional<ShadowMode> ParseMode(std::string_view text);

  // What the pool shows after the last frame, for tests and tools.
  struct Shown {
    sky::Vector3 position;
    float diameter;
    float alpha;
    sky::Transform* caster;
  };
  int shownCount() const { return shown_; }
  const Shown& shown(int i) const { return shownInfo_[static_cast<size_t>(i)]; }

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  BlobShadows() = default;
  friend struct sky::ComponentAccess;

 private:
  struct Caster {
    sky::Transform* top;
    sky::Bounds bounds;
  };
  void ApplyModeToLight();
  void GatherCasters();
  bool Place(const Caster& caster, int slot);
  void HideFrom(int slot);
  sky::Transform* TopOfCaster(sky::Transform* t) const;

  std::vector<Caster> casters_;
  std::vector<sky::GameObject*> pool_;
  std::vector<sky::MeshRenderer*> renderers_;
  std::vector<Shown> shownInfo_;
  std::array<sky::MaterialPtr, kDarknessSteps> steps_{};
  sky::MeshPtr quad_;
  int shown_ = 0;
  bool lightHadShadows_ = false;
  bool lightRead_ = false;
};

}  // namespace skyvane
