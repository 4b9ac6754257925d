// Routines: every kind of wait, time scale 0, nesting, stopping, and the owner's life ending them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Each routine leaves a mark on either side of its wait, so the tests can tell how far it has
// come. By the time StartCoroutine returns, the body has run up to its first wait.
class Waiter : public Behaviour {
 public:
  std::vector<std::string> marks;
  bool flag = false;
  int ticks = 0;

  Routine GameWait(float s) {
    marks.push_back("begin");
    co_await WaitForSeconds(s);
    marks.push_back("game");
  }
  Routine RealWait(float s) {
    co_await WaitForSecondsRealtime(s);
    marks.push_back("real");
  }
  // Has no end of its own and has to be stopped. ticks counts the start plus each resume.
  Routine Frames() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
  // The lambda reads flag through this at each test, so a change made after the start is seen. It
  // also means that the routine must not outlive its Waiter.
  Routine UntilFlag() {
    co_await WaitUntil([this] { return flag; });
    marks.push_back("until");
  }
  Routine WhileFlag() {
    co_await WaitWhile([this] { return flag; });
    marks.push_back("while");
  }
  Routine Inner() {
    marks.push_back("inner-begin");
    co_await WaitForSeconds(0.1f);
    marks.push_back("inner-end");
  }
  Routine Outer() {
    marks.push_back("outer-begin");
    co_await Inner();
    marks.push_back("outer-end");
  }
  // Ends without a single wait, the case in which a parent has nothing to be resumed by later.
  Routine InstantInner() {
    marks.push_back("instant");
    co_return;
  }
  Routine OuterOfInstant() {
    co_await InstantInner();
    marks.push_back("after-instant");
  }
  Routine EndOfFrame() {
    co_await WaitForEndOfFrame();
    marks.push_back("eof@" + std::to_string(Time::frameCount()));
  }
  Routine Fixed() {
    co_await WaitForFixedUpdate();
    marks.push_back("fixed@" + std::to_string(Time::fixedStepCount()));
  }
  Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("routine broke");
  }
  // The name must match the one given to StartCoroutine. A body that is running cannot be cut off
  // in the middle, so the stop takes effect when it next waits, and "self-2" is not reached.
  Routine StopsItself() {
    marks.push_back("self-1");
    StopCoroutine("self");
    co_await NextFrame();
    marks.push_back("self-2");
  }
};

class RoutineTest : public test::EngineTest {
 protected:
  Waiter* w = nullptr;
  void SetUp() override { w = GameObject::Create("w")->AddComponent<Waiter>(); }
};

TEST_F(RoutineTest, GameSecondsHoldWhileTimeScaleIsZeroButRealSecondsRun) {
  w->StartCoroutine(w->GameWait(0.5f));
  w->StartCoroutine(w->RealWait(0.5f));
  EXPECT_EQ(w->marks, std::vector<std::string>{"begin"});
  Time::set_timeScale(0);
  // 60 frames of 0.02 s are 1.2 s of real time, well past the 0.5 s wait, while game time gains
  // nothing.
  Step(60, 0.02);
  EXPECT_EQ(w->marks, (std::vector<std::string>{"begin", "real"}));
  Time::set_timeScale(1);
  Step(24, 0.02);
  EXPECT_EQ(w->marks.size(), 2u);  // 0.48 s of game time so far
  // One more frame would land on 0.50 s, where float rounding could decide either way. Two frames
  // give 0.52 s, clearly past the wait.
  Step(2, 0.02);
  EXPECT_EQ(w->marks.back(), "game");
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameStartingNextFrame) {
  w->StartCoroutine(w->Frames());
  EXPECT_EQ(w->ticks, 1);
  // The start gave 1 tick, and three frames add one each, which makes 4.
  Step(3);
  EXPECT_EQ(w->ticks, 4);
}

TEST_F(RoutineTest, ConditionsAreTestedEachFrame) {
  w->flag = false;
  w->StartCoroutine(w->UntilFlag());
  Step(3);
  EXPECT_TRUE(w->marks.empty());
  // One flag drives both routines: raising it frees UntilFlag and holds WhileFlag, which is
  // started now so that it really has to wait.
  w->flag = true;
  w->StartCoroutine(w->WhileFlag());
  Step(1);
  EXPECT_EQ(w->marks, std::vector<std::string>{"until"});
  w->flag = false;
  Step(1);
  EXPECT_EQ(w->marks, (std::vector<std::string>{"until", "while"}));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
  w->StartCoroutine(w->Outer());
  EXPECT_EQ(w->marks, (std::vector<std::string>{"outer-begin", "inner-begin"}));
  // Ten frames give 0.2 s, past the inner wait of 0.1 s. The parent has no wait of its own and
  // goes on once the inner routine has ended.
  Step(10, 0.02);
  EXPECT_EQ(w->marks, (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
  w->marks.clear();
  w->StartCoroutine(w->OuterOfInstant());
  // Both marks are there without a Step, so a nested routine that ends at once lets its parent go
  // on within the same StartCoroutine call.
  EXPECT_EQ(w->marks, (std::vector<std::string>{"instant", "after-instant"}));
  EXPECT_EQ(engine->routines().liveCount(), 0u);
}

TEST_F(RoutineTest, EndOfFrameAndFixedStepWaits) {
  w->StartCoroutine(w->EndOfFrame());
  w->StartCoroutine(w->Fixed());
  Step(1, 0.02);
  // The fixed wait resumes first although it was started second. It reads a step count of 0, as
  // the first step has not been counted yet, while the end of the frame already reads frame 1.
  EXPECT_EQ(w->marks, (std::vector<std::string>{"fixed@0", "eof@1"}));
  w->marks.clear();
  Time::set_timeScale(0);
  w->StartCoroutine(w->Fixed());
  Step(5, 0.02);
  EXPECT_TRUE(w->marks.empty()) << "no fixed steps run at time scale 0";
}

TEST_F(RoutineTest, StoppedByNameHandleDisableAndDestroy) {
  w->StartCoroutine("a", w->Frames());
  // A name may be used twice, and StopCoroutine then ends both. The count of 0 after h is stopped
  // shows that no second "a" was left running.
  w->StartCoroutine("a", w->Frames());
  RoutineHandle h = w->StartCoroutine(w->GameWait(10));
  EXPECT_TRUE(w->IsCoroutineRunning("a"));
  w->StopCoroutine("a");
  EXPECT_FALSE(w->IsCoroutineRunning("a"));
  EXPECT_TRUE(engine->routines().IsRunning(h));
  w->StopCoroutine(h);
  EXPECT_EQ(engine->routines().liveCount(), 0u);

  w->StartCoroutine(w->Frames());
  w->set_enabled(false);
  EXPECT_EQ(engine->routines().liveCount(), 0u);
  w->set_enabled(true);
  // Outer is suspended inside Inner here, so ending it has to clear the nested routine too.
  w->StartCoroutine(w->Outer());
  w->gameObject()->SetActive(false);
  EXPECT_EQ(engine->routines().liveCount(), 0u);
  w->gameObject()->SetActive(true);
  w->StartCoroutine(w->Frames());
  Destroy(w->gameObject());
  // Destroy waits for the end of the frame, so the routines are counted after a step.
  Step(1);
  EXPECT_EQ(engine->routines().liveCount(), 0u);
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
  w->gameObject()->SetActive(false);
  // The refusal is an invalid handle and a log line, not an exception, so callers can test the
  // handle.
  EXPECT_FALSE(w->StartCoroutine(w->Frames()).IsValid());
  EXPECT_TRUE(log.Contains("Coroutine couldn't be started"));
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
  w->StartCoroutine("self", w->StopsItself());
  Step(2);
  EXPECT_EQ(w->marks, std::vector<std::string>{"self-1"});
  EXPECT_EQ(engine->routines().liveCount(), 0u);
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithALogLine) {
  w->StartCoroutine("broken", w->Throws());
  Step(2);
  // The line names the routine, the component's type and the object. The routine is dropped, and
  // the exception does not reach Step.
  EXPECT_TRUE(log.Contains("Exception in routine 'broken' of Waiter on 'w': routine broke"));
  EXPECT_EQ(engine->routines().liveCount(), 0u);
}

}  // namespace
}  // namespace sky
