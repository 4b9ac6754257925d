// The particle system component: an emitter on an object, set up in the scene file (main, emission, shape and
// over-life modules) and stepped once a frame after Update by the animation system, on game time unless
// main.useUnscaledTime is set. The renderer reads particles() and maps them to the world with particleToWorld().
// In a scene or prefab file (every key optional; ranges are a number or [min, max]):
//   {"type": "ParticleSystem",
//    "main": {"duration": 1, "looping": false, "startLifetime": [0.5, 0.8], "startSpeed": 4, "startSize": 0.3,
//             "startColor": "#FFA51B", "gravityModifier": 1, "simulationSpace": "World", "maxParticles": 200},
//    "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 20, "maxCount": 30}]},
//    "shape": {"shapeType": "Cone", "angle": 25, "radius": 0.2},
//    "sizeOverLifetime": {"enabled": true, "size": [[0, 1], [1, 0]]},
//    "colorOverLifetime": {"enabled": true, "color": {"colorKeys": [{"color": "#FFFFFF", "time": 0}],
//                                                     "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time":
//                                                     1}]}}}
#pragma once

#include <cstdint>
#include <span>

#include "platform/anim/ParticleSimulation.h"
#include "platform/core/Component.h"

namespace sky {

class ParticleSystem : public Component {
 public:
  ParticleMainModule& main() { return sim_.settings.main; }
  ParticleEmissionModule& emission() { return sim_.settings.emission; }
  ParticleShapeModule& shape() { return sim_.settings.shape; }
  ParticleSizeOverLifetimeModule& sizeOverLifetime() { return sim_.settings.sizeOverLifetime; }
  ParticleColorOverLifetimeModule& colorOverLifetime() { return sim_.settings.colorOverLifetime; }
  ParticleRotationOverLifetimeModule& rotationOverLifetime() { return sim_.settings.rotationOverLifetime; }
  const ParticleSettings& settings() const { return sim_.settings; }

  // Child particle systems follow by default, as effects are usually built from several.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior stopBehavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);

  bool isPlaying() const { return sim_.isPlaying(); }
  bool isPaused() const { return sim_.isPaused(); }
  bool isStopped() const { return sim_.isStopped(); }
  bool isEmitting() const { return sim_.isEmitting(); }
  bool IsAlive(bool withChildren = true) const;
  int particleCount() const { return sim_.particleCount(); }
  float time() const { return sim_.time(); }

  // Live particles, positioned in the simulation space.
  std::span<const Particle> particles() const { return sim_.particles(); }
  // World matrix for particle positions: identity when simulating in world space, else the object's.
  Matrix4x4 particleToWorld() const;

  // The world's pull on particles with a gravity modifier (physics sets it to its own gravity).
  static Vector3 gravity();
  static void SetGravity(Vector3 g);

  // Advances by `deltaTime` seconds. The animation system calls it once a frame; tests may call it directly.
  void Advance(float deltaTime);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Particles simulated in world space stay where they were in the world.
  void OnWorldShift(Vector3 delta) override;
  void Fields(FieldVisitor& v) override;

 private:
  friend class AnimationSystem;
  template <class F>
  void ForSelfAndChildren(bool withChildren, F&& fn);

  ParticleSimulation sim_;
  uint32_t randomSeed_ = 0;  // 0: a seed of its own, derived from the object
  int systemIndex_ = -1;
};

}  // namespace sky
