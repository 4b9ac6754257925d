// A particle emitter and its particles, independent of scene objects: the modules a system is set up with
// (main, emission, shape, size/colour/rotation over life), and a flat pool of live particles that the renderer
// reads as a span. The pool is sized to maxParticles once; stepping never allocates.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/anim/Gradient.h"
#include "platform/core/Math.h"

namespace sky {

class FieldVisitor;

enum class ParticleSystemSimulationSpace : int32_t { Local = 0, World = 1 };
enum class ParticleSystemShapeType : int32_t { Sphere = 0, Hemisphere = 2, Cone = 4, Box = 5 };
enum class ParticleSystemStopBehavior : int32_t { StopEmittingAndClear = 0, StopEmitting = 1 };

// A value drawn uniformly between two constants for each particle (equal ends give a constant).
struct ParticleRange {
  float min = 0.0f;
  float max = 0.0f;
  constexpr ParticleRange() = default;
  constexpr ParticleRange(float v) : min(v), max(v) {}
  constexpr ParticleRange(float lo, float hi) : min(lo), max(hi) {}
};

struct ParticleBurst {
  float time = 0.0f;  // seconds into the cycle
  int minCount = 30;
  int maxCount = 30;
  int cycleCount = 1;  // 0 repeats for the whole cycle
  float repeatInterval = 0.01f;
  float probability = 1.0f;
  void Fields(FieldVisitor& v);
};

struct ParticleMainModule {
  float duration = 5.0f;
  bool looping = true;
  float startDelay = 0.0f;
  ParticleRange startLifetime{5.0f};
  ParticleRange startSpeed{5.0f};
  ParticleRange startSize{1.0f};
  ParticleRange startRotation{0.0f};  // degrees
  Color startColor = Color::white();
  // When set, each particle's start colour is drawn between startColor and startColorMax.
  bool randomStartColor = false;
  Color startColorMax = Color::white();
  float gravityModifier = 0.0f;
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  float simulationSpeed = 1.0f;
  bool playOnAwake = true;
  int maxParticles = 1000;
  bool useUnscaledTime = false;
  void Fields(FieldVisitor& v);
};

struct ParticleEmissionModule {
  bool enabled = true;
  float rateOverTime = 10.0f;  // particles per second
  std::vector<ParticleBurst> bursts;
  void Fields(FieldVisitor& v);
};

// Shapes emit along their local +z (the cone's axis); a disabled shape emits from its centre along +z.
struct ParticleShapeModule {
  bool enabled = true;
  ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
  float angle = 25.0f;  // cone half-angle, degrees
  float radius = 1.0f;
  float radiusThickness = 1.0f;    // 0 emits from the surface or rim, 1 from the whole volume or disc
  Vector3 scale = Vector3::one();  // box size
  Vector3 position;
  Vector3 rotation;  // Euler degrees
  void Fields(FieldVisitor& v);
};

struct ParticleSizeOverLifetimeModule {
  bool enabled = false;
  LinearCurve size;  // multiplies the start size
  void Fields(FieldVisitor& v);
};

struct ParticleColorOverLifetimeModule {
  bool enabled = false;
  Gradient color;  // multiplies the start colour
  void Fields(FieldVisitor& v);
};

struct ParticleRotationOverLifetimeModule {
  bool enabled = false;
  ParticleRange angularVelocity{0.0f};  // degrees per second
  void Fields(FieldVisitor& v);
};

struct ParticleSettings {
  ParticleMainModule main;
  ParticleEmissionModule emission;
  ParticleShapeModule shape;
  ParticleSizeOverLifetimeModule sizeOverLifetime;
  ParticleColorOverLifetimeModule colorOverLifetime;
  ParticleRotationOverLifetimeModule rotationOverLifetime;
};

// What the renderer draws: a billboard at `position` (in the simulation space), `size` wide, turned by
// `rotation` degrees about the view axis, tinted `color`.
struct Particle {
  Vector3 position;
  float size = 1.0f;
  Vector3 velocity;
  float rotation = 0.0f;
  Color color;
  Color startColor;
  float startSize = 1.0f;
  float startLifetime = 1.0f;
  float remainingLifetime = 1.0f;
  float angularVelocity = 0.0f;
};

class ParticleSimulation {
 public:
  ParticleSettings settings;

  explicit ParticleSimulation(uint32_t seed = 0x9E3779B9u);

  // Starts (or resumes) playing. A stopped system starts its cycle over.
  void Play();
  void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause();
  void Clear() { count_ = 0; }
  // Moves every live particle by `delta` (the world under a world-space system was shifted).
  void Translate(Vector3 delta) {
    for (int i = 0; i < count_; ++i) pool_[static_cast<size_t>(i)].position += delta;
  }
  // Emits `count` particles at once, whatever the state; `toWorld` places them when simulating in world space.
  void Emit(int count, const Matrix4x4& toWorld);

  // Advances by `dt` seconds: emission, then ageing, moving and colouring. `toWorld` is the system's
  // local-to-world matrix; `gravity` the world's gravity, scaled by the gravity modifier.
  void Simulate(float dt, const Matrix4x4& toWorld, Vector3 gravity);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return state_ == State::Playing && emitting_; }
  // Live particles, or more to come.
  bool IsAlive() const { return count_ > 0 || isEmitting(); }
  int particleCount() const { return count_; }
  float time() const { return time_; }
  std::span<const Particle> particles() const { return {pool_.data(), size_t(count_)}; }
  void SetRandomSeed(uint32_t seed) { rng_ = seed != 0 ? seed : 0x9E3779B9u; }

 private:
  enum class State { Stopped, Playing, Paused };

  void EnsurePool();
  float Random01();
  float Range(ParticleRange r) { return r.min + (r.max - r.min) * Random01(); }
  void Spawn(const Matrix4x4& toWorld);
  void EmitDuring(float from, float to, const Matrix4x4& toWorld);

  std::vector<Particle> pool_;
  int count_ = 0;
  State state_ = State::Stopped;
  bool emitting_ = false;
  float time_ = 0.0f;
  float delayLeft_ = 0.0f;
  double rateCarry_ = 0.0;
  uint32_t rng_;
};

}  // namespace sky
