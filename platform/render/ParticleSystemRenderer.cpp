/*
 * Keeps a list of the enabled particle renderers and turns their particles into world-space
 * billboards on request. Each renderer remembers its own slot in the list, so OnDisable can take
 * it out without a search.
 */
#include "platform/render/ParticleSystemRenderer.h"

#include "platform/anim/ParticleSystem.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/GameObject.h"

namespace sky {

namespace {
EngineLocal<std::vector<ParticleSystemRenderer*>> g_list;
std::vector<ParticleSystemRenderer*>& List() { return g_list.Get(); }
}  // namespace

const std::vector<ParticleSystemRenderer*>& ParticleSystemRenderer::Active() { return List(); }

void ParticleSystemRenderer::OnEnable() {
  activeIndex_ = static_cast<int32_t>(List().size());
  List().push_back(this);
}

void ParticleSystemRenderer::OnDisable() {
  auto& l = List();
  if (activeIndex_ < 0 || activeIndex_ >= static_cast<int32_t>(l.size()) || l[activeIndex_] != this) return;
  // The last entry moves into the freed slot, so the list's order is not stable. When this
  // renderer is itself the last, the line below rewrites its own index, which is why the reset to
  // -1 comes at the end.
  l[activeIndex_] = l.back();
  l[activeIndex_]->activeIndex_ = activeIndex_;
  l.pop_back();
  activeIndex_ = -1;
}

void ParticleSystemRenderer::AppendBillboards(std::vector<Billboard>& out) const {
  const ParticleSystem* ps = gameObject()->GetComponent<ParticleSystem>();
  if (!ps) return;
  auto particles = ps->particles();
  if (particles.empty()) return;
  Matrix4x4 toWorld = ps->particleToWorld();
  for (const Particle& p : particles) out.push_back({toWorld.MultiplyPoint3x4(p.position), p.size, p.color});
}

}  // namespace sky
