// Frame cost of animation and particles, and heap allocations per frame (the goal is none):
// 50 rigs of 20 nodes each playing a controller that cross-fades between looping clips, and particle systems.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/anim/AnimationEvents.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorPlayback.h"
#include "platform/anim/ClipLibrary.h"
#include "platform/anim/ParticleSimulation.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "tests/support/AllocationCounter.h"

namespace sky {
namespace {

// Shared by the clips and the scene hierarchy below, so that each channel path has a transform to
// move.
constexpr int kBones = 20;
constexpr float kDt = 1.0f / 60.0f;

// A clip that moves and turns every bone, with keys every 1/30 s like an exported rig.
AnimationClip RigClip(const std::string& name, float length, float phase) {
  AnimationClip clip;
  clip.name = name;
  // The extra key closes the clip at its full length: 1.0 s gives 31 keys, the last at 30/30 s,
  // and 0.5 s gives 16.
  const int keys = int(length * 30.0f) + 1;
  for (int b = 0; b < kBones; ++b) {
    AnimationChannel t, r;
    t.path = r.path = fmt::format("Root/Bone{}", b);
    t.property = AnimationProperty::Translation;
    r.property = AnimationProperty::Rotation;
    for (int k = 0; k < keys; ++k) {
      const float time = float(k) / 30.0f;
      t.times.push_back(time);
      r.times.push_back(time);
      // The phase differs per clip, so a cross-fade blends poses that really differ, and adding
      // the bone number keeps bones from moving in step.
      const float a = std::sin(time * 3.0f + phase + float(b));
      // Values lie flat beside the key times: three floats a key here, four for the rotation
      // below.
      t.values.insert(t.values.end(), {a * 0.1f, float(b) * 0.2f, 0.0f});
      Quaternion q = Quaternion::Euler(a * 30.0f, phase * 10.0f, 0.0f);
      r.values.insert(r.values.end(), {q.x, q.y, q.z, q.w});
    }
    clip.channels.push_back(std::move(t));
    clip.channels.push_back(std::move(r));
  }
  clip.Finish();
  return clip;
}

std::shared_ptr<AnimatorController> RigController(ClipLibrary& library) {
  // The controller text finds its clips by this source name and by clip name, so both must match
  // on the two sides.
  library.Add("rig.glb", {RigClip("Fly", 1.0f, 0.0f), RigClip("Lean", 0.8f, 1.0f), RigClip("Roll", 0.6f, 2.0f),
                          RigClip("Hit", 0.5f, 3.0f)});
  // Fly is the hub: Lean has no transition to Roll, so a rig that is leaning when isRolling is set
  // must return to Fly first. Hit can be entered from any state and goes back to Fly without a
  // condition on a parameter.
  return AnimatorController::FromJsonText(R"({
    "parameters": [{"name": "X", "type": "Float"}, {"name": "isRolling", "type": "Bool"},
                   {"name": "Hit1", "type": "Trigger"}],
    "clips": {"Fly": {"source": "rig.glb", "loop": true, "events": [{"time": 0.5, "function": "Footstep"}]},
              "Lean": {"source": "rig.glb", "loop": true}, "Roll": {"source": "rig.glb", "loop": true},
              "Hit": {"source": "rig.glb"}},
    "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [
      {"name": "Fly", "clip": "Fly", "transitions": [
        {"to": "Lean", "duration": 0.25, "conditions": [{"parameter": "X", "mode": "Greater", "threshold": 0.5}]},
        {"to": "Roll", "duration": 0.2, "conditions": [{"parameter": "isRolling", "mode": "If"}]}]},
      {"name": "Lean", "clip": "Lean", "transitions": [
        {"to": "Fly", "duration": 0.25, "conditions": [{"parameter": "X", "mode": "Less", "threshold": 0.5}]}]},
      {"name": "Roll", "clip": "Roll", "transitions": [
        {"to": "Fly", "duration": 0.2, "conditions": [{"parameter": "isRolling", "mode": "IfNot"}]}]},
      {"name": "Hit", "clip": "Hit", "transitions": [{"to": "Fly", "duration": 0.1, "hasExitTime": true, "exitTime": 0.9}]}],
      "anyState": [{"to": "Hit", "duration": 0.1, "conditions": [{"parameter": "Hit1", "mode": "If"}]}]}]})",
                                          "rig", &library);
}

// Drives the parameters the way the player's movement does: X eased every frame, and every so often a roll or
// a hit, so that some rigs are always mid cross-fade.
void DriveRig(AnimatorPlayback& p, int index, int frame) {
  // Statics hash the names once, on the first call, which falls in the warm-up and not in the
  // measured frames.
  static const int32_t x = AnimatorNameHash("X"), rolling = AnimatorNameHash("isRolling"),
                       hit = AnimatorNameHash("Hit1");
  // X swings between 0 and 1 about every 126 frames, crossing the 0.5 threshold both ways; the
  // index offset keeps the rigs from crossing together.
  p.SetFloat(x, 0.5f + 0.5f * std::sin(float(frame + index * 7) * 0.05f));
  // Each rig runs a 90-frame cycle: hit at 0, roll from 30 to 60. Rig 1 starts at phase 13, so it
  // begins its roll at frame 17 and is hit at frame 77. As 13 and 90 share no factor, all 50 rigs
  // have different phases.
  const int phase = (frame + index * 13) % 90;
  if (phase == 0) p.SetTrigger(hit);
  if (phase == 30) p.SetBool(rolling, true);
  if (phase == 60) p.SetBool(rolling, false);
}

// Steps the playback objects directly, with no engine or scene, so its time can be set against the
// component benchmark below.
void BM_FiftyRigsWithCrossFades(benchmark::State& state) {
  Log::SetConsole(false);
  ClipLibrary library("/nonexistent");
  auto controller = RigController(library);
  std::vector<AnimatorPlayback> rigs(50);
  for (auto& rig : rigs) {
    rig.SetController(controller);
    // Maps a channel path to its bone slot: "Root/Bone7" gives 7, and a path without "Bone" gives
    // -1. The copy into a string is needed because atoi wants a terminated string, which a
    // string_view does not promise.
    rig.Bind([](std::string_view path) {
      const size_t at = path.find("Bone");
      return at == std::string_view::npos ? -1 : std::atoi(std::string(path.substr(at + 4)).c_str());
    });
  }
  int frame = 0;
  auto step = [&] {
    for (size_t i = 0; i < rigs.size(); ++i) {
      DriveRig(rigs[i], int(i), frame);
      rigs[i].Update(kDt);
      rigs[i].Evaluate();
      benchmark::DoNotOptimize(rigs[i].pose(0));
    }
    ++frame;
  };
  // 240 frames cover the 90-frame cycle more than twice, so every rig has been hit and has rolled
  // before counting starts.
  for (int i = 0; i < 240; ++i) step();  // warm up into steady play
  int fading = 0;
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) {
    step();
    // This check runs inside the timed loop, so its small cost is part of the reported frame time.
    for (const auto& rig : rigs) fading += rig.IsInTransition(0) ? 1 : 0;
  }
  // The floor of 1 keeps the division defined if no iteration ran.
  state.counters["allocs_per_frame"] =
      double(test::AllocationCount() - before) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["rigs_fading_per_frame"] = double(fading) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_FiftyRigsWithCrossFades);

// What a rig's footstep event reaches: a sound would play here.
class Footsteps : public Behaviour {
 public:
  int steps = 0;
  void Footstep() { ++steps; }
};

// The same 50 rigs as scene objects: Animator components stepped by the engine, writing 20 transforms each.
// The engine's own frame is measured alone first, so the counters show what the animators add.
void BM_FiftyAnimatorComponentsInTheEngine(benchmark::State& state) {
  Log::SetConsole(false);
  // Ties the method to the event name in the controller's Fly clip; the text's "Footstep" has to
  // match it.
  SKY_REGISTER_ANIMATION_EVENT(Footsteps, Footstep);
  Engine engine;
  // No warm-up comes before this, so anything the first steps allocate is spread over the
  // 100-frame average.
  const uint64_t idleStart = test::AllocationCount();
  for (int i = 0; i < 100; ++i) engine.Step(kDt);
  const double idleAllocs = double(test::AllocationCount() - idleStart) / 100.0;

  ClipLibrary library("/nonexistent");
  auto controller = RigController(library);
  std::vector<Animator*> animators;
  for (int r = 0; r < 50; ++r) {
    // The names build the paths the clips animate, "Root/Bone0" to "Root/Bone19" as seen from the
    // avatar that carries the Animator. Renaming a level here would break the match with RigClip.
    GameObject* avatar = GameObject::Create(fmt::format("Avatar{}", r));
    GameObject* root = GameObject::Create("Root", avatar->transform());
    for (int b = 0; b < kBones; ++b) GameObject::Create(fmt::format("Bone{}", b), root->transform());
    Animator* a = avatar->AddComponent<Animator>();
    a->set_runtimeAnimatorController(controller);
    avatar->AddComponent<Footsteps>();
    animators.push_back(a);
  }
  static const int32_t x = AnimatorNameHash("X"), rolling = AnimatorNameHash("isRolling"),
                       hit = AnimatorNameHash("Hit1");
  int frame = 0;
  auto step = [&] {
    for (size_t i = 0; i < animators.size(); ++i) {
      Animator* a = animators[i];
      // The same schedule as DriveRig, written against the component's setters; change both
      // together or the two benchmarks stop being comparable.
      a->SetFloat(x, 0.5f + 0.5f * std::sin(float(frame + int(i) * 7) * 0.05f));
      const int phase = (frame + int(i) * 13) % 90;
      if (phase == 0) a->SetTrigger(hit);
      if (phase == 30) a->SetBool(rolling, true);
      if (phase == 60) a->SetBool(rolling, false);
    }
    // The parameters are set before the step so that this frame's animation can react to them.
    engine.Step(kDt);
    ++frame;
  };
  for (int i = 0; i < 240; ++i) step();
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) step();
  // This counts the whole engine frame, so the animators' share is what exceeds the idle figure.
  state.counters["allocs_per_frame"] =
      double(test::AllocationCount() - before) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["idle_engine_allocs_per_frame"] = idleAllocs;
}
BENCHMARK(BM_FiftyAnimatorComponentsInTheEngine);

void BM_ParticleSystems(benchmark::State& state) {
  const int systems = int(state.range(0));
  std::vector<ParticleSimulation> sims(static_cast<size_t>(systems));
  for (size_t i = 0; i < sims.size(); ++i) {
    ParticleSimulation& s = sims[i];
    // Fixed seeds, 1 upwards, make runs repeatable while giving every system its own sequence.
    s.SetRandomSeed(uint32_t(i + 1));
    // At 150 particles a second and lifetimes around 1 s, the steady rate alone keeps roughly 150
    // alive in each system.
    s.settings.main.startLifetime = ParticleRange(0.8f, 1.2f);
    s.settings.main.gravityModifier = 0.5f;
    // Odd systems simulate in world space, and every third one uses a sphere, so the first four
    // already cover all pairings of space and shape.
    s.settings.main.simulationSpace =
        i % 2 ? ParticleSystemSimulationSpace::World : ParticleSystemSimulationSpace::Local;
    s.settings.emission.rateOverTime = 150.0f;
    s.settings.emission.bursts = {ParticleBurst{0.0f, 20, 30, 0, 0.5f, 1.0f}};
    s.settings.sizeOverLifetime.enabled = true;
    s.settings.sizeOverLifetime.size = LinearCurve::Line(1.0f, 0.0f);
    s.settings.colorOverLifetime.enabled = true;
    // The end colour has zero alpha, so particles fade out while they shrink to nothing.
    s.settings.colorOverLifetime.color = Gradient::Between(Color::white(), Color(1, 0.5f, 0, 0));
    s.settings.shape.shapeType = i % 3 == 0 ? ParticleSystemShapeType::Sphere : ParticleSystemShapeType::Cone;
    s.Play();
  }
  // Moved and turned away from the origin, so that local and world space are not the same thing.
  const Matrix4x4 at = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 30, 0), Vector3::one());
  // 180 frames are 3 s, over twice the longest lifetime of 1.2 s, so births and deaths have
  // balanced out before allocations are counted.
  for (int i = 0; i < 180; ++i)
    for (auto& s : sims) s.Simulate(kDt, at, {0, -9.81f, 0});
  int live = 0;
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) {
    for (auto& s : sims) {
      s.Simulate(kDt, at, {0, -9.81f, 0});
      // Summed over all systems each frame, so the counter is the average total and not a figure
      // per system.
      live += s.particleCount();
    }
  }
  state.counters["allocs_per_frame"] =
      double(test::AllocationCount() - before) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["live_particles"] = double(live) / double(std::max<int64_t>(1, state.iterations()));
}
// Four times the systems under the same settings shows how the cost grows with their number.
BENCHMARK(BM_ParticleSystems)->Arg(10)->Arg(40);

}  // namespace
}  // namespace sky
