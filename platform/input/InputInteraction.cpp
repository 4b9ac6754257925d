/*
 * Parses interaction lists and runs each interaction as a small state machine. Process takes an
 * actuation sample and Timeout takes the passing of time; both return the steps to carry out
 * instead of acting on them. They share the phase and a deadline, where a negative deadline means
 * no timed step is pending. A caller has to use both, since a steady hold performs through Timeout
 * when no new sample arrives.
 */
#include "platform/input/InputInteraction.h"

#include <fmt/format.h>

#include "platform/input/InputNamedParameters.h"
#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"

namespace sky {

namespace {
// Durations below the frame clock's resolution mean "at once". Definitions use the smallest positive float for a
// hold that should perform on the press itself and then stay performed.
constexpr double kInstantDuration = 1e-6;
}  // namespace

const char* InputInteractionKindName(InputInteractionKind kind) {
  switch (kind) {
    case InputInteractionKind::None: return "";
    case InputInteractionKind::Press: return "Press";
    case InputInteractionKind::Tap: return "Tap";
    case InputInteractionKind::Hold: return "Hold";
  }
  return "?";
}

bool InputInteractionDef::ParseList(std::string_view text, std::vector<InputInteractionDef>& out,
                                     std::string& error) {
  // Old contents go first, and a failure part-way leaves the entries parsed so far in `out`.
  out.clear();
  std::vector<InputNamedParameters> list;
  if (!InputNamedParameters::ParseList(text, list, error)) return false;
  for (const InputNamedParameters& item : list) {
    InputInteractionDef def;
    if (inputstr::EqualsIgnoreCase(item.name, "Press")) {
      def.kind = InputInteractionKind::Press;
      if (!item.GetInt("behavior", def.behavior, error)) return false;
      if (def.behavior < 0 || def.behavior > 2) {
        error = fmt::format("Press: behavior must be 0, 1 or 2 (got {})", def.behavior);
        return false;
      }
    } else if (inputstr::EqualsIgnoreCase(item.name, "Tap")) {
      def.kind = InputInteractionKind::Tap;
    } else if (inputstr::EqualsIgnoreCase(item.name, "Hold")) {
      def.kind = InputInteractionKind::Hold;
    } else {
      error = fmt::format("unknown interaction '{}' (known: Press, Tap, Hold)", item.name);
      return false;
    }
    if (def.kind != InputInteractionKind::Press && !item.GetFloat("duration", def.duration, error)) return false;
    if (!item.GetFloat("pressPoint", def.pressPoint, error)) return false;
    // The default of -1 stands for the system setting, so the sign matters only if the text gave a
    // duration: plain "Hold" passes, "Hold(duration=-1)" is refused.
    if (item.Find("duration") != nullptr && def.duration < 0.0f) {
      error = fmt::format("{}: duration must not be negative", item.name);
      return false;
    }
    out.push_back(def);
  }
  return true;
}

float InputInteractionState::PressPoint(const InputSettings& settings) const {
  // An explicit 0 also selects the default; as a threshold it would count a control at rest as
  // pressed.
  return def_.pressPoint > 0.0f ? def_.pressPoint : settings.defaultButtonPressPoint;
}

// Scaling the press point gives hysteresis. With a press point of 0.5 and a threshold of 0.75,
// release comes below 0.375, so a trigger wavering around 0.45 stays pressed.
float InputInteractionState::ReleasePoint(const InputSettings& settings) const {
  return PressPoint(settings) * settings.buttonReleaseThreshold;
}

float InputInteractionState::Duration(const InputSettings& settings) const {
  // Zero counts as a real duration here, unlike in PressPoint.
  if (def_.duration >= 0.0f) return def_.duration;
  return def_.kind == InputInteractionKind::Tap ? settings.defaultTapTime : settings.defaultHoldTime;
}

// Drops the interaction silently, without a Canceled step. The start time can stay, because a new
// press overwrites it before it is read.
void InputInteractionState::Reset() {
  phase_ = Phase::Waiting;
  deadline_ = -1.0;
}

InputInteractionState::Steps InputInteractionState::Process(float actuation, double time,
                                                            const InputSettings& settings) {
  Steps steps;
  bool pressed = actuation >= PressPoint(settings);
  bool released = actuation < ReleasePoint(settings);
  switch (def_.kind) {
    case InputInteractionKind::None: break;
    case InputInteractionKind::Press:
      if (phase_ == Phase::Waiting && pressed) {
        startTime_ = time;
        // Behavior 1 only starts here and performs on release; 0 and 2 perform at once.
        if (def_.behavior == 1) {
          phase_ = Phase::Started;
          steps.Add(Step::Started);
        } else {
          phase_ = Phase::Performed;
          steps.Add(Step::Performed);
        }
      } else if (phase_ != Phase::Waiting && released) {
        phase_ = Phase::Waiting;
        // Behavior 0 performed on the press, so its release merely ends it. Behaviors 1 and 2
        // perform now and go back to waiting.
        steps.Add(def_.behavior == 0 ? Step::Canceled : Step::PerformedAndWait);
      }
      break;
    case InputInteractionKind::Tap:
      if (phase_ == Phase::Waiting && pressed) {
        phase_ = Phase::Started;
        startTime_ = time;
        deadline_ = time + Duration(settings);
        steps.Add(Step::Started);
      } else if (phase_ == Phase::Started && released) {
        phase_ = Phase::Waiting;
        deadline_ = -1.0;
        // The time is checked again because a late release may be processed before Timeout runs.
        // For a press at 2.0 with a duration of 0.2, a release at 2.15 performs and one at 2.3
        // cancels.
        steps.Add(time - startTime_ <= Duration(settings) ? Step::PerformedAndWait : Step::Canceled);
      }
      break;
    case InputInteractionKind::Hold:
      if (phase_ == Phase::Waiting && pressed) {
        phase_ = Phase::Started;
        startTime_ = time;
        steps.Add(Step::Started);
        double duration = Duration(settings);
        // Both steps come out of this one call, and no deadline is set, so Timeout has nothing
        // left to do.
        if (duration < kInstantDuration) {
          phase_ = Phase::Performed;
          steps.Add(Step::Performed);
        } else {
          deadline_ = time + duration;
        }
      } else if (phase_ == Phase::Started && !pressed) {
        // Before performing, a hold is cancelled as soon as actuation drops below the press point;
        // once performed, it lasts until the lower release point.
        phase_ = Phase::Waiting;
        deadline_ = -1.0;
        steps.Add(Step::Canceled);
      } else if (phase_ == Phase::Performed && released) {
        phase_ = Phase::Waiting;
        steps.Add(Step::Canceled);
      }
      break;
  }
  return steps;
}

InputInteractionState::Steps InputInteractionState::Timeout(double time, const InputSettings& settings) {
  Steps steps;
  if (deadline_ < 0.0 || time < deadline_) return steps;
  // Cleared before the phase is looked at, so one deadline produces at most one step.
  deadline_ = -1.0;
  if (def_.kind == InputInteractionKind::Hold && phase_ == Phase::Started) {
    phase_ = Phase::Performed;
    steps.Add(Step::Performed);
  } else if (def_.kind == InputInteractionKind::Tap && phase_ == Phase::Started) {
    // The tap was held too long. Back in Waiting, the later release yields no step, but a sample
    // still at or above the press point would start a new tap.
    phase_ = Phase::Waiting;
    steps.Add(Step::Canceled);
  }
  return steps;
}

}  // namespace sky
