// Draws the particle system on the same object as camera-facing quads, in the material it holds (none: soft
// white dots). The render system gathers every enabled one before the cameras draw.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/RenderBackend.h"

namespace sky {

class ParticleSystem;

class ParticleSystemRenderer : public Behaviour {
 public:
  std::shared_ptr<Material> sharedMaterial;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override { v("material", sharedMaterial); }

  // Appends this system's live particles in world space.
  void AppendBillboards(std::vector<Billboard>& out) const;

  static const std::vector<ParticleSystemRenderer*>& Active();

 private:
  int32_t activeIndex_ = -1;
};

}  // namespace sky
