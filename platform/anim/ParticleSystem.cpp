/*
 * Exposes the simulation as a component, feeding it the object's matrix and one gravity shared by
 * all systems. Playback calls reach this system first and then, if asked, those on its
 * descendants. Waking seeds the random sequence, enabling registers with the animation system and
 * may start playback, and disabling undoes both. Advance steps only its own system.
 */
#include "platform/anim/ParticleSystem.h"

#include "platform/anim/AnimFields.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace sky {

namespace {
Vector3 g_gravity{0.0f, -9.81f, 0.0f};
}  // namespace

Vector3 ParticleSystem::gravity() { return g_gravity; }
void ParticleSystem::SetGravity(Vector3 g) { g_gravity = g; }

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& fn) {
  fn(*this);
  if (!withChildren) return;
  // Walks the tree without collecting it, so starting an effect allocates nothing.
  struct Walk {
    static void Below(Transform* t, F& f) {
      for (Transform* child : t->children()) {
        // An object without a system is still searched below, so one deeper in the tree is found.
        if (ParticleSystem* p = child->gameObject()->GetComponent<ParticleSystem>()) f(*p);
        Below(child, f);
      }
    }
  };
  Walk::Below(transform(), fn);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.sim_.Play(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior) {
  ForSelfAndChildren(withChildren, [stopBehavior](ParticleSystem& p) { p.sim_.Stop(stopBehavior); });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.sim_.Pause(); });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.sim_.Clear(); });
}

void ParticleSystem::Emit(int count) { sim_.Emit(count, transform()->localToWorldMatrix()); }

bool ParticleSystem::IsAlive(bool withChildren) const {
  bool alive = false;
  // The walk is non-const because it also serves the calls that change state; this lambda only
  // reads.
  const_cast<ParticleSystem*>(this)->ForSelfAndChildren(
      withChildren, [&alive](ParticleSystem& p) { alive = alive || p.sim_.IsAlive(); });
  return alive;
}

Matrix4x4 ParticleSystem::particleToWorld() const {
  // World-space particles already hold world positions, so applying the object's matrix would
  // place them twice.
  if (sim_.settings.main.simulationSpace == ParticleSystemSimulationSpace::World) return Matrix4x4::identity();
  return transform()->localToWorldMatrix();
}

void ParticleSystem::Advance(float deltaTime) {
  sim_.Simulate(deltaTime, transform()->localToWorldMatrix(), g_gravity);
}

void ParticleSystem::Awake() {
  // Each system draws from its own sequence, derived from the object, so effects look varied yet a run with
  // the same objects repeats exactly, and the game's global random sequence is left alone.
  uint32_t seed = randomSeed_;
  if (seed == 0) {
    // Both halves of the id are folded together so neither is ignored, and the odd multiplier
    // spreads neighbouring ids apart.
    uint64_t id = GetInstanceID();
    seed = uint32_t(id ^ (id >> 32)) * 2654435761u;
  }
  sim_.SetRandomSeed(seed);
}

void ParticleSystem::OnEnable() {
  AnimationSystem::Get().Add(this);
  // Played on every activation, so pooled effects start again each time they come back.
  if (sim_.settings.main.playOnAwake) sim_.Play();
}

void ParticleSystem::OnDisable() {
  // Stopping here matters for the next enable: Play returns early on a running system and would
  // resume a paused one instead of starting over.
  sim_.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
  if (AnimationSystem* s = AnimationSystem::Find()) s->Remove(this);
}

void ParticleSystem::OnWorldShift(Vector3 delta) {
  // Local-space particles follow through the object's matrix; only positions stored in world space
  // need the shift.
  if (sim_.settings.main.simulationSpace == ParticleSystemSimulationSpace::World && transform()->root()->MovesWithWorld())
    sim_.Translate(delta);
}

void ParticleSystem::Fields(FieldVisitor& v) {
  Component::Fields(v);
  v("main", sim_.settings.main);
  v("emission", sim_.settings.emission);
  v("shape", sim_.settings.shape);
  v("sizeOverLifetime", sim_.settings.sizeOverLifetime);
  v("colorOverLifetime", sim_.settings.colorOverLifetime);
  v("rotationOverLifetime", sim_.settings.rotationOverLifetime);
  v("randomSeed", randomSeed_);
}

}  // namespace sky
