/*
 * Runs coroutines as entries in a table of states, with frames taken from size-bucketed free
 * lists. Start and StartChild take a state and resume it; the coroutine then runs until an await
 * records, through SetWait, what it waits for. One of three passes (frame, fixed step, end of
 * frame) resumes it once that is met, and Finish frees the state and wakes a waiting parent. A
 * resume may grow the table, so code holds on to indices and fetches references again.
 */
#include "platform/core/Routine.h"

#include <fmt/format.h>

#include <array>
#include <new>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sky {

// ---- coroutine frame pool --------------------------------------------------------------------------
// Frames are bucketed by size in 64-byte steps up to 4 KiB and recycled through free lists; routines are
// started on every pool fetch of an obstacle, so this keeps steady play off the heap.
namespace detail {
namespace {
constexpr size_t kStep = 64;
constexpr size_t kBuckets = 64;
struct FreeNode {
  FreeNode* next;
};
std::array<FreeNode*, kBuckets>& Buckets() {
  static std::array<FreeNode*, kBuckets> b{};
  return b;
}
}  // namespace

void* RoutineFrameAlloc(size_t size) {
  // Rounds up to whole steps: 100 bytes gives bucket 2, a 128-byte block, and 4096 bytes gives
  // bucket 64, the last one pooled. Larger sizes go straight to the heap.
  size_t bucket = (size + kStep - 1) / kStep;
  if (bucket == 0 || bucket > kBuckets) return ::operator new(size);
  FreeNode*& head = Buckets()[bucket - 1];
  if (head) {
    FreeNode* n = head;
    head = n->next;
    return n;
  }
  return ::operator new(bucket * kStep);
}

void RoutineFrameFree(void* p, size_t size) {
  // The rounding must match RoutineFrameAlloc and size must be the size asked for there, or the
  // block would join a list of another size.
  size_t bucket = (size + kStep - 1) / kStep;
  if (bucket == 0 || bucket > kBuckets) {
    ::operator delete(p);
    return;
  }
  // A free block holds the list link in its own first bytes, so the lists need no memory of their
  // own.
  auto* n = static_cast<FreeNode*>(p);
  n->next = Buckets()[bucket - 1];
  Buckets()[bucket - 1] = n;
}

RoutineRunner& Runner() { return Engine::Current().routines(); }

void SetRoutineWait(Routine::promise_type& p, RoutineWait kind, double amount) {
  Runner().SetWait(p.stateIndex, kind, amount);
}

void SetRoutineCondition(Routine::promise_type& p, bool (*test)(void*), void* ctx, bool wanted) {
  RoutineRunner& r = Runner();
  // SetWait clears the previous test, so the new one must be stored after it. The frame pass calls
  // test with ctx until it gives wanted, so ctx has to stay valid for the whole wait.
  r.SetWait(p.stateIndex, RoutineWait::Condition, 0);
  auto& s = r.states_[p.stateIndex];
  s.test = test;
  s.testCtx = ctx;
  s.wanted = wanted;
}
}  // namespace detail

// True leaves the parent suspended; false lets it continue at once, because the child has already
// ended.
bool Routine::Awaiter::await_suspend(Handle parent) {
  return detail::Runner().StartChild(parent.promise().stateIndex, child);
}

// ---- runner ----------------------------------------------------------------------------------------

RoutineRunner::RoutineRunner() = default;
RoutineRunner::~RoutineRunner() { Clear(); }

void RoutineRunner::Clear() {
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].live && states_[i].handle) states_[i].handle.destroy();
    states_[i].live = false;
    states_[i].handle = {};
  }
  states_.clear();
  free_.clear();
  live_ = 0;
}

int32_t RoutineRunner::Allocate() {
  int32_t idx;
  if (!free_.empty()) {
    idx = free_.back();
    free_.pop_back();
  } else {
    idx = static_cast<int32_t>(states_.size());
    states_.emplace_back();
  }
  State& s = states_[idx];
  uint32_t gen = s.gen;
  // Everything is wiped except the generation, which must survive reuse so that handles from
  // earlier uses stay stale.
  s = State{};
  s.gen = gen;
  s.live = true;
  ++live_;
  return idx;
}

void RoutineRunner::FreeState(int32_t index) {
  State& s = states_[index];
  s.live = false;
  s.handle = {};
  s.owner = nullptr;
  s.name.clear();
  ++s.gen;
  --live_;
  free_.push_back(index);
}

RoutineHandle RoutineRunner::Start(Behaviour* owner, std::string_view name, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  int32_t idx = Allocate();
  states_[idx].handle = h;
  states_[idx].owner = owner;
  states_[idx].name.assign(name.data(), name.size());
  h.promise().stateIndex = idx;
  // Built before Resume, because the routine may finish during this first run; its state then has
  // a new generation and the returned handle reads as not running.
  RoutineHandle handle{idx, states_[idx].gen};
  Resume(idx);
  return handle;
}

bool RoutineRunner::StartChild(int32_t parent, Routine::Handle child) {
  int32_t idx = Allocate();
  states_[idx].handle = child;
  states_[idx].owner = states_[parent].owner;
  states_[idx].parent = parent;
  child.promise().stateIndex = idx;
  states_[parent].wait = RoutineWait::Child;
  states_[parent].child = idx;
  // While this is set, Finish only clears the parent's wait. Resuming the parent there would be
  // wrong, as it is still in the middle of its own await.
  states_[parent].startingChild = true;
  Resume(idx);
  // Fetched only now, since running the child may have moved the states.
  State& p = states_[parent];
  p.startingChild = false;
  // The child finished without waiting: the parent carries on at once, unless it has been stopped meanwhile.
  return p.stopRequested || (p.wait == RoutineWait::Child && p.child >= 0);
}

void RoutineRunner::SetWait(int32_t index, RoutineWait kind, double amount) {
  State& s = states_[index];
  const TimeState& t = Engine::Current().time();
  s.wait = kind;
  s.test = nullptr;
  switch (kind) {
    case RoutineWait::GameSeconds:
      s.until = t.time + amount;
      // Makes even a zero wait last until the next frame: set in frame 10, it ends in frame 11 at
      // the earliest.
      s.minFrame = t.frameCount + 1;
      break;
    case RoutineWait::RealSeconds:
      s.until = t.unscaledTime + amount;
      s.minFrame = t.frameCount + 1;
      break;
    case RoutineWait::EndOfFrame:
      // Pass 3 is the end-of-frame pass. A wait set during it is for the next frame; one set
      // earlier is met at the end of this frame.
      s.minFrame = pass_ == 3 ? t.frameCount + 1 : t.frameCount;
      break;
    case RoutineWait::FixedStep:
      // Pass 2 is the fixed pass. Without the extra step, a routine started during it in a later
      // state could be resumed again by the same loop.
      if (pass_ == 2) s.minFixed = t.fixedStepCount + 1;
      else s.minFixed = t.fixedStepCount;
      break;
    default:
      s.minFrame = t.frameCount + 1;
      break;
  }
}

void RoutineRunner::LogError(int32_t index, std::exception_ptr error) {
  State& s = states_[index];
  std::string what = "unknown exception";
  try {
    // Rethrowing gives access to the message; anything not derived from std::exception keeps the
    // default text.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Behaviour* owner = s.owner;
  bool ownerAlive = IsAlive(owner);
  Log::Error(fmt::format("Exception in routine '{}' of {} on '{}': {}", s.name.empty() ? "(unnamed)" : s.name,
                         ownerAlive ? owner->TypeName() : std::string("?"),
                         ownerAlive ? owner->GetName() : std::string("?"), what));
}

void RoutineRunner::Resume(int32_t index) {
  {
    State& s = states_[index];
    s.wait = RoutineWait::None;
    s.running = true;
    s.handle.resume();
  }
  State& s = states_[index];  // resuming may have grown the table
  s.running = false;
  // Tested before done(), because a routine that ended by an exception is done too and must not
  // count as completed.
  if (s.handle.promise().error) {
    LogError(index, s.handle.promise().error);
    Finish(index, false);
    return;
  }
  if (s.handle.done()) {
    Finish(index, true);
    return;
  }
  // Carries out a stop that was asked for while the routine was executing, now that it has
  // suspended.
  if (s.stopRequested) Finish(index, false);
}

void RoutineRunner::Finish(int32_t index, bool completed) {
  State& s = states_[index];
  int32_t parent = s.parent;
  int32_t child = s.child;
  if (child >= 0 && states_[child].live && states_[child].parent == index) {
    // Cutting the link first keeps the child's own Finish from coming back to this state.
    states_[child].parent = -1;
    StopIndex(child);
  }
  // Copied out because FreeState clears the state's handle, and the frame still has to be
  // destroyed.
  Routine::Handle h = states_[index].handle;
  FreeState(index);
  if (h) h.destroy();
  if (parent < 0) return;
  State& p = states_[parent];
  // The parent may have ended or be waiting on another child, and then this ending does not
  // concern it.
  if (!p.live || p.child != index) return;
  p.child = -1;
  if (p.startingChild) {
    p.wait = RoutineWait::None;  // StartChild sees this and lets the parent continue
    return;
  }
  if (p.stopRequested) {
    // A parent that is still executing is finished by its own Resume instead.
    if (!p.running) Finish(parent, false);
    return;
  }
  // After a normal end the parent resumes inside this call, so a chain of nested routines can
  // unwind within one frame.
  if (completed) {
    Resume(parent);
  } else {
    // A nested routine that was stopped lets its parent carry on from the next frame.
    p.wait = RoutineWait::NextFrame;
    p.minFrame = Engine::Current().time().frameCount + 1;
  }
}

void RoutineRunner::StopIndex(int32_t index) {
  // A routine (or one it is waiting on) that is executing right now cannot be destroyed under its own feet:
  // it is marked, and finishes as soon as it suspends.
  bool busy = false;
  // Marks the whole chain of nested routines. If none is busy, Finish works from the inside out:
  // with A waiting on B and B on C, it destroys C, then B, then A. Otherwise the stop travels up
  // from the busy one once it suspends.
  for (int32_t c = index; c >= 0 && states_[c].live; c = states_[c].child) {
    states_[c].stopRequested = true;
    if (states_[c].running || states_[c].startingChild) busy = true;
  }
  if (!busy) Finish(index, false);
}

void RoutineRunner::Stop(RoutineHandle handle) {
  if (!handle.IsValid() || handle.index >= static_cast<int32_t>(states_.size())) return;
  State& s = states_[handle.index];
  // A handle whose state now serves another routine has an older generation and stops nothing.
  if (!s.live || s.gen != handle.gen) return;
  StopIndex(handle.index);
}

void RoutineRunner::StopByName(const Behaviour* owner, std::string_view name) {
  for (size_t i = 0; i < states_.size(); ++i) {
    State& s = states_[i];
    // Nested routines share the owner but are skipped, as stopping the outermost one takes them
    // along.
    if (s.live && s.owner == owner && s.parent < 0 && !s.stopRequested && s.name == name)
      StopIndex(static_cast<int32_t>(i));
  }
}

void RoutineRunner::StopAll(const Behaviour* owner) {
  for (size_t i = 0; i < states_.size(); ++i) {
    State& s = states_[i];
    if (s.live && s.owner == owner && s.parent < 0 && !s.stopRequested) StopIndex(static_cast<int32_t>(i));
  }
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  if (!handle.IsValid() || handle.index >= static_cast<int32_t>(states_.size())) return false;
  const State& s = states_[handle.index];
  // A routine marked to stop already counts as not running, even if its frame has yet to be
  // destroyed.
  return s.live && s.gen == handle.gen && !s.stopRequested;
}

bool RoutineRunner::IsRunningByName(const Behaviour* owner, std::string_view name) const {
  for (const State& s : states_)
    if (s.live && s.owner == owner && s.parent < 0 && !s.stopRequested && s.name == name) return true;
  return false;
}

void RoutineRunner::RunFramePass() {
  pass_ = 1;
  const TimeState& t = Engine::Current().time();
  // Taken before the loop, so states appended during the pass are left for a later one; minFrame
  // holds back waits set in reused states.
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    State& s = states_[i];
    if (!s.live || s.running || s.stopRequested || t.frameCount < s.minFrame) continue;
    bool ready = false;
    switch (s.wait) {
      case RoutineWait::NextFrame: ready = true; break;
      // The small tolerance absorbs rounding, so a wait that is due now is not put off by a frame.
      case RoutineWait::GameSeconds: ready = t.time + 1e-9 >= s.until; break;
      case RoutineWait::RealSeconds: ready = t.unscaledTime + 1e-9 >= s.until; break;
      case RoutineWait::Condition: ready = s.test && s.test(s.testCtx) == s.wanted; break;
      default: break;
    }
    if (ready) Resume(static_cast<int32_t>(i));
  }
  pass_ = 0;
}

void RoutineRunner::RunFixedPass() {
  pass_ = 2;
  const TimeState& t = Engine::Current().time();
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    State& s = states_[i];
    if (s.live && !s.running && !s.stopRequested && s.wait == RoutineWait::FixedStep && t.fixedStepCount >= s.minFixed)
      Resume(static_cast<int32_t>(i));
  }
  pass_ = 0;
}

void RoutineRunner::RunEndOfFramePass() {
  pass_ = 3;
  const TimeState& t = Engine::Current().time();
  const size_t n = states_.size();
  for (size_t i = 0; i < n; ++i) {
    State& s = states_[i];
    if (s.live && !s.running && !s.stopRequested && s.wait == RoutineWait::EndOfFrame && t.frameCount >= s.minFrame)
      Resume(static_cast<int32_t>(i));
  }
  // Back to 0, so that waits set between passes are met by the next pass of their kind.
  pass_ = 0;
}

}  // namespace sky
