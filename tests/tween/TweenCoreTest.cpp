// The tween engine on plain values: timing, eases, loops, callbacks, kills and the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/tween/DOTween.h"
#include "platform/tween/UiTweens.h"
#include "tests/support/AllocationCounter.h"

namespace sky {
namespace {

// Fixture for tests that share the one TweenManager::Instance(). Tweens made through DOTween land
// there and move when Step updates it, so a tween left over would show up in the next test's
// counts; TearDown clears them. Tests that build their own TweenManager call its Update directly
// instead.
class TweenCore : public ::testing::Test {
 protected:
  // Silent: callbacks of tweens a test left running capture that test's locals, which are gone by now.
  void TearDown() override { TweenManager::Instance().Clear(); }
  // Steps the engine's tween manager `frames` times with the same frame time.
  static void Step(float dt, int frames = 1, float timeScale = 1.0f) {
    // The first argument is game time, the second real time. With dt 0.25 and timeScale 0.5 a
    // normal tween advances 0.125 s and one set with SetUpdate(true) advances 0.25 s.
    for (int i = 0; i < frames; ++i) TweenManager::Instance().Update(dt * timeScale, dt);
  }
  static bool SameRotation(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b) < 0.05f; }
  // The getter and setter hold a reference to v, so v has to live as long as the tween is stepped.
  static Tween FloatTween(float& v, float end, float duration) {
    return DOTween::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration);
  }
};

TEST(TweenEase, KeyPoints) {
  struct Case {
    Ease ease;
    float t;
    float expected;
    // Passed on as the third argument of EaseEvaluate; for the flash eases it is the number of
    // flashes.
    float overshoot;
  };
  // The expected values come from the curve formulas: OutQuad at 0.5 is 1 - 0.5^2 = 0.75, and
  // InOutQuint at 0.25 is 16 * 0.25^5 = 0.015625, mirrored at 0.75 as 1 - 0.015625. Flash with two
  // flashes peaks at 0.5 and is halfway back at 0.75.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f, 0},        {Ease::OutQuad, 0.5f, 0.75f, 0},
      {Ease::InQuad, 0.5f, 0.25f, 0},       {Ease::InOutQuad, 0.25f, 0.125f, 0},
      {Ease::InOutQuad, 0.5f, 0.5f, 0},     {Ease::InOutQuad, 0.75f, 0.875f, 0},
      {Ease::InOutQuint, 0.25f, 0.015625f, 0}, {Ease::InOutQuint, 0.75f, 0.984375f, 0},
      {Ease::InOutSine, 0.5f, 0.5f, 0},     {Ease::OutBounce, 1.0f, 1.0f, 0},
      // One flash (the default) is a single stroke to the end; two flashes go there and back.
      {Ease::Flash, 0.5f, 0.5f, 0},         {Ease::InOutFlash, 0.25f, 0.125f, 0},
      {Ease::InOutFlash, 0.5f, 0.5f, 0},    {Ease::Flash, 0.5f, 1.0f, 2},
      {Ease::Flash, 0.75f, 0.5f, 2},        {Ease::Flash, 1.0f, 0.0f, 2},
      {Ease::InOutFlash, 1.0f, 1.0f, 3},    {Ease::OutBack, 0.0f, 0.0f, 0},
      // Out of range progress is clamped.
      {Ease::OutQuad, -1.0f, 0.0f, 0},      {Ease::OutQuad, 2.0f, 1.0f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(EaseEvaluate(c.ease, c.t, c.overshoot), c.expected, 1e-5f)
        << EaseName(c.ease) << " at " << c.t << " overshoot " << c.overshoot;
  }
  // Every curve starts at 0 and ends at 1; Back overshoots on the way.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutFlash); ++e) {
    // The cast relies on consecutive enumerator values from Linear to InOutFlash; an ease added
    // after InOutFlash would not be covered by this loop.
    EXPECT_NEAR(EaseEvaluate(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5f) << EaseName(static_cast<Ease>(e));
    EXPECT_NEAR(EaseEvaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5f) << EaseName(static_cast<Ease>(e));
  }
  EXPECT_GT(EaseEvaluate(Ease::OutBack, 0.7f), 1.0f);
  Ease parsed = Ease::Unset;
  EXPECT_TRUE(ParseEase("InOutFlash", parsed));
  EXPECT_EQ(parsed, Ease::InOutFlash);
  // One extra letter has to be refused, so matching a known name as a prefix is not enough.
  EXPECT_FALSE(ParseEase("InOutFlashy", parsed));
}

TEST_F(TweenCore, DefaultEaseIsOutQuadAndEndIsExact) {
  float v = 2.0f;
  FloatTween(v, 0.1f, 1.0f);
  Step(0.5f);
  // Half the time gives OutQuad 0.75, so v is 2 - 1.9 * 0.75 = 0.575.
  EXPECT_NEAR(v, 2.0f + (0.1f - 2.0f) * 0.75f, 1e-5f);
  Step(0.5f);
  // Compared without tolerance on purpose: the last step has to store the end value itself, since
  // start plus difference can be off by a rounding error.
  EXPECT_EQ(v, 0.1f);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);  // auto-killed
}

TEST_F(TweenCore, StartValueIsReadWhenTheDelayEnds) {
  float v = 0.0f;
  bool started = false;
  FloatTween(v, 10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(2.0f).OnStart([&] { started = true; });
  v = 4.0f;  // changed after creation, before the tween starts: the tween begins from here
  // Three steps make 1.5 s of the 2 s delay, so neither the getter's value nor OnStart has been
  // used yet.
  Step(0.5f, 3);
  EXPECT_FALSE(started);
  EXPECT_EQ(v, 4.0f);
  // This step ends the delay with 0.5 s to spare, which the tween uses at once.
  Step(1.0f);
  EXPECT_TRUE(started);
  EXPECT_NEAR(v, 4.0f + 6.0f * 0.5f, 1e-5f);
}

TEST_F(TweenCore, LoopTypes) {
  struct Case {
    LoopType type;
    float midSecondLoop;  // value 1.25 s in (a quarter into the second loop)
    float final;
  };
  // A quarter into the second loop, Restart is at 0.25 * 10 = 2.5, Yoyo is on its way back at 10 -
  // 2.5 = 7.5, and Incremental adds to the first loop's end, 10 + 2.5 = 12.5. Three incremental
  // loops end at 30.
  const Case cases[] = {
      {LoopType::Restart, 2.5f, 10.0f},
      {LoopType::Yoyo, 7.5f, 10.0f},  // three loops: there, back, there
      {LoopType::Incremental, 12.5f, 30.0f},
  };
  for (const auto& c : cases) {
    float v = 0.0f;
    int steps = 0, completes = 0;
    FloatTween(v, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetLoops(3, c.type)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    // 0.25 is exact in binary, so the steps add up without error and land right on the loop ends
    // at 1, 2 and 3 s. At 1.25 s one loop end has passed.
    Step(0.25f, 5);
    EXPECT_NEAR(v, c.midSecondLoop, 1e-4f) << static_cast<int>(c.type);
    EXPECT_EQ(steps, 1);
    Step(0.25f, 7);
    EXPECT_NEAR(v, c.final, 1e-4f) << static_cast<int>(c.type);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
    // Another second past the end shows that OnComplete is not repeated.
    Step(0.25f, 4);
    EXPECT_EQ(completes, 1);
  }
  // Two yoyo loops end back at the start.
  float v = 0.0f;
  FloatTween(v, 10.0f, 1.0f).SetLoops(2, LoopType::Yoyo);
  Step(0.5f, 4);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(TweenCore, EndlessLoopsNeverComplete) {
  float v = 0.0f;
  int steps = 0;
  bool completed = false;
  Tween t = FloatTween(v, 68.0f, 2.0f).SetEase(Ease::InOutFlash).SetLoops(-1).OnStepComplete([&] { ++steps; })
                .OnComplete([&] { completed = true; });
  // 20.5 s over loops of 2 s is 10 whole loops plus 0.5 s, a quarter of the eleventh. The ease
  // gives 0.125 there, so v is about 68 * 0.125 = 8.5.
  Step(0.5f, 41);  // 20.5 s
  EXPECT_EQ(steps, 10);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_NEAR(v, 68.0f * EaseEvaluate(Ease::InOutFlash, 0.25f), 1e-3f);
}

TEST_F(TweenCore, CallbackOrder) {
  float v = 0.0f;
  std::vector<std::string> events;
  FloatTween(v, 1.0f, 0.5f)
      .SetLoops(2)
      .OnStart([&] { events.push_back("start"); })
      .OnUpdate([&] { events.push_back("update"); })
      .OnStepComplete([&] { events.push_back("step"); })
      .OnComplete([&] { events.push_back("complete"); })
      .OnKill([&] { events.push_back("kill"); });
  // The first step yields start, update, step; the second yields update, step, complete, kill. The
  // third finds the tween gone and must add nothing.
  Step(0.5f, 3);
  const std::vector<std::string> expected = {"start", "update", "step", "update", "step", "complete", "kill"};
  EXPECT_EQ(events, expected);
}

TEST_F(TweenCore, KillWithAndWithoutCompleting) {
  for (bool complete : {false, true}) {
    float v = 0.0f;
    bool completed = false, killed = false;
    Tween t = FloatTween(v, 10.0f, 1.0f)
                  .SetEase(Ease::Linear)
                  .OnComplete([&] { completed = true; })
                  .OnKill([&] { killed = true; });
    Step(0.5f);
    // Kill(false) leaves v at the halfway 5, while Kill(true) first jumps to the end value 10 and
    // calls OnComplete. OnKill runs in both cases.
    t.Kill(complete);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(killed);
    EXPECT_EQ(completed, complete);
    EXPECT_EQ(v, complete ? 10.0f : 5.0f);
    // Steps for another second, enough to finish the tween had it survived, and v must not move.
    Step(0.5f, 2);
    EXPECT_EQ(v, complete ? 10.0f : 5.0f);
    t.Play();  // a stale handle does nothing
    t.Kill();
  }
}

TEST_F(TweenCore, KillAndCompleteByTarget) {
  int a = 0, b = 0;  // stand-ins for two objects; only their addresses matter
  float va1 = 0, va2 = 0, vb = 0;
  bool vbDone = false;
  FloatTween(va1, 1.0f, 1.0f).SetTarget(&a);
  FloatTween(va2, 1.0f, 1.0f).SetTarget(&a).SetDelay(5.0f);
  FloatTween(vb, 1.0f, 1.0f).SetTarget(&b).OnComplete([&] { vbDone = true; });
  Step(0.25f);
  EXPECT_TRUE(DOTween::IsTweening(&a));
  // The count of 2 includes va2's tween, which is still waiting out its 5 s delay.
  EXPECT_EQ(DOTween::Kill(&a), 2);
  EXPECT_FALSE(DOTween::IsTweening(&a));
  EXPECT_TRUE(DOTween::IsTweening(&b));
  const float frozen = va1;
  Step(0.25f);
  EXPECT_EQ(va1, frozen);
  EXPECT_EQ(va2, 0.0f);
  EXPECT_GT(vb, 0.0f);
  // Completing by target finishes it on the spot, as the tutorial does with a card before sliding it out.
  EXPECT_EQ(DOTween::Complete(&b), 1);
  EXPECT_EQ(vb, 1.0f);
  EXPECT_TRUE(vbDone);
  EXPECT_EQ(DOTween::Kill(nullptr), 0);
}

TEST_F(TweenCore, DiesSilentlyWithItsTarget) {
  float v = 0.0f;
  bool targetAlive = true;
  int setterCalls = 0, callbacks = 0;
  int owner = 0;
  // The target pairs a pointer with a check of whether the object still lives. The manager has to
  // ask it before using the getter or setter, as those would reach into a dead object.
  DOTween::To([&] { return v; },
              [&](float x) {
                ++setterCalls;
                v = x;
              },
              1.0f, 1.0f)
      .SetTarget(TweenTarget(&owner, [&] { return targetAlive; }))
      .OnComplete([&] { ++callbacks; })
      .OnKill([&] { ++callbacks; });
  Step(0.25f);
  EXPECT_EQ(setterCalls, 1);
  targetAlive = false;
  LogCapture log;
  // These steps reach 1.25 s in all, past the 1 s duration, yet the dead target means no setter
  // call, no OnComplete and not even OnKill.
  Step(0.25f, 4);
  EXPECT_EQ(setterCalls, 1);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(TweenCore, TimeScaleZeroHoldsGameTimeTweensOnly) {
  float game = 0.0f, real = 0.0f;
  FloatTween(game, 1.0f, 1.0f).SetEase(Ease::Linear);
  FloatTween(real, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  // Two steps pass 0 s of game time and 0.5 s of real time, so just the SetUpdate(true) tween
  // moves.
  Step(0.25f, 2, /*timeScale=*/0.0f);
  EXPECT_EQ(game, 0.0f);
  EXPECT_NEAR(real, 0.5f, 1e-5f);
  // At half speed two steps give the game tween 2 * 0.125 = 0.25 s.
  Step(0.25f, 2, 0.5f);
  EXPECT_NEAR(game, 0.25f, 1e-5f);
}

TEST_F(TweenCore, RelativeEndIsAddedToTheStart) {
  Vector3 p{1, 2, 3};
  // With SetRelative the end value is an offset: z goes from 3 to 3 - 1.5 = 1.5 while x and y keep
  // their start values.
  DOTween::To([&] { return p; }, [&](Vector3 x) { p = x; }, Vector3{0, 0, -1.5f}, 1.0f).SetRelative();
  Step(1.0f);
  EXPECT_EQ(p, (Vector3{1, 2, 1.5f}));
}

TEST_F(TweenCore, RestartRewindAndParkedTweens) {
  float v = 0.0f;
  int completes = 0;
  // Without auto-kill the finished tween stays in the manager, so the handle remains valid for
  // Restart and Rewind below.
  Tween t = FloatTween(v, 10.0f, 1.0f).SetEase(Ease::Linear).SetAutoKill(false).OnComplete([&] { ++completes; });
  Step(1.0f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  EXPECT_EQ(v, 10.0f);
  t.Play();  // a finished tween does not play again by itself
  Step(0.5f);
  EXPECT_EQ(v, 10.0f);
  t.Restart();  // replays from the start value it read the first time
  EXPECT_EQ(v, 0.0f);
  Step(0.5f);
  EXPECT_NEAR(v, 5.0f, 1e-5f);
  // Rewind returns to the start value and also pauses, which is why the next step leaves v at 0
  // until Play is called.
  t.Rewind();
  EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(t.IsPlaying());
  Step(0.5f);
  EXPECT_EQ(v, 0.0f);
  t.Play();
  Step(1.0f);
  // The first run and the one after Rewind completed; the restarted run was rewound halfway and
  // does not count.
  EXPECT_EQ(completes, 2);
}

TEST_F(TweenCore, CompleteEndsAnEndlessLoopAtTheEndOfTheCurrentLoop) {
  float v = 0.0f;
  Tween t = FloatTween(v, 10.0f, 1.0f).SetLoops(-1, LoopType::Yoyo);
  Step(1.25f);  // a quarter into the backward loop
  // An endless tween has no final loop to jump to, so Complete finishes the one in progress. That
  // loop runs from 10 back to 0, hence 0 and not 10.
  t.Complete();
  EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenCore, CallbacksMayKillRestartAndChainTweens) {
  // A stroke that turns around on completion, the way vertical pulsers alternate for as long as they live.
  float y = 0.0f;
  int strokes = 0;
  struct Pulser {
    float* y;
    int* strokes;
    void StrokeTo(float end) {
      ++*strokes;
      float next = end > 0.5f ? 0.0f : 1.0f;
      // Called from OnComplete, this creates a tween while the manager is in the middle of Update,
      // so its list of tweens has to tolerate growing there. The callbacks capture this, so the
      // Pulser must outlive its tweens.
      DOTween::To([this] { return *y; }, [this](float v) { *y = v; }, end, 0.5f)
          .SetEase(Ease::InOutQuad)
          .SetTarget(y)
          .OnComplete([this, next] { StrokeTo(next); });
    }
  } pulser{&y, &strokes};
  pulser.StrokeTo(1.0f);
  Step(0.5f);
  EXPECT_EQ(y, 1.0f);
  Step(0.5f);
  EXPECT_EQ(y, 0.0f);
  Step(0.5f, 6);
  // The first StrokeTo counts 1, and each of the 8 steps of 0.5 s ends a stroke and starts the
  // next, giving 9. One stroke is therefore still active.
  EXPECT_EQ(strokes, 9);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 1);
  // Found because the strokes use the Pulser's pointer y as target, which is the address of the
  // local y.
  EXPECT_EQ(DOTween::Kill(&y), 1);

  // A tween that kills itself in OnUpdate, and one restarted by its own OnComplete.
  float a = 0.0f, b = 0.0f;
  int restarts = 0;
  Tween ta;
  // The handle is declared first so the lambda can refer to it, and it is assigned before the
  // first step can run the callback.
  ta = FloatTween(a, 1.0f, 1.0f).OnUpdate([&] { ta.Kill(); });
  Tween tb;
  tb = FloatTween(b, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
    // The first two completions restart the tween and the third does not. The runs end at 0.5, 1.0
    // and 1.5 s, within the 2 s stepped below; a restart from OnComplete has to hold off the
    // auto-kill.
    if (++restarts < 3) tb.Restart();
  });
  Step(0.5f, 4);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_EQ(restarts, 3);
  EXPECT_FALSE(tb.IsActive());
}

TEST_F(TweenCore, ThrowingCallbackIsLoggedAndTheStepGoesOn) {
  LogCapture log;
  float a = 0.0f, b = 0.0f;
  FloatTween(a, 1.0f, 0.5f).OnComplete([] { throw std::runtime_error("boom"); });
  FloatTween(b, 1.0f, 0.5f);
  // Both tweens end in this step. The exception from the first one's callback must not stop the
  // second from reaching its end, nor keep the throwing tween alive.
  Step(0.5f);
  EXPECT_EQ(b, 1.0f);
  EXPECT_TRUE(log.Contains("Tween callback failed: boom"));
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(TweenCore, UnusableTimesAreLoggedAndTreatedAsZero) {
  LogCapture log;
  float v = 0.0f;
  bool done = false;
  FloatTween(v, 3.0f, -1.0f).SetDelay(std::nanf("")).OnComplete([&] { done = true; });
  // Both messages are expected before any step, so the times are checked when they are set.
  EXPECT_TRUE(log.Contains("Tween duration -1 is not a usable number of seconds; using 0"));
  EXPECT_TRUE(log.Contains("Tween delay nan is not a usable number of seconds; using 0"));
  // With duration and delay both 0, an update of no time at all is enough to finish.
  Step(0.0f);
  EXPECT_TRUE(done);
  EXPECT_EQ(v, 3.0f);
}

TEST_F(TweenCore, ValueTweensFeedTheirCallback) {
  std::vector<float> seen;
  bool done = false;
  DOVirtual::Float(0.0f, 4200.0f, 1.5f, [&](float x) { seen.push_back(x); }).OnComplete([&] { done = true; });
  Step(0.5f, 3);
  // One value per step, at 0.5, 1.0 and 1.5 s; ASSERT stops the test here because the next lines
  // index into the vector.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_EQ(seen.back(), 4200.0f);
  EXPECT_TRUE(done);

  double d = 0.0;
  // Checks that doubles are not passed through float: near 5e11 neighbouring floats lie 32768
  // apart and 0.5e12 is not one of them.
  DOTween::To([&] { return d; }, [&](double x) { d = x; }, 1e12, 1.0f).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_DOUBLE_EQ(d, 0.5e12);

  bool called = false;
  DOVirtual::DelayedCall(1.0f, [&] { called = true; });
  Step(0.5f, 1, 0.0f);
  EXPECT_FALSE(called);
  // These two steps make a full second by themselves, whatever the step at time scale 0 counted.
  Step(0.5f, 2);
  EXPECT_TRUE(called);
}

TEST_F(TweenCore, RotationTakesTheShortWayPerAxis) {
  TweenManager m;
  Quaternion q = Quaternion::Euler(0, 350, 0);
  auto get = [&] { return q; };
  auto set = [&](Quaternion x) { q = x; };
  // From 350 to 10 the plain difference is -340 degrees, which wraps to +20, so halfway is 360,
  // the same as 0. Going the long way would be at 180.
  m.Rotate(get, set, {0, 10, 0}, 1.0f, RotateMode::Fast).SetEase(Ease::Linear);
  m.Update(0.5f, 0.5f);
  EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, 0, 0)));
  m.Update(0.5f, 0.5f);
  EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, 10, 0)));

  // Beyond 360 turns all the way; the axis-add modes add to the current rotation.
  q = Quaternion::identity();
  // 720 * 0.375 = 270. Taking the short way would not turn at all, since 720 is the same
  // orientation as 0.
  m.Rotate(get, set, {0, 720, 0}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  m.Update(0.375f, 0.375f);
  EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, 270, 0)));
  // Runs this tween past its end before q is set again; still active, it would overwrite the new
  // start rotation on the next update.
  m.Update(1.0f, 1.0f);
  q = Quaternion::Euler(0, 90, 0);
  m.Rotate(get, set, {90, 0, 0}, 1.0f, RotateMode::LocalAxisAdd);
  m.Update(1.0f, 1.0f);
  // The added rotation is multiplied on the right, so it turns about the object's own axes after
  // the 90 degrees around y.
  EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0)));
}

TEST_F(TweenCore, PathMovesAtConstantSpeedThroughItsWaypoints) {
  TweenManager m;
  Vector3 p{0, 0, 0};
  const Vector3 waypoints[] = {{0, 0, 3}, {4, 0, 3}};  // 7 m in all
  // 7 m in 7 s is 1 m/s, so 1.5 s gives 1.5 m along z, 3 s the corner, and 5 s is 2 m into the
  // second leg. Equal time per leg would reach the corner at 3.5 s instead.
  m.Path([&] { return p; }, [&](Vector3 x) { p = x; }, waypoints, 2, 7.0f, PathType::Linear, PathMode::Full3D, 10)
      .SetEase(Ease::Linear);
  m.Update(1.5f, 1.5f);
  EXPECT_EQ(p, (Vector3{0, 0, 1.5f}));
  m.Update(1.5f, 1.5f);
  EXPECT_EQ(p, (Vector3{0, 0, 3}));
  m.Update(2.0f, 2.0f);
  EXPECT_EQ(p, (Vector3{2, 0, 3}));
  m.Update(2.0f, 2.0f);
  EXPECT_EQ(p, (Vector3{4, 0, 3}));

  // Relative waypoints are offsets from the start.
  p = {10, 0, 0};
  m.Path([&] { return p; }, [&](Vector3 x) { p = x; }, waypoints, 2, 1.0f, PathType::Linear, PathMode::Full3D, 10)
      .SetRelative();
  m.Update(1.0f, 1.0f);
  // The last offset {4, 0, 3} is added to the start {10, 0, 0}.
  EXPECT_EQ(p, (Vector3{14, 0, 3}));

  // No waypoints: a warning, and the tween still runs its time and completion.
  LogCapture log;
  bool done = false;
  m.Path([&] { return p; }, [&](Vector3 x) { p = x; }, nullptr, 0, 1.0f, PathType::Linear, PathMode::Full3D, 10)
      .OnComplete([&] { done = true; });
  m.Update(1.0f, 1.0f);
  EXPECT_TRUE(done);
  EXPECT_EQ(p, (Vector3{14, 0, 3}));
  EXPECT_TRUE(log.Contains("Path tween has no waypoints; it stays where it starts"));
}

TEST_F(TweenCore, AxisTweensOfOneElementRunSideBySide) {
  struct Rect {
    Vector2 anchored{-239, 10};
  } frame;
  auto get = [&frame] { return frame.anchored; };
  auto set = [&frame](Vector2 p) { frame.anchored = p; };
  // Both tweens read and write the same Vector2 through the same functions, so each may change
  // just its own axis; writing back a stored whole vector would undo the other's progress.
  ui_tween::AnchorPosAxis(&frame, 0, get, set, 239.0f, 0.3f).SetEase(Ease::InOutFlash);
  ui_tween::AnchorPosAxis(&frame, 1, get, set, 68.0f, 0.6f).SetEase(Ease::Linear);
  Step(0.3f);
  // After 0.3 s the x tween is done at 239, and the y tween is halfway through its 0.6 s at 10 +
  // 29 = 39.
  EXPECT_EQ(frame.anchored, (Vector2{239, 10 + 58 * 0.5f}));
  Step(0.3f);
  EXPECT_EQ(frame.anchored, (Vector2{239, 68}));
}

TEST(TweenPathGeometry, CurvePassesThroughEveryPoint) {
  const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {4, 0, 5}, {4, 4, 9}};
  TweenPath path;
  path.Build(PathType::CatmullRom, points, 4, 10);
  // A curve that bends through the middle points has to be longer than the straight line between
  // its ends.
  EXPECT_GT(path.length(), Vector3::Distance(points[0], points[3]));
  for (const Vector3& wp : points) {
    float nearest = 1e9f;
    // Samples the path at 4001 fractions and keeps the smallest distance to the waypoint, as
    // Evaluate takes a fraction of the path and not a waypoint number.
    for (int i = 0; i <= 4000; ++i) nearest = std::min(nearest, Vector3::Distance(path.Evaluate(i / 4000.0f), wp));
    EXPECT_LT(nearest, 0.01f);
  }
  // Equal steps in fraction cover about equal distances.
  float shortest = 1e9f, longest = 0.0f;
  for (int i = 0; i < 50; ++i) {
    float d = Vector3::Distance(path.Evaluate(i / 50.0f), path.Evaluate((i + 1) / 50.0f));
    shortest = std::min(shortest, d);
    longest = std::max(longest, d);
  }
  // The straight legs measure about 3.7, 4.1 and 5.7, so giving each leg an equal share of the
  // fraction would bring this ratio to roughly 1.5. Staying under 1.1 needs the fraction to follow
  // arc length.
  EXPECT_LT(longest / shortest, 1.1f);
}

TEST_F(TweenCore, WarmPoolCreatesAndStepsTweensWithoutAllocating) {
  // A wave has 100 value tweens and one path tween, 101 in all, below the 128 given here.
  TweenManager m(128);
  float values[100] = {};
  struct Owner {
    int completions = 0;
  } owner;
  const Vector3 waypoints[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
  Vector3 pos;
  auto spawnWave = [&] {
    for (float& v : values) {
      float* p = &v;
      m.To<float>([p] { return *p; }, [p](float x) { *p = x; }, 1.0f, 0.1f)
          .SetEase(Ease::InOutQuad)
          .SetTarget(p)
          .OnComplete([&owner, p] { owner.completions += *p > 0.5f ? 1 : 0; });
    }
    m.Path([&] { return pos; }, [&](Vector3 x) { pos = x; }, waypoints, 3, 0.1f, PathType::CatmullRom,
           PathMode::Full3D, 10);
  };
  // First wave warms the pool, the path buffers and the lists.
  spawnWave();
  // Eight updates make 0.16 s, more than the 0.1 s duration, so the wave has ended and its slots
  // can be reused before the next one.
  for (int f = 0; f < 8; ++f) m.Update(0.02f, 0.02f);
  // Counting starts after the first wave, so what that wave allocated is left out. Anything in the
  // loop below that allocates, in the test as well as in the engine, would fail the check.
  test::AllocationScope scope;
  for (int wave = 0; wave < 5; ++wave) {
    spawnWave();
    for (int f = 0; f < 8; ++f) m.Update(0.02f, 0.02f);
  }
  EXPECT_EQ(scope.count(), 0u);
  // Six waves, the warm-up included, of 100 tweens each; the path tween has no OnComplete.
  EXPECT_EQ(owner.completions, 600);
}

TEST(TweenSmallFunction, LargeCapturesStillWork) {
  struct Big {
    double values[16];
  } big{};
  big.values[15] = 42.0;
  // Sixteen doubles take 128 bytes, too many for the inline storage, so the capture is kept
  // elsewhere. Reading the last element shows that the whole of it was copied.
  SmallFunction<double()> f = [big] { return big.values[15]; };
  EXPECT_FALSE(f.IsInline());
  SmallFunction<double()> moved = std::move(f);
  // Moving has to leave the source empty, so that just one object owns the stored capture.
  EXPECT_FALSE(static_cast<bool>(f));
  EXPECT_EQ(moved(), 42.0);
  int x = 1;
  SmallFunction<int()> small = [&x] { return x + 1; };
  EXPECT_TRUE(small.IsInline());
  EXPECT_EQ(small(), 2);
}

}  // namespace
}  // namespace sky
