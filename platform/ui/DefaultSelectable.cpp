/*
 * Keeps the per-engine list of enabled markers, and a flag that is raised when one is enabled and
 * lowered when it is read.
 */
#include "platform/ui/DefaultSelectable.h"

#include <algorithm>
#include <utility>

#include "platform/core/Core.h"
#include "platform/core/EngineLocal.h"

namespace sky {

namespace {
EngineLocal<std::vector<DefaultSelectable*>> g_enabled;
EngineLocal<bool> g_newlyEnabled;
std::vector<DefaultSelectable*>& Enabled() { return g_enabled.Get(); }
bool& NewlyEnabled() { return g_newlyEnabled.Get(); }
}  // namespace

// Reads and clears in one step, so several markers enabled between two calls yield a single true.
bool DefaultSelectable::TakeNewlyEnabled() { return std::exchange(NewlyEnabled(), false); }

const std::vector<DefaultSelectable*>& DefaultSelectable::all() { return Enabled(); }

void DefaultSelectable::OnEnable() {
  Enabled().push_back(this);
  NewlyEnabled() = true;
}

void DefaultSelectable::OnDisable() { std::erase(Enabled(), this); }

}  // namespace sky
