// The controller's state machine and pose blending, without scene objects: conditions, any-state, exit times,
// triggers, cross-fades, clips on named nodes, empty states, events, layers, and the controller asset's checks.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/anim/AnimatorPlayback.h"
#include "platform/anim/ClipLibrary.h"
#include "platform/core/Log.h"

namespace sky {
namespace {

// Builds a clip with one channel of two keys, `from` at time 0 and `to` at `length`. Between them
// the value runs in a straight line, which lets the tests work out expected poses by hand: Side at
// 0.25 s has x = 2 * 0.25 = 0.5. Values are stored flat, three floats per key, in the order of
// `times`.
AnimationClip LineClip(const std::string& name, const std::string& path, AnimationProperty prop, Vector3 from,
                       Vector3 to, float length) {
  AnimationClip clip;
  clip.name = name;
  AnimationChannel c;
  c.path = path;
  c.property = prop;
  c.times = {0.0f, length};
  c.values = {from.x, from.y, from.z, to.x, to.y, to.z};
  clip.channels.push_back(c);
  // Comes after the channel is in place; the clip's own length is not assigned anywhere in this
  // helper.
  clip.Finish();
  return clip;
}

// GoogleTest builds a new fixture for every test, so clips, parameters and playing states do not
// leak between tests. Within one test, a second Load puts a new controller into the same
// playback_.
class AnimatorPlaybackTest : public ::testing::Test {
 protected:
  // The root directory does not matter here: the clips are added in memory under "test.glb", the
  // same name that kClips gives as "source".
  AnimatorPlaybackTest() : library_("/nonexistent") {
    // The numbers keep the arithmetic simple. At t seconds Up has y = t, Side has x = 2t and Grow
    // has scale 1 + t. Lost targets a path that Load's binding does not know.
    library_.Add("test.glb",
                 {LineClip("Up", "Root/Arm", AnimationProperty::Translation, {0, 0, 0}, {0, 1, 0}, 1.0f),
                  LineClip("Side", "Root/Arm", AnimationProperty::Translation, {0, 0, 0}, {2, 0, 0}, 1.0f),
                  LineClip("Grow", "Root/Leg", AnimationProperty::Scale, {1, 1, 1}, {3, 3, 3}, 2.0f),
                  LineClip("Lost", "Root/Missing", AnimationProperty::Translation, {0, 0, 0}, {1, 1, 1}, 1.0f)});
  }

  // Clips every controller here may use: Up and Side on the arm, Grow on the leg.
  static constexpr const char* kClips = R"(
    "clips": {
      "Up": {"source": "test.glb", "animation": "Up"},
      "Side": {"source": "test.glb", "animation": "Side", "loop": true,
               "events": [{"time": 0.5, "function": "Ping", "int": 7}]},
      "Grow": {"source": "test.glb", "animation": "Grow", "loop": true},
      "Lost": {"source": "test.glb", "animation": "Lost"}
    })";

  // Wraps `body` and the shared clip table into one JSON object, loads it and binds it. `body`
  // must hold at least one member, because a comma is always put before it. A failed load is
  // reported with EXPECT, since GoogleTest's ASSERT macros need a function that returns void.
  AnimatorPlayback& Load(const std::string& body) {
    auto controller = AnimatorController::FromJsonText("{" + std::string(kClips) + "," + body + "}", "test", &library_);
    EXPECT_NE(controller, nullptr) << body;
    playback_.SetController(controller);
    // These indices are the node numbers the tests use in pose(), animatedMask() and
    // SetRestPose(): 0 is the arm, 1 the leg. -1 stands for a path the model does not have.
    playback_.Bind([](std::string_view path) { return path == "Root/Arm" ? 0 : path == "Root/Leg" ? 1 : -1; });
    return playback_;
  }

  // Plays whole frames, each an Update followed by an Evaluate, so the pose read afterwards
  // belongs to the last frame's time. The time covered is a multiple of dt, not exactly `seconds`.
  void Step(float seconds, float dt = 0.02f) {
    // The float division can land just below a whole number, and truncating would then lose a
    // frame. Rounding turns Step(0.3f) into 15 frames of 0.02 s.
    for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) {
      playback_.Update(dt);
      playback_.Evaluate();
    }
  }

  // Looks at the current state. During a cross-fade that is still the state being left, and the
  // target shows up here once the fade is over.
  bool In(const char* state, int layer = 0) const { return playback_.GetCurrentAnimatorStateInfo(layer).IsName(state); }

  // Static, so that the lambdas without captures in the case tables can call it.
  static int32_t H(const char* name) { return AnimatorNameHash(name); }

  // Declared before playback_, so it is built first and destroyed last; the controllers put into
  // playback_ are loaded with a pointer to it.
  ClipLibrary library_;
  AnimatorPlayback playback_;
};

// Each row loads a fresh two-state controller, applies one setter and plays a single frame. Since
// Load runs per row, a value set by one row cannot decide the next.
TEST_F(AnimatorPlaybackTest, ConditionsFollowTheirModeAndParameterType) {
  // `set` runs after loading and before the frame; `moves` tells whether that one frame must take
  // A to B.
  struct Case {
    const char* type;
    const char* mode;
    float threshold;
    std::function<void(AnimatorPlayback&)> set;
    bool moves;
  };
  // The rows with an empty setter rest on the defaults: a number starts at 0, so NotEqual 3 holds
  // and Less -1 does not, and a Bool or Trigger starts unset. Rows where value and threshold are
  // equal pin Greater and Less as strict comparisons.
  const Case cases[] = {
      {"Float", "Greater", 0.5f, [](AnimatorPlayback& p) { p.SetFloat(H("p"), 0.6f); }, true},
      {"Float", "Greater", 0.5f, [](AnimatorPlayback& p) { p.SetFloat(H("p"), 0.5f); }, false},
      {"Float", "Less", 0.5f, [](AnimatorPlayback& p) { p.SetFloat(H("p"), 0.4f); }, true},
      {"Float", "Less", -1.0f, [](AnimatorPlayback&) {}, false},
      {"Int", "Equals", 3, [](AnimatorPlayback& p) { p.SetInteger(H("p"), 3); }, true},
      {"Int", "Equals", 3, [](AnimatorPlayback& p) { p.SetInteger(H("p"), 2); }, false},
      {"Int", "NotEqual", 3, [](AnimatorPlayback& p) { p.SetInteger(H("p"), 3); }, false},
      {"Int", "NotEqual", 3, [](AnimatorPlayback&) {}, true},
      {"Int", "Greater", 2, [](AnimatorPlayback& p) { p.SetInteger(H("p"), 3); }, true},
      {"Int", "Less", 2, [](AnimatorPlayback& p) { p.SetInteger(H("p"), 2); }, false},
      {"Bool", "If", 0, [](AnimatorPlayback& p) { p.SetBool(H("p"), true); }, true},
      {"Bool", "If", 0, [](AnimatorPlayback&) {}, false},
      {"Bool", "IfNot", 0, [](AnimatorPlayback&) {}, true},
      {"Bool", "IfNot", 0, [](AnimatorPlayback& p) { p.SetBool(H("p"), true); }, false},
      {"Trigger", "If", 0, [](AnimatorPlayback& p) { p.SetTrigger(H("p")); }, true},
      {"Trigger", "If", 0, [](AnimatorPlayback&) {}, false},
      // A setter of the wrong type changes nothing.
      {"Trigger", "If", 0, [](AnimatorPlayback& p) { EXPECT_FALSE(p.SetBool(H("p"), true)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.type, c.mode, c.threshold));
    // Doubled braces are fmt's escape for a literal brace; the three single pairs take type, mode
    // and threshold. The transition has no duration, so B is already current after the frame that
    // takes it.
    Load(fmt::format(R"("parameters": [{{"name": "p", "type": "{}"}}],
      "layers": [{{"states": [{{"name": "A", "transitions": [{{"to": "B",
        "conditions": [{{"parameter": "p", "mode": "{}", "threshold": {}}}]}}]}}, {{"name": "B"}}]}}])",
                     c.type, c.mode, c.threshold));
    c.set(playback_);
    Step(0.02f);
    EXPECT_EQ(In("B"), c.moves);
  }
}

TEST_F(AnimatorPlaybackTest, ParameterDefaultsComeFromTheController) {
  Load(
      R"("parameters": [{"name": "speed", "type": "Float", "default": 2.5}, {"name": "on", "type": "Bool", "default": true},
                         {"name": "n", "type": "Int", "default": 4}],
          "layers": [{"states": [{"name": "A", "transitions": [{"to": "B",
             "conditions": [{"parameter": "speed", "mode": "Greater", "threshold": 2}, {"parameter": "on", "mode": "If"},
                            {"parameter": "n", "mode": "Equals", "threshold": 4}]}]}, {"name": "B"}]}])");
  // The three variables start at values other than the expected defaults, so a getter that
  // returned true without writing would be noticed.
  float f = 0;
  int32_t n = 0;
  bool b = false;
  EXPECT_TRUE(playback_.GetFloat(H("speed"), f));
  EXPECT_TRUE(playback_.GetInteger(H("n"), n));
  EXPECT_TRUE(playback_.GetBool(H("on"), b));
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(b);
  // Access by the wrong type or by an unknown name is answered with false, for reading as well as
  // for writing.
  EXPECT_FALSE(playback_.GetFloat(H("n"), f)) << "wrong type";
  EXPECT_FALSE(playback_.SetFloat(H("absent"), 1.0f));
  // No setter has succeeded up to here, so the transition sees the defaults alone: 2.5 > 2, true,
  // and 4 == 4.
  Step(0.02f);
  EXPECT_TRUE(In("B")) << "all conditions of a transition must hold, and here they hold by default";
}

// A looping Fly and a one-second Hit that returns to Fly at its end, with an any-state transition
// into Hit. "Hit" names both a state and a trigger, so H("Hit") gives the same hash for either,
// and the method called decides which is meant. %SELF% must be replaced before the text is JSON.
constexpr const char* kHitMachine = R"(
  "parameters": [{"name": "Hit", "type": "Trigger"}, {"name": "Other", "type": "Trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "Fly", "states": [
    {"name": "Fly", "clip": "Side"},
    {"name": "Hit", "clip": "Up", "transitions": [{"to": "Fly", "hasExitTime": true, "exitTime": 1}]}],
    "anyState": [{"to": "Hit", "conditions": [{"parameter": "Hit", "mode": "If"}], "canTransitionToSelf": %SELF%}]}])";

// Puts a bare true or false in place of the marker, so JSON reads a boolean and not a string. The
// 6 is the length of "%SELF%" and has to change with it.
std::string HitMachine(bool toSelf) {
  std::string s = kHitMachine;
  s.replace(s.find("%SELF%"), 6, toSelf ? "true" : "false");
  return s;
}

TEST_F(AnimatorPlaybackTest, AnyStateTransitionLeavesFromEveryStateAndMayRestartItsTarget) {
  Load(HitMachine(true));
  EXPECT_TRUE(In("Fly"));
  Step(0.3f);
  playback_.SetTrigger(H("Hit"));
  Step(0.02f);
  EXPECT_TRUE(In("Hit"));
  // Takes Hit to about the middle of its clip. Without this wait a normalised time below 0.05
  // would not tell a restart from a state that had simply just begun.
  Step(0.5f);
  playback_.SetTrigger(H("Hit"));
  Step(0.02f);
  EXPECT_TRUE(In("Hit"));
  EXPECT_LT(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f) << "a second hit starts the state over";
  // Starts as the opposite of what is expected, so the check fails if GetBool leaves it untouched.
  // GetBool also reads triggers.
  bool set = true;
  playback_.GetBool(H("Hit"), set);
  EXPECT_FALSE(set);
}

TEST_F(AnimatorPlaybackTest, AnyStateWithoutSelfTransitionLeavesTheTriggerWaiting) {
  Load(HitMachine(false));
  playback_.SetTrigger(H("Hit"));
  Step(0.02f);
  ASSERT_TRUE(In("Hit"));
  Step(0.4f);
  playback_.SetTrigger(H("Hit"));
  // Hit has now run for about 0.4 + 0.2 = 0.6 s of its one-second clip, which puts it above 0.5 if
  // the second trigger did not restart it.
  Step(0.2f);
  EXPECT_TRUE(In("Hit"));
  EXPECT_GT(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f) << "not restarted";
  bool set = false;
  playback_.GetBool(H("Hit"), set);
  EXPECT_TRUE(set) << "no transition consumed it";
  // From about 0.6 the 22 frames reach 1.04, so there is time after the exit at 1.0 for one frame
  // to return to Fly and another to enter Hit again.
  Step(0.44f);  // Hit ends at its exit time and goes back to Fly, where the waiting trigger fires again
  EXPECT_TRUE(In("Hit"));
  EXPECT_LT(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f);
}

TEST_F(AnimatorPlaybackTest, TriggerIsConsumedOnceAndAnUnusedTriggerStaysSet) {
  Load(R"("parameters": [{"name": "go", "type": "Trigger"}, {"name": "later", "type": "Trigger"}],
          "layers": [{"states": [
            {"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "If"}]}]},
            {"name": "B", "transitions": [{"to": "A", "conditions": [{"parameter": "go", "mode": "If"}]},
                                          {"to": "C", "conditions": [{"parameter": "later", "mode": "If"}]}]},
            {"name": "C"}]}])");
  playback_.SetTrigger(H("later"));  // A has no use for it
  playback_.SetTrigger(H("go"));
  // Setting a trigger twice leaves one flag, not a count of two. Were it counted, B's first
  // transition would find a second "go" and lead back to A instead of on to C.
  playback_.SetTrigger(H("go"));
  // One frame takes one transition: "later" is set and B could use it, yet B is still current when
  // the frame ends.
  Step(0.02f);
  EXPECT_TRUE(In("B"));
  bool later = false;
  playback_.GetBool(H("later"), later);
  EXPECT_TRUE(later);
  Step(0.02f);
  EXPECT_TRUE(In("C")) << "B's first transition no longer sees 'go'; the waiting trigger takes B on to C";

  // Loading again starts from the new controller's default state with its trigger unset.
  Load(R"("parameters": [{"name": "go", "type": "Trigger"}],
          "layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "If"}]}]},
                                 {"name": "B"}]}])");
  playback_.SetTrigger(H("go"));
  playback_.ResetTrigger(H("go"));
  Step(0.1f);
  EXPECT_TRUE(In("A")) << "a reset trigger fires nothing";
}

TEST_F(AnimatorPlaybackTest, ExitTimeWaitsForThePassThatCrossesIt) {
  // One-shot: leaves when it reaches its end.
  Load(R"("layers": [{"states": [
     {"name": "Once", "clip": "Up", "transitions": [{"to": "Next", "hasExitTime": true, "exitTime": 1}]},
     {"name": "Next"}]}])");
  // 48 frames end at 0.96 and the next three at 1.02. Keeping a margin on both sides of 1.0 stops
  // rounding in the summed frame times from deciding the result.
  Step(0.96f);
  EXPECT_TRUE(In("Once"));
  Step(0.06f);
  EXPECT_TRUE(In("Next"));

  // Looping with a condition that turns true after this pass's exit time: waits for the next pass.
  Load(R"("parameters": [{"name": "done", "type": "Bool"}],
          "layers": [{"states": [
     {"name": "Loop", "clip": "Side", "transitions": [{"to": "Next", "hasExitTime": true, "exitTime": 0.5,
                                                       "conditions": [{"parameter": "done", "mode": "If"}]}]},
     {"name": "Next"}]}])");
  // Goes past 0.5 in the first pass while "done" is still false, so that crossing is used up
  // without a transition.
  Step(0.7f);
  playback_.SetBool(H("done"), true);
  Step(0.7f);
  EXPECT_TRUE(In("Loop")) << "normalised time 1.4";
  // Six frames from 1.4 to 1.52, over the exit point of the second pass.
  Step(0.12f);
  EXPECT_TRUE(In("Next")) << "crossed 1.5";

  // An exit time above 1 on a looping state comes once, after that many passes.
  Load(R"("layers": [{"states": [
     {"name": "Loop", "clip": "Side", "transitions": [{"to": "Next", "hasExitTime": true, "exitTime": 2.5}]},
     {"name": "Next"}]}])");
  // 2.46 lies past the middle of the third pass's first half but short of 2.5; the next three
  // frames reach 2.52.
  Step(2.46f);
  EXPECT_TRUE(In("Loop"));
  Step(0.06f);
  EXPECT_TRUE(In("Next"));
}

TEST_F(AnimatorPlaybackTest, CrossFadeBlendsBothClipsByElapsedTime) {
  Load(R"("parameters": [{"name": "side", "type": "Bool"}],
          "layers": [{"states": [
     {"name": "A", "clip": "Up", "transitions": [{"to": "B", "duration": 0.5,
                                                  "conditions": [{"parameter": "side", "mode": "If"}]}]},
     {"name": "B", "clip": "Side"}]}])");
  playback_.SetBool(H("side"), true);
  // The transition is taken at the end of this frame, so A has advanced by 0.05 s while B is still
  // at 0. That offset explains the different clip times further down.
  Step(0.05f, 0.05f);  // A at 0.05 s; the fade starts
  ASSERT_TRUE(playback_.IsInTransition(0));
  Step(0.25f, 0.05f);  // halfway: A at 0.30 s, B at 0.25 s
  // A counts as the current state for the whole fade, and B is reported as the next one.
  EXPECT_TRUE(In("A"));
  EXPECT_TRUE(playback_.GetNextAnimatorStateInfo(0).IsName("B"));
  EXPECT_NEAR(playback_.GetAnimatorTransitionInfo(0).normalizedTime, 0.5f, 1e-4f);
  // Both clips write the arm's position, each on its own axis, so the two shares can be read
  // apart: x comes from B and y from A, both at weight 0.25 / 0.5 = 0.5.
  const Vector3 mid = playback_.pose(0).position;
  EXPECT_NEAR(mid.x, 0.5f * 0.5f, 1e-4f);   // B's x = 2 * 0.25
  EXPECT_NEAR(mid.y, 0.5f * 0.30f, 1e-4f);  // A's y = 0.30

  // Completes the 0.5 s fade. B keeps the clock it ran on during the fade and stands at 0.5 s,
  // where x = 2 * 0.5 = 1.
  Step(0.25f, 0.05f);
  EXPECT_FALSE(playback_.IsInTransition(0));
  EXPECT_TRUE(In("B"));
  EXPECT_NEAR(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
  EXPECT_NEAR(playback_.pose(0).position.y, 0.0f, 1e-5f) << "A no longer contributes";
  EXPECT_NEAR(playback_.pose(0).position.x, 1.0f, 1e-4f);
}

TEST_F(AnimatorPlaybackTest, ClipsMoveTheirNamedNodesAndAStateWithoutClipRestsThem) {
  Load(R"("parameters": [{"name": "stop", "type": "Bool"}],
          "layers": [{"states": [
     {"name": "Grow", "clip": "Grow", "speed": 2, "transitions": [{"to": "Still",
        "conditions": [{"parameter": "stop", "mode": "If"}]}]},
     {"name": "Still", "transitions": [{"to": "Grow", "hasExitTime": true, "exitTime": 1}]},
     {"name": "Unused", "clip": "Up"},
     {"name": "Lost", "clip": "Lost"}]}])");
  // Asked before any frame has run, while Grow is the current state. The mask therefore covers the
  // clips of all states, including those that have not been entered.
  EXPECT_EQ(playback_.animatedMask(0), kAnimatesPosition) << "the arm only moves in Up";
  EXPECT_EQ(playback_.animatedMask(1), kAnimatesScale);
  // The arm's rest position lies outside what the clips here can produce, so 5, 5, 5 in the pose
  // can come from the rest pose alone.
  playback_.SetRestPose(0, {{5, 5, 5}, Quaternion::identity(), {1, 1, 1}});
  playback_.SetRestPose(1, {{0, 0, 0}, Quaternion::identity(), {2, 2, 2}});

  Step(0.5f);  // speed 2: one second into the 2 s clip
  EXPECT_NEAR(playback_.pose(1).scale.y, 2.0f, 1e-4f);
  EXPECT_EQ(playback_.pose(0).position, (Vector3{5, 5, 5})) << "not moved by this state: rest pose";

  playback_.SetBool(H("stop"), true);
  Step(0.02f);
  ASSERT_TRUE(In("Still"));
  // A state without a clip reports one second as its length, which is what makes an exit time of 1
  // mean one second below.
  EXPECT_EQ(playback_.GetCurrentAnimatorStateInfo(0).length, 1.0f);
  EXPECT_EQ(playback_.pose(1).scale, (Vector3{2, 2, 2})) << "an empty state puts what it does not animate to rest";
  // Cleared before the wait, because Grow would otherwise go straight back to Still on the frame
  // after it is entered.
  playback_.SetBool(H("stop"), false);
  Step(0.98f);
  EXPECT_TRUE(In("Still"));
  Step(0.04f);
  EXPECT_TRUE(In("Grow")) << "an empty state still counts a second per pass for its exit time";

  // Entered by Play, as no transition in this controller leads to Lost. Its path was bound to -1,
  // so the state plays without moving a node.
  EXPECT_TRUE(playback_.Play(H("Lost"), 0, 0.0f));
  Step(0.5f);  // its only channel points at a node the model does not have
  EXPECT_EQ(playback_.pose(0).position, (Vector3{5, 5, 5}));
}

TEST_F(AnimatorPlaybackTest, EventsFireOnceForEveryPassOverTheirTime) {
  Load(R"("layers": [{"states": [{"name": "Loop", "clip": "Side"}]}])");
  int fired = 0;
  for (int i = 0; i < 126; ++i) {  // 2.52 s
    // Events are gathered by Update, so no Evaluate is needed. The list must be read after every
    // Update, since it holds the events of the latest one.
    playback_.Update(0.02f);
    for (const FiredAnimationEvent& e : playback_.firedEvents()) {
      EXPECT_EQ(e.event->functionName, "Ping");
      EXPECT_EQ(e.event->intParameter, 7);
      ++fired;
    }
  }
  EXPECT_EQ(fired, 3) << "at 0.5, 1.5 and 2.5";
  // Goes from 2.52 to 5.52 s in one step. The size is 3 and not 6, as the events of earlier frames
  // are no longer in the list.
  playback_.Update(3.0f);  // one long frame over three more passes: 3.5, 4.5, 5.5
  EXPECT_EQ(playback_.firedEvents().size(), 3u);
}

TEST_F(AnimatorPlaybackTest, PlayAndCrossFadeReachStatesByNameOrFullPath) {
  Load(R"("layers": [{"name": "Base Layer", "states": [{"name": "A", "clip": "Up"}, {"name": "B", "clip": "Side"}]}])");
  EXPECT_FALSE(playback_.Play(H("Nope"), -1, 0.0f));
  // Play acts at once: the state and its start time can be read back before any Update. The full
  // path is the layer's name, a dot and the state's name, and the bare name works as well.
  EXPECT_TRUE(playback_.Play(H("Base Layer.B"), -1, 0.25f));
  EXPECT_TRUE(In("B"));
  EXPECT_TRUE(In("Base Layer.B"));
  EXPECT_NEAR(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-6f);
  Step(0.2f);
  // NaN as the start time means that none is given, so a state that already plays goes on: 0.25 +
  // 0.2 s of a one-second clip = 0.45.
  EXPECT_TRUE(playback_.Play(H("B"), -1, std::nanf("")));
  EXPECT_NEAR(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.45f, 1e-4f) << "already playing: keeps time";

  EXPECT_TRUE(playback_.CrossFade(H("A"), 0.15f, 0, 0.0f, true));
  EXPECT_TRUE(playback_.IsInTransition(0));
  // Longer than the 0.15 fade, so A has become the current state by the end.
  Step(0.2f);
  EXPECT_TRUE(In("A"));
  EXPECT_FALSE(playback_.IsInTransition(0));
}

TEST_F(AnimatorPlaybackTest, UpperLayerOverridesByItsWeight) {
  // Both layers drive the arm, Up along y and Side along x, so the pose shows how much of each is
  // left after the override.
  Load(R"("layers": [{"name": "Base", "states": [{"name": "Up", "clip": "Up"}]},
                     {"name": "Upper", "weight": 0.5, "states": [{"name": "Side", "clip": "Side"}]}])");
  Step(0.5f);
  EXPECT_NEAR(playback_.pose(0).position.x, 0.5f, 1e-4f);   // halfway to Side's 1.0
  EXPECT_NEAR(playback_.pose(0).position.y, 0.25f, 1e-4f);  // halfway from Up's 0.5
  // At weight 0 the upper layer gives nothing and x falls back to the base layer's 0. The frame
  // that follows is needed to work out the pose again.
  playback_.SetLayerWeight(1, 0.0f);
  Step(0.02f);
  EXPECT_NEAR(playback_.pose(0).position.x, 0.0f, 1e-5f);
}

TEST_F(AnimatorPlaybackTest, BlendTreesMixTheirChildrenByParameter) {
  // Lean lists its children from high to low threshold, so the mix must not depend on the order in
  // the asset. Steer uses the clip Side at two positions.
  Load(R"("parameters": [{"name": "X", "type": "Float"}, {"name": "Y", "type": "Float"}],
          "layers": [{"states": [
     {"name": "Lean", "blendTree": {"type": "1D", "parameter": "X",
        "children": [{"clip": "Side", "threshold": 1}, {"clip": "Up", "threshold": -1}]}},
     {"name": "Steer", "blendTree": {"type": "2D", "parameterX": "X", "parameterY": "Y",
        "children": [{"clip": "Up", "position": [0, 0]}, {"clip": "Side", "position": [1, 0]},
                     {"clip": "Grow", "position": [0, 1]}, {"clip": "Side", "position": [-1, 0]}]}},
     {"name": "Mixed", "blendTree": {"type": "1D", "parameter": "X",
        "children": [{"clip": "Up", "threshold": 0}, {"clip": "Grow", "threshold": 1}]}}]}])");
  struct Case {
    const char* state;
    float x, y;
    Vector3 arm;  // at normalised time 0.5: Up puts the arm at y 0.5, Side at x 1
  };
  // For Lean the share of Side is (X + 1) / 2. X = 0.5 gives 0.75, so x = 0.75 * 1 and y = 0.25 *
  // 0.5 = 0.125. Beyond the outer thresholds the nearest child plays alone, as the rows with -3
  // and 9 show.
  const Case cases[] = {
      {"Lean", -1.0f, 0, {0, 0.5f, 0}},
      {"Lean", -3.0f, 0, {0, 0.5f, 0}},
      {"Lean", 0.0f, 0, {0.5f, 0.25f, 0}},
      {"Lean", 0.5f, 0, {0.75f, 0.125f, 0}},
      {"Lean", 9.0f, 0, {1, 0, 0}},
      {"Steer", 0, 0, {0, 0.5f, 0}},
      {"Steer", 1, 0, {1, 0, 0}},
      {"Steer", 0.5f, 0, {0.5f, 0.25f, 0}},
      {"Lean", std::nanf(""), 0, {0.5f, 0.25f, 0}},  // a NaN from game code counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at ({}, {})", c.state, c.x, c.y));
    playback_.SetFloat(H("X"), c.x);
    playback_.SetFloat(H("Y"), c.y);
    // Play places the state at half its length and Evaluate computes the pose without an Update,
    // so time stands still and the expected values are not shifted by a frame.
    ASSERT_TRUE(playback_.Play(H(c.state), 0, 0.5f));
    playback_.Evaluate();
    const Vector3 arm = playback_.pose(0).position;
    EXPECT_NEAR(arm.x, c.arm.x, 1e-4f);
    EXPECT_NEAR(arm.y, c.arm.y, 1e-4f);
  }
  // Straight up the 2D tree the leg grows: Grow is the only child there.
  playback_.SetFloat(H("X"), 0.0f);
  // (0, 1) is exactly Grow's position. Half of its 2 s clip gives a scale of 1 + 1 = 2.
  playback_.SetFloat(H("Y"), 1.0f);
  playback_.Play(H("Steer"), 0, 0.5f);
  playback_.Evaluate();
  EXPECT_NEAR(playback_.pose(1).scale.x, 2.0f, 1e-4f);

  // Children of 1 s and 2 s half and half make a 1.5 s state, and they stay in step.
  playback_.SetFloat(H("X"), 0.5f);
  playback_.Play(H("Mixed"), 0, 0.0f);
  EXPECT_NEAR(playback_.GetCurrentAnimatorStateInfo(0).length, 1.5f, 1e-5f);
  // 15 frames of 0.05 s are 0.75 s, half of the blended 1.5 s, so normalised time follows the
  // mixed length and not that of either child.
  Step(0.75f, 0.05f);
  EXPECT_NEAR(playback_.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
}

// Loads assets without playing them. Mistakes fall into two groups: some make the whole controller
// unusable and give null, while others cost just the faulty part and the rest still loads.
TEST(AnimatorControllerTest, MistakesInTheAssetAreLoggedAndContained) {
  ClipLibrary library("/nonexistent");
  // `loads` tells which group the mistake belongs to, and `line` is a piece of the message that
  // must appear in the log.
  struct Case {
    const char* json;
    bool loads;
    const char* line;
  };
  const Case cases[] = {
      {"not json", false, "not valid JSON"},
      {R"({"layers": []})", false, "no layers"},
      {R"({"layers": [{"defaultState": "X", "states": [{"name": "A"}]}]})", false,
       "default state \"X\" does not exist"},
      {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", false, "repeated name"},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "Z", "hasExitTime": true}]}]}]})", true,
       "unknown state \"Z\""},
      {R"({"parameters": [{"name": "b", "type": "Bool"}],
           "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "b", "mode": "Greater"}]}]}]}]})",
       true, "does not fit parameter \"b\""},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "q", "mode": "If"}]}]}]}]})",
       true, "unknown parameter \"q\""},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})", true,
       "neither conditions nor an exit time"},
      {R"({"layers": [{"states": [{"name": "A", "clip": "Nope"}]}]})", true, "unknown clip \"Nope\""},
      {R"({"parameters": [{"name": "x", "type": "Vector"}], "layers": [{"states": [{"name": "A"}]}]})", true,
       "unknown type"},
      {R"({"parameters": [{"name": "b", "type": "Bool"}], "layers": [{"states": [{"name": "A",
           "blendTree": {"type": "1D", "parameter": "b", "children": [{"clip": "c", "threshold": 0}]}}]}]})",
       true, "blend parameter \"b\" is not a float parameter"},
      {R"({"parameters": [{"name": "f", "type": "Float"}], "layers": [{"states": [{"name": "A",
           "blendTree": {"type": "3D", "parameter": "f", "children": []}}]}]})",
       true, "is not \"1D\" or \"2D\""},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so a message logged for an earlier row cannot satisfy this one.
    LogCapture log;
    auto controller = AnimatorController::FromJsonText(c.json, "broken", &library);
    EXPECT_EQ(controller != nullptr, c.loads) << c.json;
    EXPECT_TRUE(log.Contains(c.line)) << c.json;
    EXPECT_TRUE(log.Contains("Animator controller \"broken\"")) << c.json;
    if (controller) {
      // Matters for the rows that declare a faulty transition; in the others state A has none to
      // begin with.
      EXPECT_TRUE(controller->layers[0].states[0].transitions.empty()) << "the bad transition is dropped";
    }
  }
}

}  // namespace
}  // namespace sky
