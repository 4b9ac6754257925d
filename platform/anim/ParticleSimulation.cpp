/*
 * Steps a particle emitter whose live particles fill the first count_ slots of a pool. Each step
 * first ages and moves what is alive, then runs the emission clock, which spawns new particles
 * from the rate and the bursts. Playback state gates that clock, while ageing goes on when stopped
 * and halts when paused. The random draws share one generator, so adding, removing or reordering
 * them changes later results for a given seed.
 */
#include "platform/anim/ParticleSimulation.h"

#include <cmath>

namespace sky {
namespace {

// Below this a looping cycle would spin the emission loop for nothing.
constexpr float kMinDuration = 0.05f;

}  // namespace

// xorshift can never leave a zero state, so a zero seed is swapped for a fixed one.
ParticleSimulation::ParticleSimulation(uint32_t seed) : rng_(seed != 0 ? seed : 0x9E3779B9u) {}

float ParticleSimulation::Random01() {
  // xorshift32: cheap, and the same sequence for the same seed on every platform.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result can be 0 but stays below 1.
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Shrinking maxParticles drops the live particles past the new end; a negative limit gives an
// empty pool.
void ParticleSimulation::EnsurePool() {
  const size_t want = size_t(std::max(0, settings.main.maxParticles));
  if (pool_.size() != want) {
    pool_.resize(want);
    count_ = std::min(count_, int(want));
  }
}

void ParticleSimulation::Play() {
  EnsurePool();
  // Resuming returns before the resets below, so the cycle time, remaining delay and rate carry go
  // on as they were.
  if (state_ == State::Paused) {
    state_ = State::Playing;
    return;
  }
  if (state_ == State::Playing) return;
  state_ = State::Playing;
  emitting_ = true;
  time_ = 0.0f;
  delayLeft_ = std::max(0.0f, settings.main.startDelay);
  rateCarry_ = 0.0;
}

// Particles left alive by StopEmitting still age out, since Simulate does not return early for a
// stopped system.
void ParticleSimulation::Stop(ParticleSystemStopBehavior behavior) {
  state_ = State::Stopped;
  emitting_ = false;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) Clear();
}

void ParticleSimulation::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void ParticleSimulation::Emit(int count, const Matrix4x4& toWorld) {
  EnsurePool();
  for (int i = 0; i < count; ++i) Spawn(toWorld);
}

void ParticleSimulation::Spawn(const Matrix4x4& toWorld) {
  if (count_ >= int(pool_.size())) return;
  const ParticleShapeModule& sh = settings.shape;
  Vector3 pos, dir{0, 0, 1};
  if (sh.enabled) {
    const float thickness = Mathf::Clamp01(sh.radiusThickness);
    switch (sh.shapeType) {
      case ParticleSystemShapeType::Cone: {
        const float theta = Random01() * 2.0f * Mathf::PI;
        // Area grows with the square of the radius, hence the square root for an even spread. A
        // thickness of 0.5 gives inner = 0.25, so f runs from 0.5 to 1.
        const float inner = (1.0f - thickness) * (1.0f - thickness);
        const float f = std::sqrt(inner + (1.0f - inner) * Random01());
        const float r = std::max(0.0f, sh.radius) * f;
        pos = {r * std::cos(theta), r * std::sin(theta), 0.0f};
        // Particles further out on the base lean further out, up to the cone's angle at the rim.
        const float tilt =
            Mathf::Clamp(sh.angle, 0.0f, 89.9f) * Mathf::Deg2Rad * (sh.radius > 0.0f ? f : std::sqrt(Random01()));
        dir = {std::sin(tilt) * std::cos(theta), std::sin(tilt) * std::sin(theta), std::cos(tilt)};
        break;
      }
      case ParticleSystemShapeType::Sphere:
      case ParticleSystemShapeType::Hemisphere: {
        const float z = 2.0f * Random01() - 1.0f;
        const float theta = Random01() * 2.0f * Mathf::PI;
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = {ring * std::cos(theta), ring * std::sin(theta), z};
        if (sh.shapeType == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);
        // Volume grows with the cube of the radius: thickness 0.5 gives inner = 0.125, and the
        // cube root runs from 0.5 to 1.
        const float inner = std::pow(1.0f - thickness, 3.0f);
        pos = dir * (std::max(0.0f, sh.radius) * std::cbrt(inner + (1.0f - inner) * Random01()));
        break;
      }
      case ParticleSystemShapeType::Box:
        pos = {(Random01() - 0.5f) * sh.scale.x, (Random01() - 0.5f) * sh.scale.y, (Random01() - 0.5f) * sh.scale.z};
        break;
    }
    const Quaternion turn = Quaternion::Euler(sh.rotation);
    pos = turn * pos + sh.position;
    dir = turn * dir;
  }
  const ParticleMainModule& m = settings.main;
  const float speed = Range(m.startSpeed);
  Particle& p = pool_[size_t(count_++)];
  if (m.simulationSpace == ParticleSystemSimulationSpace::World) {
    p.position = toWorld.MultiplyPoint3x4(pos);
    // Normalizing after the transform keeps the object's scale out of the speed.
    p.velocity = toWorld.MultiplyVector(dir).normalized() * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  // The floor keeps the age division in Simulate away from zero.
  p.startLifetime = std::max(1e-4f, Range(m.startLifetime));
  p.remainingLifetime = p.startLifetime;
  p.startSize = Range(m.startSize);
  p.rotation = Range(m.startRotation);
  p.startColor = m.randomStartColor ? Color::Lerp(m.startColor, m.startColorMax, Random01()) : m.startColor;
  p.angularVelocity =
      settings.rotationOverLifetime.enabled ? Range(settings.rotationOverLifetime.angularVelocity) : 0.0f;
  // Set here because a new particle is not aged until the next step but can be drawn before it.
  p.size = p.startSize * (settings.sizeOverLifetime.enabled ? settings.sizeOverLifetime.size.Evaluate(0.0f) : 1.0f);
  p.color = settings.colorOverLifetime.enabled ? p.startColor * settings.colorOverLifetime.color.Evaluate(0.0f)
                                               : p.startColor;
}

// Emission over the part [from, to) of one cycle.
void ParticleSimulation::EmitDuring(float from, float to, const Matrix4x4& toWorld) {
  const ParticleEmissionModule& e = settings.emission;
  if (!e.enabled || to <= from) return;
  // The fraction carries over: 10 per second at 0.02 s adds 0.2 a step, so a particle comes out
  // every fifth step.
  rateCarry_ += double(std::max(0.0f, e.rateOverTime)) * double(to - from);
  // The small allowance keeps 50 steps of 0.02 s at 10 per second from coming out as 9.
  const int byRate = int(std::floor(rateCarry_ + 1e-4));
  rateCarry_ = std::max(0.0, rateCarry_ - byRate);
  for (int i = 0; i < byRate; ++i) Spawn(toWorld);
  const float duration = std::max(kMinDuration, settings.main.duration);
  for (const ParticleBurst& b : e.bursts) {
    const float interval = std::max(1e-3f, b.repeatInterval);
    // With duration 5, time 1 and interval 2, a cycleCount of 0 gives repeats at 1, 3 and 5; the
    // one at 5 falls outside the half-open cycle and is not emitted.
    const int cycles = b.cycleCount > 0 ? b.cycleCount : int(std::floor((duration - b.time) / interval)) + 1;
    for (int j = 0; j < cycles; ++j) {
      const float at = b.time + float(j) * interval;
      if (at >= to) break;
      if (at < from) continue;
      if (b.probability < 1.0f && Random01() >= b.probability) continue;
      const int lo = std::max(0, std::min(b.minCount, b.maxCount)), hi = std::max(b.minCount, b.maxCount);
      // Counts 2 to 4 scale the draw by 3, so 2, 3 and 4 are equally likely.
      const int n = lo + int(std::floor(Random01() * float(hi - lo + 1)));
      for (int k = 0; k < std::min(n, hi); ++k) Spawn(toWorld);
    }
  }
}

void ParticleSimulation::Simulate(float dt, const Matrix4x4& toWorld, Vector3 gravity) {
  if (state_ == State::Paused || dt <= 0.0f) return;
  EnsurePool();
  dt *= std::max(0.0f, settings.main.simulationSpeed);

  // Age first, so particles born this step start at their full lifetime.
  Vector3 g = gravity * settings.main.gravityModifier;
  // Local particles are drawn through the object's matrix, so world gravity is first brought into
  // local space.
  if (settings.main.simulationSpace == ParticleSystemSimulationSpace::Local && settings.main.gravityModifier != 0.0f)
    g = toWorld.inverse().MultiplyVector(g);
  const bool sizeOverLife = settings.sizeOverLifetime.enabled;
  const bool colorOverLife = settings.colorOverLifetime.enabled;
  for (int i = 0; i < count_;) {
    Particle& p = pool_[size_t(i)];
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0.0f) {
      // The index stays put so the particle moved into this slot is aged too.
      p = pool_[size_t(--count_)];  // swap-remove; the order of billboards carries no meaning
      continue;
    }
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    const float age = 1.0f - p.remainingLifetime / p.startLifetime;
    if (sizeOverLife) p.size = p.startSize * settings.sizeOverLifetime.size.Evaluate(age);
    if (colorOverLife) p.color = p.startColor * settings.colorOverLifetime.color.Evaluate(age);
    ++i;
  }

  if (state_ == State::Playing && emitting_) {
    float left = dt;
    if (delayLeft_ > 0.0f) {
      const float used = std::min(delayLeft_, left);
      delayLeft_ -= used;
      left -= used;
    }
    const float duration = std::max(kMinDuration, settings.main.duration);
    // A long step may cross the end of a cycle (or several); bounded so a bad setting cannot spin.
    for (int guard = 0; left > 0.0f && guard < 64; ++guard) {
      // At time 4.9 of 5, a 0.3 s step emits over [4.9, 5) and then, when looping, [0, 0.2), so a
      // burst at time 0 fires once per cycle.
      const float end = std::min(duration, time_ + left);
      EmitDuring(time_, end, toWorld);
      left -= end - time_;
      time_ = end;
      if (time_ < duration) break;
      if (!settings.main.looping) {
        emitting_ = false;
        break;
      }
      time_ = 0.0f;
    }
  }
  // A one-shot system that has emitted everything and whose particles are gone has finished playing.
  if (state_ == State::Playing && !emitting_ && count_ == 0) state_ = State::Stopped;
}

}  // namespace sky
