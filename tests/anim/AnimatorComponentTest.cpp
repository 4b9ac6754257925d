// Animators and particle systems on scene objects, stepped by the engine: controllers loaded as resources with
// clips from a glTF file, binding to named nodes, time scale, events, enable/disable, controller swaps, and
// particle systems set up from a prefab file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/AnimationEvents.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "tests/anim/GltfTestModel.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Receives the rig's animation events.
class EventProbe : public Behaviour {
 public:
  std::vector<int> pings;
  std::vector<std::string> shouts;
  Ref<GameObject> hideOnPing;
  // The value is stored before anything is hidden, so a ping that hides the probe's own object is
  // still counted.
  void OnPing(int value) {
    pings.push_back(value);
    if (hideOnPing) hideOnPing->SetActive(false);
  }
  void Shout(const std::string& text) { shouts.push_back(text); }
};

// Idle loops Spin until "go" is set, and Raise plays once and returns to Idle at its end. The
// three events sit at different times in Raise so that tests can step between them, and the last
// names a function that no component provides. The "speed" parameter drives no state; it exists to
// be set and checked.
constexpr const char* kRigController = R"({
  "parameters": [{"name": "go", "type": "Trigger"}, {"name": "speed", "type": "Float", "default": 1}],
  "clips": {
    "Raise": {"source": "models/rig.glb", "events": [{"time": 0.5, "function": "OnPing", "int": 3},
                                                      {"time": 0.75, "function": "Shout", "string": "hey"},
                                                      {"time": 0.9, "function": "NobodyListens"}]},
    "Spin": {"source": "models/rig.glb", "loop": true}
  },
  "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
    {"name": "Idle", "clip": "Spin", "transitions": [{"to": "Raise", "conditions": [{"parameter": "go", "mode": "If"}]}]},
    {"name": "Raise", "clip": "Raise", "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]}]}]
})";

// Has no "go" parameter, and its single state runs at speed 0, so it stays on the first key of
// Raise. No default state is named, and the tests expect to begin in Hold.
constexpr const char* kOtherController = R"({
  "parameters": [{"name": "flag", "type": "Bool"}],
  "clips": {"Raise": {"source": "models/rig.glb"}},
  "layers": [{"states": [{"name": "Hold", "clip": "Raise", "speed": 0}]}]
})";

class AnimatorComponentTest : public test::EngineTest {
 protected:
  // Runs before each test body, so the model and both controllers are on disk before MakeRig loads
  // them, and the event methods are registered before a clip can fire them.
  AnimatorComponentTest() {
    SKY_REGISTER_ANIMATION_EVENT(EventProbe, OnPing);
    SKY_REGISTER_ANIMATION_EVENT(EventProbe, Shout);
    // The sine and cosine of 45 degrees: as a quaternion, (0, s, 0, s) is a 90 degree turn about
    // Y. Spin turns the leg that far in one second, while Raise lifts the arm from y 0 to y 2 in
    // the same time.
    const float s = 0.70710678f;
    std::filesystem::create_directories(content.path() / "models");
    EXPECT_TRUE(
        test::WriteTestModel((content.path() / "models/rig.glb").string(),
                             {{"Raise", {{test::kArm, "translation", "LINEAR", {0, 1}, {0, 0, 0, 0, 2, 0}}}, -1},
                              {"Spin", {{test::kLeg, "rotation", "LINEAR", {0, 1}, {0, 0, 0, 1, 0, s, 0, s}}}, -1}},
                             true));
    WriteContent("resources/rig.controller.json", kRigController);
    WriteContent("resources/other.controller.json", kOtherController);
  }

  struct Rig {
    GameObject* avatar;
    Transform* arm;
    Transform* leg;
    Animator* animator;
  };

  // Avatar/Root/{Arm, Leg}, the animator on Avatar.
  Rig MakeRig(const std::string& name = "Avatar") {
    Rig r;
    r.avatar = GameObject::Create(name);
    GameObject* root = GameObject::Create("Root", r.avatar->transform());
    r.arm = GameObject::Create("Arm", root->transform())->transform();
    r.leg = GameObject::Create("Leg", root->transform())->transform();
    // Set before the controller is assigned, so it is part of the rest pose the animator binds to.
    // The clip keys x at 0, so an x of 7 later shows that the arm is at rest and not animated.
    r.arm->set_localPosition({7, 0, 0});
    r.animator = r.avatar->AddComponent<Animator>();
    r.animator->set_runtimeAnimatorController(Resources::Load<AnimatorController>("rig"));
    return r;
  }
};

TEST_F(AnimatorComponentTest, TriggerPlaysTheClipOnTheNamedNodeAndReturnsToIdle) {
  Rig rig = MakeRig();
  ASSERT_TRUE(rig.animator->isInitialized());
  // Steps are frames of a sixtieth of a second, so this is a tenth of a second of Spin, enough to
  // turn the leg visibly.
  Step(6);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_EQ(rig.arm->localPosition(), (Vector3{7, 0, 0})) << "Idle does not move the arm: it stays at rest";
  EXPECT_NE(rig.leg->localRotation(), Quaternion::identity()) << "Idle turns the leg";

  rig.animator->SetTrigger("go");
  Step(1);  // the transition is taken in this frame's animation step
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Raise"));
  Step(30);  // half a second into the clip
  // Halfway between the keys y 0 and y 2.
  EXPECT_NEAR(rig.arm->localPosition().y, 1.0f, 1e-3f);
  EXPECT_EQ(rig.leg->localRotation(), Quaternion::identity()) << "Raise leaves the leg: back to its rest pose";

  // Brings the count to 61 frames since the transition, just past the one-second clip and so past
  // its exit time of 1.
  Step(31);
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_EQ(rig.arm->localPosition(), (Vector3{7, 0, 0}));
}

TEST_F(AnimatorComponentTest, TimeScaleZeroFreezesAnimatorsUnlessUnscaled) {
  Rig scaled = MakeRig("Scaled"), unscaled = MakeRig("Unscaled");
  unscaled.animator->set_updateMode(AnimatorUpdateMode::UnscaledTime);
  scaled.animator->set_speed(2.0f);
  Step(6);
  const float before = scaled.animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  const float beforeUnscaled = unscaled.animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // A ratio is compared, not fixed times, so the check does not depend on how much time the first
  // frame contributes.
  EXPECT_NEAR(before, 2.0f * beforeUnscaled, 1e-4f) << "speed scales playback";
  Time::set_timeScale(0.0f);
  Step(30);
  EXPECT_EQ(scaled.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
  // Thirty unscaled frames are half a second, which is 0.5 in normalized time for a one-second
  // clip. The scaled animator must not move at all, hence the exact comparison above.
  EXPECT_NEAR(unscaled.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, beforeUnscaled + 0.5f, 1e-3f);
}

TEST_F(AnimatorComponentTest, EventsCallRegisteredMethodsAfterTheStep) {
  Rig rig = MakeRig();
  auto* probe = rig.avatar->AddComponent<EventProbe>();
  rig.animator->SetTrigger("go");
  Step(1);
  // 29 frames are about 0.483 seconds, just short of the event at 0.5. The next two frames carry
  // the clip past it.
  Step(29);
  EXPECT_TRUE(probe->pings.empty()) << "not yet at half time";
  Step(2);
  EXPECT_EQ(probe->pings, std::vector<int>{3});
  // Passes the events at 0.75 and 0.9 and runs Raise to its end, so the second trigger below
  // starts from Idle.
  Step(30);
  EXPECT_EQ(probe->shouts, std::vector<std::string>{"hey"});
  EXPECT_EQ(log.Count("animation event 'NobodyListens' has no receiver"), 1);
  rig.animator->SetTrigger("go");
  // One frame takes the transition and the other 69 cover the whole clip, so each event time is
  // crossed again. The ping count doubles while the warning count stays at 1.
  Step(70);
  EXPECT_EQ(probe->pings.size(), 2u);
  EXPECT_EQ(log.Count("animation event 'NobodyListens' has no receiver"), 1) << "warned once per animator";
}

// Both animators start Raise in the same frame and so reach the ping event in the same step. The
// first object carries two probes: one hides the other rig, the second hides its own object.
// Animators therefore drop out of the system while it is still delivering events.
TEST_F(AnimatorComponentTest, AHandlerThatHidesAnimatorsMidDeliveryIsSafe) {
  Rig first = MakeRig("First"), second = MakeRig("Second");
  auto* probe = first.avatar->AddComponent<EventProbe>();
  probe->hideOnPing = Ref<GameObject>(second.avatar);
  first.avatar->AddComponent<EventProbe>()->hideOnPing = Ref<GameObject>(first.avatar);
  first.animator->SetTrigger("go");
  second.animator->SetTrigger("go");
  Step(40);
  EXPECT_FALSE(first.avatar->activeSelf());
  EXPECT_FALSE(second.avatar->activeSelf());
  EXPECT_EQ(probe->pings.size(), 1u);
  // Hiding an object takes its animator off the system's list, so none is left here.
  EXPECT_EQ(AnimationSystem::Find()->animatorCount(), 0u);
  Step(5);  // the walk closed its holes; the next frames run on
}

// Runs the same sequence with and without the keep setting, so `keep` also serves as the expected
// result. Without it, the animator comes back in Idle with "speed" at its default of 1; with it,
// both the Raise state and the 5 survive.
TEST_F(AnimatorComponentTest, DisablingStartsOverUnlessTheStateIsKept) {
  for (bool keep : {false, true}) {
    Rig rig = MakeRig(keep ? "Keeps" : "Resets");
    rig.animator->set_keepAnimatorStateOnDisable(keep);
    rig.animator->SetTrigger("go");
    Step(10);
    rig.animator->SetFloat("speed", 5.0f);
    rig.avatar->SetActive(false);
    // These frames pass while the object is hidden and must not advance the kept state: were they
    // counted, Raise would still be running, so the check below is on the state and not on its
    // time.
    Step(10);
    rig.avatar->SetActive(true);
    EXPECT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Raise"), keep);
    EXPECT_EQ(rig.animator->GetFloat("speed"), keep ? 5.0f : 1.0f);
  }
}

TEST_F(AnimatorComponentTest, SwappingTheControllerOrRebindingStartsOverFromTheRestPose) {
  Rig rig = MakeRig();
  rig.animator->SetTrigger("go");
  // One frame for the transition and thirty for playback put the arm near y 1, well away from its
  // rest pose.
  Step(31);
  ASSERT_GT(rig.arm->localPosition().y, 0.5f);

  rig.animator->Rebind();
  // Checked without a step in between: Rebind itself must restore the pose, not the next animation
  // frame.
  EXPECT_EQ(rig.arm->localPosition(), (Vector3{7, 0, 0}));
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  rig.animator->SetTrigger("go");
  Step(31);
  rig.animator->set_runtimeAnimatorController(Resources::Load<AnimatorController>("other"));
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Hold"));
  Step(3);
  // The first key is (0, 0, 0). That x is 0 and not 7 shows that the new controller drives the
  // arm, since an arm left at rest would still be at 7.
  EXPECT_NEAR(rig.arm->localPosition().y, 0.0f, 1e-5f) << "Hold sits on the clip's first key";
  EXPECT_NEAR(rig.arm->localPosition().x, 0.0f, 1e-5f);
  // Set twice on purpose: a missing parameter is to be reported once, not on each call.
  rig.animator->SetTrigger("go");
  rig.animator->SetTrigger("go");
  EXPECT_EQ(log.Count("controller 'other' has no trigger parameter 'go'"), 1);

  // Removing the controller must put the nodes back at once, and the setters that follow must be
  // ignored. The first ignored call logs the warning and the second stays silent.
  rig.animator->set_runtimeAnimatorController(nullptr);
  rig.animator->SetBool("flag", true);
  rig.animator->SetFloat("x", 1.0f);
  EXPECT_EQ(log.Count("has no controller; SetBool is ignored"), 1);
  EXPECT_FALSE(log.Contains("SetFloat is ignored")) << "one warning for a controller-less animator";
  EXPECT_EQ(rig.arm->localPosition(), (Vector3{7, 0, 0})) << "the old binding put its nodes back to rest";
  // Stepping an animator without a controller has to run through; there is nothing further to
  // check.
  Step(3);
}

TEST_F(AnimatorComponentTest, BindsWhereverTheModelRootSits) {
  // The file's nodes are Root/{Arm, Leg}. The animator may sit above Root, on Root itself, or above a
  // container that holds Root.
  struct Case {
    const char* label;
    int depth;  // 0: animator on Root; 1: on Root's parent; 2: one more level up
  };
  for (const Case& c : {Case{"on the model root", 0}, Case{"above it", 1}, Case{"above a container", 2}}) {
    // "Model" is created in each case but holds Root just at depth 2. In the other cases it is an
    // empty sibling or an unrelated branch beside Root.
    GameObject* top = GameObject::Create("Top");
    GameObject* container = GameObject::Create("Model", top->transform());
    GameObject* root = GameObject::Create("Root", c.depth == 2 ? container->transform() : top->transform());
    Transform* arm = GameObject::Create("Arm", root->transform())->transform();
    GameObject::Create("Leg", root->transform());
    GameObject* holder = c.depth == 0 ? root : top;
    auto* animator = holder->AddComponent<Animator>();
    animator->set_runtimeAnimatorController(Resources::Load<AnimatorController>("rig"));
    // Starts Raise halfway, at y 1. The one frame that follows may add about 0.033, which the
    // tolerance of 0.05 allows for.
    animator->Play("Raise", 0, 0.5f);
    Step(1);
    EXPECT_NEAR(arm->localPosition().y, 1.0f, 0.05f) << c.label;
    // Removes this tree and runs a frame before the next case builds another one with the same
    // names.
    Destroy(top);
    Step(1);
  }
  // Holds for all three layouts together: none may log that the clip's nodes were not found below
  // the animator.
  EXPECT_FALSE(log.Contains("are not below it"));
}

TEST_F(AnimatorComponentTest, PrefabSetsUpAnimatorAndParticlesByName) {
  // The values are picked for exact results: minimum and maximum burst are both 12, and both
  // lifetime bounds are 0.5 seconds. Particles thus die halfway through the one-second cycle,
  // which lets the test tell "no particles left" from "finished playing".
  WriteContent("prefabs/effect.json", R"({
    "name": "Effect",
    "components": [
      {"type": "Animator", "runtimeAnimatorController": "rig", "updateMode": "UnscaledTime", "speed": 0.5},
      {"type": "ParticleSystem", "randomSeed": 9,
       "main": {"duration": 1, "looping": false, "startLifetime": [0.5, 0.5], "startSize": 2,
                "startColor": "#FF0000", "simulationSpace": "World", "maxParticles": 50},
       "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 12, "maxCount": 12}]},
       "shape": {"shapeType": "Sphere", "radius": 0.5},
       "colorOverLifetime": {"enabled": true, "color": {"colorKeys": [{"color": "#FFFFFF", "time": 0}],
                                                        "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}},
       "sizeOverLifetime": {"enabled": true, "size": [[0, 1], [1, 0.5]]}}
    ],
    "children": [{"name": "Root", "children": [{"name": "Arm"}, {"name": "Leg"}]}]
  })");
  GameObject* tpl = Resources::LoadPrefab("effect");
  ASSERT_NE(tpl, nullptr);
  // Loading must log no error, so a component field the loader could not handle would show up here
  // if it is reported as one.
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  // The two copies stand at different depths. The first is used for the particle checks, and the
  // second is left alone until the end to show that its animator was set up as well.
  GameObject* a = Instantiate(tpl, Vector3{0, 0, 10}, Quaternion::identity());
  GameObject* b = Instantiate(tpl, Vector3{0, 0, 20}, Quaternion::identity());
  auto* ps = a->GetComponent<ParticleSystem>();
  auto* animator = a->GetComponent<Animator>();
  ASSERT_NE(ps, nullptr);
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->updateMode(), AnimatorUpdateMode::UnscaledTime);
  EXPECT_EQ(ps->shape().shapeType, ParticleSystemShapeType::Sphere);
  EXPECT_EQ(ps->main().simulationSpace, ParticleSystemSimulationSpace::World);

  Step(1);
  EXPECT_EQ(ps->particleCount(), 12) << "played on activation, burst at 0";
  for (const Particle& p : ps->particles()) {
    // The sphere has radius 0.5 and the object stands at z 10. Positions relative to the object
    // would lie near 0, so this tells world space from local space.
    EXPECT_NEAR(p.position.z, 10.0f, 0.6f) << "world space: born around the object";
    EXPECT_EQ(p.startColor, Color::red());
  }
  Step(14);  // a quarter of a second in
  const Particle& p = ps->particles()[0];
  // Fifteen frames are half of the 0.5 second lifetime. Alpha falling from 1 to 0 is then 0.5, and
  // the size factor falling from 1 to 0.5 is 0.75, applied to a start size of 2.
  EXPECT_NEAR(p.color.a, 0.5f, 0.05f);
  EXPECT_NEAR(p.size, 2.0f * 0.75f, 0.05f);
  // Now at 0.75 seconds: beyond each particle's lifetime but within the system's duration.
  Step(30);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying()) << "its one-second cycle is not over";
  // At 65 frames the one-second cycle is over and, with looping off, the system stops by itself.
  Step(20);
  EXPECT_FALSE(ps->isPlaying()) << "a one-shot effect ends with its cycle once its particles are gone";

  // Switching off and on again, as a pool would, has to restart the finished effect and fire its
  // burst at time 0 once more.
  a->SetActive(false);
  a->SetActive(true);
  Step(1);
  EXPECT_EQ(ps->particleCount(), 12) << "plays again each time it comes back from the pool";
  EXPECT_TRUE(b->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorComponentTest, ParticleSystemsPlayStopAndFreezeWithTheirChildren) {
  GameObject* parent = GameObject::Create("Trail");
  GameObject* child = GameObject::Create("Sparks", parent->transform());
  auto* outer = parent->AddComponent<ParticleSystem>();
  auto* inner = child->AddComponent<ParticleSystem>();
  for (ParticleSystem* ps : {outer, inner}) {
    // The ten-second lifetime outlasts the whole test, so no particle expires and the count equals
    // emission time multiplied by 60 per second.
    ps->main().startLifetime = 10.0f;
    ps->emission().rateOverTime = 60.0f;
  }
  // Added in code, they already play (playOnAwake); start from stopped.
  outer->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  Step(10);
  EXPECT_EQ(inner->particleCount(), 0);
  // Called on the parent alone; the child is expected to start with it.
  outer->Play();
  EXPECT_TRUE(inner->isPlaying());
  Step(60);
  EXPECT_NEAR(outer->particleCount(), 60, 1);
  EXPECT_NEAR(inner->particleCount(), 60, 1);

  Time::set_timeScale(0.0f);
  Step(30);
  EXPECT_NEAR(inner->particleCount(), 60, 1) << "time scale 0 freezes particles";
  // Switched on while the time scale is still 0, so the 30 new particles can come from unscaled
  // time alone: 60 plus 30 gives 90.
  inner->main().useUnscaledTime = true;
  Step(30);
  EXPECT_NEAR(inner->particleCount(), 90, 1);
  // Must be restored before the later steps, because the outer system still runs on scaled time
  // and would emit nothing.
  Time::set_timeScale(1.0f);

  outer->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(inner->particleCount(), 0);
  EXPECT_FALSE(outer->IsAlive());
  // Passing false restricts the call to this system, and the child, cleared just before, must stay
  // empty.
  outer->Play(false);
  Step(30);
  EXPECT_GT(outer->particleCount(), 0);
  EXPECT_EQ(inner->particleCount(), 0) << "played without its children";
  parent->SetActive(false);
  EXPECT_EQ(outer->particleCount(), 0) << "a hidden effect is cleared";
}

// A pool hands out effects and takes them back in any order; whichever was listed last when it left must still
// be stepped when it comes back (it once kept a stale place and stayed frozen, so hit sparks never showed).
TEST_F(AnimatorComponentTest, EffectsAndAnimatorsBackFromThePoolRunWhateverOrderTheyLeftIn) {
  std::vector<GameObject*> effects;
  for (int i = 0; i < 3; ++i) {
    Rig rig = MakeRig("Effect " + std::to_string(i));
    auto* ps = rig.avatar->AddComponent<ParticleSystem>();
    ps->main().startLifetime = 10.0f;
    ps->emission().rateOverTime = 60.0f;
    effects.push_back(rig.avatar);
  }
  // Lets all three effects take their place in the animation system before they are hidden.
  Step(1);
  for (int i = 2; i >= 0; --i) effects[size_t(i)]->SetActive(false);  // each leaves as the last one listed
  // Brought back in the opposite order to the one they left in, so a place remembered from before
  // would no longer fit.
  for (GameObject* e : effects) e->SetActive(true);
  // Half a second at 60 per second gives about 30 particles. An effect that was listed but not
  // stepped would stay at 0.
  Step(30);
  for (GameObject* e : effects) {
    EXPECT_NEAR(e->GetComponent<ParticleSystem>()->particleCount(), 30, 1) << e->name();
    e->GetComponent<Animator>()->SetTrigger("go");
  }
  // One frame for the transition and the rest for playback end about halfway through Raise, so an
  // animator that is being stepped is still in that state.
  Step(30);
  for (GameObject* e : effects)
    EXPECT_TRUE(e->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Raise")) << e->name();
}

}  // namespace
}  // namespace sky
