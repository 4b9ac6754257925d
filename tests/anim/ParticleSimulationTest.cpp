// Particle emission, lifetime, colour and size over life, play/stop states, shapes and simulation space.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/ParticleSimulation.h"

namespace sky {
namespace {

// Default-constructed and used as the identity: the emitter sits unrotated at the origin wherever
// a test passes it.
const Matrix4x4 kIdentity;
const Vector3 kNoGravity;

// Simulates about the given time in equal steps. The step count is rounded because a float
// quotient just under a whole number would lose a step if truncated. A time that is no multiple of
// dt comes out slightly off: 0.5 s in steps of 0.016 s gives 31 steps, or 0.496 s.
void Advance(ParticleSimulation& sim, float seconds, float dt = 0.02f, const Matrix4x4& toWorld = kIdentity,
             Vector3 gravity = {}) {
  for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) sim.Simulate(dt, toWorld, gravity);
}

// A lifetime of 100 s outlasts what these tests simulate, so particleCount() equals the number
// emitted so far, unless the pool's cap cuts it.
ParticleSimulation LongLived() {
  ParticleSimulation sim;
  sim.settings.main.startLifetime = 100.0f;
  sim.settings.main.duration = 10.0f;
  return sim;
}

// Emission must carry the fraction of a particle from one step to the next. At 7.5/s in steps of
// 0.1 s each step is worth 0.75 particles; rounding each step by itself would give 0 or 20 after 2
// s instead of 15.
TEST(ParticleEmissionTest, RateOverTimeEmitsItsCountWhateverTheStep) {
  struct Case {
    float rate, seconds, dt;
    int expected;
  };
  for (const Case& c : {Case{10, 1, 0.02f, 10}, Case{10, 1, 1.0f / 60, 10}, Case{7.5f, 2, 0.1f, 15},
                        Case{100, 0.5f, 0.016f, 50}, Case{0, 3, 0.02f, 0}}) {
    ParticleSimulation sim = LongLived();
    sim.settings.emission.rateOverTime = c.rate;
    sim.Play();
    Advance(sim, c.seconds, c.dt);
    // One particle of slack covers the fraction still pending at the end and a simulated time that
    // is not exact, such as 49.6 due where 50 are expected.
    EXPECT_NEAR(sim.particleCount(), c.expected, 1) << c.rate << "/s over " << c.seconds << " s in steps of " << c.dt;
  }
}

// Uses bursts alone, with the rate at zero, so the counts are exact. The first burst gives 5
// particles at the start of each cycle, the second gives 2 at each of its three times.
TEST(ParticleEmissionTest, BurstsFireAtTheirTimesAndEveryCycleOfALoop) {
  ParticleSimulation sim = LongLived();
  sim.settings.main.duration = 1.0f;
  sim.settings.main.looping = true;
  sim.settings.emission.rateOverTime = 0.0f;
  sim.settings.emission.bursts = {ParticleBurst{0.0f, 5, 5, 1, 0.01f, 1.0f},
                                  ParticleBurst{0.5f, 2, 2, 3, 0.1f, 1.0f}};  // at 0.5, 0.6, 0.7
  sim.Play();
  // This single step also moves the later checks to 0.52, 0.72 and 1.02 s, just past the burst
  // times, so rounding in the summed time cannot decide whether a burst has fired. The counts run
  // 5, 5 + 2 = 7, 7 + 2 + 2 = 11 and 11 + 5 = 16.
  sim.Simulate(0.02f, kIdentity, kNoGravity);
  EXPECT_EQ(sim.particleCount(), 5) << "a burst at 0 comes with the first step";
  Advance(sim, 0.5f);
  EXPECT_EQ(sim.particleCount(), 7);
  Advance(sim, 0.2f);
  EXPECT_EQ(sim.particleCount(), 11);
  Advance(sim, 0.3f);
  EXPECT_EQ(sim.particleCount(), 16) << "the second cycle's burst at 0";

  ParticleSimulation once = LongLived();
  once.settings.main.duration = 1.0f;
  once.settings.main.looping = false;
  once.settings.emission.rateOverTime = 10.0f;
  once.settings.emission.bursts = {ParticleBurst{0.0f, 3, 3, 1, 0.01f, 1.0f}};
  once.Play();
  Advance(once, 3.0f);
  // Three seconds are simulated but the cycle lasts one: 10 from the rate plus 3 from the burst. A
  // looping system would have come to about 39.
  EXPECT_NEAR(once.particleCount(), 13, 1) << "one cycle only";
  EXPECT_FALSE(once.isEmitting());
  EXPECT_TRUE(once.isPlaying()) << "still playing while its particles live";
}

TEST(ParticleEmissionTest, MaxParticlesCapsThePool) {
  ParticleSimulation sim = LongLived();
  // At 1000/s a step of 0.02 s is worth 20 particles, so the pool is full almost at once and the
  // remaining steps push against the cap.
  sim.settings.main.maxParticles = 20;
  sim.settings.emission.rateOverTime = 1000.0f;
  sim.Play();
  Advance(sim, 1.0f);
  EXPECT_EQ(sim.particleCount(), 20);
  // A direct Emit obeys the same cap as the timed emission: with the pool full, the 5 requested
  // particles are not added.
  sim.Emit(5, kIdentity);
  EXPECT_EQ(sim.particleCount(), 20);
}

// The system ends by itself, with no call to Stop: emission finishes with the 0.5 s cycle, and
// playing ends once the last particle has died.
TEST(ParticleLifetimeTest, ParticlesExpireAndAOneShotSystemThenStops) {
  ParticleSimulation sim;
  sim.settings.main.looping = false;
  sim.settings.main.duration = 0.5f;
  sim.settings.main.startLifetime = ParticleRange(1.0f, 1.5f);
  sim.settings.emission.rateOverTime = 20.0f;
  sim.Play();
  Advance(sim, 0.5f);
  const int emitted = sim.particleCount();
  EXPECT_NEAR(emitted, 10, 1);
  for (const Particle& p : sim.particles()) {
    EXPECT_GE(p.startLifetime, 1.0f);
    EXPECT_LE(p.startLifetime, 1.5f);
  }
  // At 1.0 s even the oldest particle, born just after the start, is short of the minimum lifetime
  // of 1 s, so the count must not have changed.
  Advance(sim, 0.5f);
  EXPECT_EQ(sim.particleCount(), emitted) << "none has lived a second yet";
  // The time is now 2.1 s. The latest birth is at 0.5 s and the longest life 1.5 s, so nothing can
  // live past 2.0 s.
  Advance(sim, 1.1f);
  EXPECT_EQ(sim.particleCount(), 0);
  EXPECT_FALSE(sim.isPlaying());
  EXPECT_FALSE(sim.IsAlive());
}

// Stop ends isPlaying() at once, even with particles left, and IsAlive() then tells whether some
// remain. That differs from a one-shot whose cycle has run out, which keeps playing until its
// particles are gone.
TEST(ParticleLifetimeTest, StopLetsParticlesDieOrClearsThem) {
  ParticleSimulation sim;
  sim.settings.main.startLifetime = 1.0f;
  sim.settings.emission.rateOverTime = 50.0f;
  sim.Play();
  Advance(sim, 0.5f);
  ASSERT_GT(sim.particleCount(), 20);
  sim.Stop(ParticleSystemStopBehavior::StopEmitting);
  EXPECT_FALSE(sim.isPlaying());
  EXPECT_TRUE(sim.IsAlive());
  const int left = sim.particleCount();
  // At 1.2 s the particles born before 0.2 s have passed their 1 s life, while those born up to
  // the stop at 0.5 s remain. Roughly 25 shrink to 15.
  Advance(sim, 0.7f);
  EXPECT_LT(sim.particleCount(), left) << "no new ones, old ones still ageing";
  EXPECT_GT(sim.particleCount(), 0);
  Advance(sim, 1.0f);
  EXPECT_EQ(sim.particleCount(), 0);

  sim.Play();
  Advance(sim, 0.5f);
  EXPECT_NEAR(sim.time(), 0.5f, 1e-3f) << "a stopped system starts its cycle over";
  sim.Pause();
  const int paused = sim.particleCount();
  // The pause lasts as long as a whole particle life, so any ageing or emission during it would
  // show in the count or in what survives.
  Advance(sim, 1.0f);
  EXPECT_EQ(sim.particleCount(), paused) << "a paused system stands still";
  sim.Play();
  sim.Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(sim.particleCount(), 0);
}

// The ramps multiply the start values instead of replacing them. The start colour has a green of
// 0.5 so that a ramp colour written straight into the particle would be noticed.
TEST(ParticleLifetimeTest, ColourAndSizeFollowTheirRampsOverLife) {
  ParticleSimulation sim;
  sim.settings.main.startLifetime = 1.0f;
  sim.settings.main.startSize = 2.0f;
  sim.settings.main.startColor = Color(1.0f, 0.5f, 1.0f, 1.0f);
  sim.settings.emission.rateOverTime = 0.0f;
  sim.settings.colorOverLifetime.enabled = true;
  sim.settings.colorOverLifetime.color =
      Gradient({{Color::white(), 0.0f}, {Color(0, 1, 0), 1.0f}}, {{1.0f, 0.0f}, {1.0f, 0.5f}, {0.0f, 1.0f}});
  sim.settings.sizeOverLifetime.enabled = true;
  sim.settings.sizeOverLifetime.size = LinearCurve::Line(1.0f, 0.0f);
  // Emit needs no Play, and the particle still ages under Simulate. With the rate at zero it stays
  // the only one.
  sim.Emit(1, kIdentity);
  ASSERT_EQ(sim.particleCount(), 1);
  EXPECT_EQ(sim.particles()[0].color, sim.settings.main.startColor);
  Advance(sim, 0.5f, 0.05f);
  // Half way through life the colour ramp is (0.5, 1, 0.5) with alpha still 1. Times the start
  // colour (1, 0.5, 1) that is 0.5 in each colour channel. The size is 2 times 0.5.
  Particle p = sim.particles()[0];
  EXPECT_EQ(p.color, Color(0.5f, 0.5f, 0.5f, 1.0f)) << "half white-to-green, tinting the start colour";
  EXPECT_NEAR(p.size, 1.0f, 1e-4f);
  Advance(sim, 0.25f, 0.05f);
  // At 0.75 of its life the particle is midway between the alpha keys 1 at 0.5 and 0 at 1.0.
  EXPECT_NEAR(sim.particles()[0].color.a, 0.5f, 1e-4f);
}

// Checks particles as they are born: nothing is simulated after Emit, so position and velocity are
// the ones the shape gave them.
TEST(ParticleShapeTest, ShapesKeepParticlesInsideThemAndAimThemOutward) {
  struct Case {
    ParticleSystemShapeType type;
    float radius, angle;
  };
  for (const Case& c :
       {Case{ParticleSystemShapeType::Cone, 0.5f, 30.0f}, Case{ParticleSystemShapeType::Sphere, 2.0f, 0},
        Case{ParticleSystemShapeType::Hemisphere, 2.0f, 0}, Case{ParticleSystemShapeType::Box, 0, 0}}) {
    // The fixed seed makes the 300 random samples the same on each run, so a failure can be
    // repeated.
    ParticleSimulation sim(1234);
    // A speed other than zero is needed, because the direction is read back from the velocity.
    sim.settings.main.startSpeed = 1.0f;
    sim.settings.shape.shapeType = c.type;
    sim.settings.shape.radius = c.radius;
    sim.settings.shape.angle = c.angle;
    // The scale is set for each shape, yet the round shapes are still held to their plain radius.
    // For the box it is the full edge length, so positions reach half of it: 0.5, 1 and 2.
    sim.settings.shape.scale = {1, 2, 4};
    sim.Emit(300, kIdentity);
    for (const Particle& p : sim.particles()) {
      const Vector3 dir = p.velocity.normalized();
      switch (c.type) {
        case ParticleSystemShapeType::Cone:
          // Cone particles are born on a flat disc at z = 0, and their directions spread up to the
          // angle in degrees around forward.
          EXPECT_LE(std::hypot(p.position.x, p.position.y), c.radius + 1e-4f);
          EXPECT_NEAR(p.position.z, 0.0f, 1e-5f);
          EXPECT_LE(Vector3::Angle(dir, Vector3::forward()), c.angle + 1e-2f);
          break;
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere:
          EXPECT_LE(p.position.magnitude(), c.radius + 1e-4f);
          // Close to the centre the outward direction is lost in rounding, so those particles are
          // left out of the comparison.
          if (p.position.magnitude() > 1e-3f) {
            EXPECT_GT(Vector3::Dot(dir, p.position.normalized()), 0.999f);
          }
          if (c.type == ParticleSystemShapeType::Hemisphere) {
            EXPECT_GE(dir.z, 0.0f);
          }
          break;
        case ParticleSystemShapeType::Box:
          EXPECT_LE(std::fabs(p.position.x), 0.5f);
          EXPECT_LE(std::fabs(p.position.y), 1.0f);
          EXPECT_LE(std::fabs(p.position.z), 2.0f);
          EXPECT_EQ(dir, Vector3::forward());
          break;
      }
    }
  }
}

// Runs the same fall in both spaces. World particles are stored in world coordinates and ignore
// later emitter movement; local ones are stored relative to the emitter and move along with it.
TEST(ParticleSpaceTest, WorldParticlesStayBehindAMovingEmitterAndGravityPullsThem) {
  for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
    ParticleSimulation sim;
    sim.settings.main.simulationSpace = space;
    // With no start speed and no shape the particle is born exactly at the emitter's origin, and
    // gravity alone moves it.
    sim.settings.main.startSpeed = 0.0f;
    sim.settings.main.gravityModifier = 1.0f;
    sim.settings.shape.enabled = false;
    // The quarter turn shows whether gravity is converted into the emitter's frame. Added unturned
    // to a local particle, it would move it along world x instead of down.
    Matrix4x4 at = Matrix4x4::TRS({10, 0, 0}, Quaternion::AngleAxis(90, Vector3::forward()), Vector3::one());
    sim.Emit(1, at);
    const Vector3 born = sim.particles()[0].position;
    const Vector3 expectedBirth = space == ParticleSystemSimulationSpace::World ? Vector3{10, 0, 0} : Vector3{};
    EXPECT_EQ(born, expectedBirth);
    // The emitter moves away; one second of gravity later the particle has fallen about g/2 in world terms.
    Matrix4x4 moved = Matrix4x4::TRS({50, 0, 0}, Quaternion::AngleAxis(90, Vector3::forward()), Vector3::one());
    // The finer step keeps the integration error inside the tolerance: 100 steps of 0.01 s that
    // update velocity before position fall 5.05, while the default 0.02 s would give 5.1, right at
    // the limit of 0.1.
    Advance(sim, 1.0f, 0.01f, moved, {0, -10, 0});
    const Vector3 world = space == ParticleSystemSimulationSpace::World
                              ? sim.particles()[0].position
                              : moved.MultiplyPoint3x4(sim.particles()[0].position);
    // The world particle keeps the x of its birth, 10, and the local one shows up at the emitter's
    // new x, 50.
    EXPECT_NEAR(world.x, space == ParticleSystemSimulationSpace::World ? 10.0f : 50.0f, 1e-3f);
    EXPECT_NEAR(world.y, -5.0f, 0.1f);
  }
}

// Positions and sizes are random here, through the sphere shape and the size range, so they show
// whether the seed alone decides the result.
TEST(ParticleSeedTest, SameSeedGivesTheSameParticles) {
  auto make = [](uint32_t seed) {
    ParticleSimulation sim(seed);
    sim.settings.main.startSize = ParticleRange(0.5f, 2.0f);
    sim.settings.shape.shapeType = ParticleSystemShapeType::Sphere;
    sim.Play();
    Advance(sim, 1.0f);
    return sim;
  };
  ParticleSimulation a = make(7), b = make(7), c = make(8);
  // Stops the test on a mismatch, since the loop below indexes b by a's count.
  ASSERT_EQ(a.particleCount(), b.particleCount());
  // Equal seeds must agree on each particle. For different seeds one differing size is enough,
  // because single draws may coincide.
  bool allSame = true, anyDifferent = false;
  for (int i = 0; i < a.particleCount(); ++i) {
    allSame = allSame && a.particles()[size_t(i)].position == b.particles()[size_t(i)].position;
    anyDifferent = anyDifferent || a.particles()[size_t(i)].size != c.particles()[size_t(i)].size;
  }
  EXPECT_TRUE(allSame);
  EXPECT_TRUE(anyDifferent);
}

}  // namespace
}  // namespace sky
