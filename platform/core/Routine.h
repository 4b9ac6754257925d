// Timed routines: C++20 coroutines owned by a behaviour. A routine runs until its first wait when started,
// then resumes when its wait is over:
//   Routine Blink() { for (;;) { co_await WaitForSeconds(0.5f); Toggle(); } }
//   StartCoroutine("Blink", Blink());
// Waits: game seconds (held while the time scale is 0), real seconds, the next frame, the end of the frame,
// the next fixed step, until / while a condition holds, or another routine. Coroutine frames come from a
// pool so starting routines in steady play does not reach the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Coro.h"

namespace sky {

class Behaviour;
class RoutineRunner;

struct RoutineHandle {
  int32_t index = -1;
  uint32_t gen = 0;
  bool IsValid() const { return index >= 0; }
  friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.index == b.index && a.gen == b.gen; }
};

namespace detail {
void* RoutineFrameAlloc(size_t size);
void RoutineFrameFree(void* p, size_t size);
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    int32_t stateIndex = -1;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    static void* operator new(size_t size) { return detail::RoutineFrameAlloc(size); }
    static void operator delete(void* p, size_t size) { detail::RoutineFrameFree(p, size); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  // Hands the coroutine to the runner, which owns it from then on.
  Handle Release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it as a nested routine of the same owner and continues when it has finished.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() && { return Awaiter{Release()}; }

 private:
  Handle h_;
};

enum class RoutineWait : int32_t {
  None = 0,
  NextFrame,
  GameSeconds,
  RealSeconds,
  EndOfFrame,
  FixedStep,
  Condition,
  Child,
};

namespace detail {
// Registers the current wait of the routine whose promise is given.
void SetRoutineWait(Routine::promise_type& p, RoutineWait kind, double amount);
void SetRoutineCondition(Routine::promise_type& p, bool (*test)(void*), void* ctx, bool wanted);

struct SimpleWait {
  RoutineWait kind;
  double amount;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { SetRoutineWait(h.promise(), kind, amount); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Seconds of game time (scaled; held while the time scale is 0).
inline detail::SimpleWait WaitForSeconds(float seconds) { return {RoutineWait::GameSeconds, seconds}; }
inline detail::SimpleWait WaitForSecondsRealtime(float seconds) { return {RoutineWait::RealSeconds, seconds}; }
inline detail::SimpleWait NextFrame() { return {RoutineWait::NextFrame, 0}; }
inline detail::SimpleWait WaitForEndOfFrame() { return {RoutineWait::EndOfFrame, 0}; }
inline detail::SimpleWait WaitForFixedUpdate() { return {RoutineWait::FixedStep, 0}; }

template <class F>
struct ConditionWait {
  F test;
  bool wanted;
  bool await_ready() { return static_cast<bool>(test()) == wanted; }
  void await_suspend(Routine::Handle h) {
    detail::SetRoutineCondition(
        h.promise(), [](void* ctx) { return static_cast<bool>((*static_cast<F*>(ctx))()); }, &test, wanted);
  }
  void await_resume() const noexcept {}
};

// Resumes in the first frame (after Update) in which the condition holds. The condition lives in the
// coroutine frame, so testing it allocates nothing.
// The condition may capture only pointers, references and plain values: g++ 12 destroys the temporaries of a
// co_await expression twice, which would release a captured shared_ptr or string one time too many. Keep an
// owning variable in the routine and capture its address or raw pointer instead.
template <class F>
ConditionWait<F> WaitUntil(F test) {
  static_assert(std::is_trivially_destructible_v<F>,
                "WaitUntil: capture pointers or plain values only (co_await temporaries are destroyed twice)");
  return {std::move(test), true};
}
template <class F>
ConditionWait<F> WaitWhile(F test) {
  static_assert(std::is_trivially_destructible_v<F>,
                "WaitWhile: capture pointers or plain values only (co_await temporaries are destroyed twice)");
  return {std::move(test), false};
}

// The engine's routine scheduler. One per engine; behaviours reach it through StartCoroutine.
class RoutineRunner {
 public:
  RoutineRunner();
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  RoutineHandle Start(Behaviour* owner, std::string_view name, Routine routine);
  void Stop(RoutineHandle handle);
  void StopByName(const Behaviour* owner, std::string_view name);
  void StopAll(const Behaviour* owner);
  bool IsRunning(RoutineHandle handle) const;
  bool IsRunningByName(const Behaviour* owner, std::string_view name) const;
  size_t liveCount() const { return live_; }
  void Clear();

  // Frame passes, called by the engine.
  void RunFramePass();
  void RunFixedPass();
  void RunEndOfFramePass();

 private:
  friend struct Routine::Awaiter;
  friend void detail::SetRoutineWait(Routine::promise_type&, RoutineWait, double);
  friend void detail::SetRoutineCondition(Routine::promise_type&, bool (*)(void*), void*, bool);

  struct State {
    Routine::Handle handle;
    Behaviour* owner = nullptr;
    std::string name;
    RoutineWait wait = RoutineWait::None;
    double until = 0;
    int64_t minFrame = 0;
    int64_t minFixed = 0;
    bool (*test)(void*) = nullptr;
    void* testCtx = nullptr;
    bool wanted = true;
    int32_t parent = -1;
    int32_t child = -1;
    uint32_t gen = 1;
    bool live = false;
    bool running = false;
    bool stopRequested = false;
    bool startingChild = false;
  };

  int32_t Allocate();
  void Resume(int32_t index);
  void Finish(int32_t index, bool completed);
  void StopIndex(int32_t index);
  void FreeState(int32_t index);
  void SetWait(int32_t index, RoutineWait kind, double amount);
  bool StartChild(int32_t parent, Routine::Handle child);
  void LogError(int32_t index, std::exception_ptr error);

  std::vector<State> states_;
  std::vector<int32_t> free_;
  size_t live_ = 0;
  int pass_ = 0;  // which pass is running: 0 none, 1 frame, 2 fixed, 3 end of frame
};

}  // namespace sky
