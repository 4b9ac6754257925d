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

bool InputInteractionSpec::ParseList(std::string_view text, std::vector<InputInteractionSpec>& out,
                                     std::string& error) {
  out.clear();
  std::vector<InputNamedParameters> list;
  if (!InputNamedParameters::ParseList(text, list, error)) return false;
  for (const InputNamedParameters& item : list) {
    InputInteractionSpec spec;
    if (inputstr::EqualsIgnoreCase(item.name, "Press")) {
      spec.kind = InputInteractionKind::Press;
      if (!item.GetInt("behavior", spec.behavior, error)) return false;
      if (spec.behavior < 0 || spec.behavior > 2) {
        error = fmt::format("Press: behavior must be 0, 1 or 2 (got {})", spec.behavior);
        return false;
      }
    } else if (inputstr::EqualsIgnoreCase(item.name, "Tap")) {
      spec.kind = InputInteractionKind::Tap;
    } else if (inputstr::EqualsIgnoreCase(item.name, "Hold")) {
      spec.kind = InputInteractionKind::Hold;
    } else {
      error = fmt::format("unknown interaction '{}' (known: Press, Tap, Hold)", item.name);
      return false;
    }
    if (spec.kind != InputInteractionKind::Press && !item.GetFloat("duration", spec.duration, error)) return false;
    if (!item.GetFloat("pressPoint", spec.pressPoint, error)) return false;
    if (item.Find("duration") != nullptr && spec.duration < 0.0f) {
      error = fmt::format("{}: duration must not be negative", item.name);
      return false;
    }
    out.push_back(spec);
  }
  return true;
}

float InputInteractionState::PressPoint(const InputSettings& settings) const {
  return spec_.pressPoint > 0.0f ? spec_.pressPoint : settings.defaultButtonPressPoint;
}

float InputInteractionState::ReleasePoint(const InputSettings& settings) const {
  return PressPoint(settings) * settings.buttonReleaseThreshold;
}

float InputInteractionState::Duration(const InputSettings& settings) const {
  if (spec_.duration >= 0.0f) return spec_.duration;
  return spec_.kind == InputInteractionKind::Tap ? settings.defaultTapTime : settings.defaultHoldTime;
}

void InputInteractionState::Reset() {
  phase_ = Phase::Waiting;
  deadline_ = -1.0;
}

InputInteractionState::Steps InputInteractionState::Process(float actuation, double time,
                                                            const InputSettings& settings) {
  Steps steps;
  bool pressed = actuation >= PressPoint(settings);
  bool released = actuation < ReleasePoint(settings);
  switch (spec_.kind) {
    case InputInteractionKind::None: break;
    case InputInteractionKind::Press:
      if (phase_ == Phase::Waiting && pressed) {
        startTime_ = time;
        if (spec_.behavior == 1) {
          phase_ = Phase::Started;
          steps.Add(Step::Started);
        } else {
          phase_ = Phase::Performed;
          steps.Add(Step::Performed);
        }
      } else if (phase_ != Phase::Waiting && released) {
        phase_ = Phase::Waiting;
        steps.Add(spec_.behavior == 0 ? Step::Canceled : Step::PerformedAndWait);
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
        steps.Add(time - startTime_ <= Duration(settings) ? Step::PerformedAndWait : Step::Canceled);
      }
      break;
    case InputInteractionKind::Hold:
      if (phase_ == Phase::Waiting && pressed) {
        phase_ = Phase::Started;
        startTime_ = time;
        steps.Add(Step::Started);
        double duration = Duration(settings);
        if (duration < kInstantDuration) {
          phase_ = Phase::Performed;
          steps.Add(Step::Performed);
        } else {
          deadline_ = time + duration;
        }
      } else if (phase_ == Phase::Started && !pressed) {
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
  deadline_ = -1.0;
  if (spec_.kind == InputInteractionKind::Hold && phase_ == Phase::Started) {
    phase_ = Phase::Performed;
    steps.Add(Step::Performed);
  } else if (spec_.kind == InputInteractionKind::Tap && phase_ == Phase::Started) {
    phase_ = Phase::Waiting;
    steps.Add(Step::Canceled);
  }
  return steps;
}

}  // namespace sky
