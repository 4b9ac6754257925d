// Interactions: patterns of actuation over time that drive an action's phases instead of the default behaviour.
//   Press: performs when the press point is crossed (behavior 0), on release (1), or on both (2).
//   Tap:   starts on press, performs on a release within `duration`, cancels when held longer.
//   Hold:  starts on press, performs once the press has lasted `duration` (and stays performed), cancels on an
//          early release or on release after performing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

struct InputSettings;

enum class InputInteractionKind : uint8_t { None = 0, Press, Tap, Hold };

const char* InputInteractionKindName(InputInteractionKind kind);

struct InputInteractionDef {
  InputInteractionKind kind = InputInteractionKind::None;
  float duration = -1.0f;    // < 0: the system default for the kind
  float pressPoint = -1.0f;  // < 0: the system default press point
  int behavior = 0;          // Press only

  // Parses "Hold(duration=0.4),Tap". False with a reason on bad syntax, unknown names or bad parameters.
  static bool ParseList(std::string_view text, std::vector<InputInteractionDef>& out, std::string& error);
};

// One interaction's run-time state on one binding. The phase mirrors the action phases it produces.
class InputInteractionState {
 public:
  enum class Step : uint8_t { Started, Performed, PerformedAndWait, Canceled };
  // At most three steps come out of one evaluation (for example performed-then-back-to-waiting).
  struct Steps {
    Step step[3];
    int count = 0;
    void Add(Step s) { step[count++] = s; }
  };
  enum class Phase : uint8_t { Waiting, Started, Performed };

  explicit InputInteractionState(const InputInteractionDef& def) : def_(def) {}

  const InputInteractionDef& def() const { return def_; }
  Phase phase() const { return phase_; }
  double startTime() const { return startTime_; }
  // The time a timed step is due, or < 0 when none is pending.
  double deadline() const { return deadline_; }

  Steps Process(float actuation, double time, const InputSettings& settings);
  Steps Timeout(double time, const InputSettings& settings);
  void Reset();

 private:
  float PressPoint(const InputSettings& settings) const;
  float ReleasePoint(const InputSettings& settings) const;
  float Duration(const InputSettings& settings) const;

  InputInteractionDef def_;
  Phase phase_ = Phase::Waiting;
  double startTime_ = 0.0;
  double deadline_ = -1.0;
};

}  // namespace sky
