/*
 * Collects reset callbacks and runs them in registration order; they stay registered, so ResetAll
 * can be called again.
 */
#include <vector>

#include "platform/core/Event.h"

namespace sky {

namespace {
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> r;
  return r;
}
}  // namespace

void ProgramStatics::OnReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void ProgramStatics::ResetAll() {
  for (auto& r : Resets()) r();
}

}  // namespace sky
