// Shared helpers for the input tests: a private input system with injected devices, and a recorder that writes
// down every phase change of the actions it watches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputTestDevices.h"

namespace sky::testing {

struct PhaseEvent {
  std::string action;
  InputActionPhase phase;
  InputValue value;
  double time;
};

class PhaseRecorder {
 public:
  void Watch(InputAction& action) {
    auto record = [this](const InputAction::CallbackContext& c) {
      events.push_back({c.action().name(), c.phase(), c.value(), c.time()});
    };
    action.started.Add(record);
    action.performed.Add(record);
    action.canceled.Add(record);
  }
  // "started performed canceled" for one action (all actions when empty).
  std::string Phases(const std::string& action = {}) const {
    std::string out;
    for (const PhaseEvent& e : events) {
      if (!action.empty() && e.action != action) continue;
      if (!out.empty()) out += ' ';
      out += e.phase == InputActionPhase::Started     ? "started"
             : e.phase == InputActionPhase::Performed ? "performed"
                                                      : "canceled";
    }
    return out;
  }
  void Clear() { events.clear(); }
  std::vector<PhaseEvent> events;
};

inline ::testing::AssertionResult Near(Vector2 actual, Vector2 expected, float tolerance = 1e-4f) {
  if (Mathf::Abs(actual.x - expected.x) <= tolerance && Mathf::Abs(actual.y - expected.y) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                       << expected.y << ")";
}

}  // namespace sky::testing
