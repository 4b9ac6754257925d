#include "platform/ui/DefaultSelectable.h"

#include <algorithm>

#include "platform/core/Core.h"
#include "platform/core/EngineLocal.h"

namespace sky {


namespace {
EngineLocal<std::vector<DefaultSelectable*>> g_enabled;
std::vector<DefaultSelectable*>& Enabled() { return g_enabled.Get(); }
}  // namespace

const std::vector<DefaultSelectable*>& DefaultSelectable::all() { return Enabled(); }

void DefaultSelectable::OnEnable() { Enabled().push_back(this); }

void DefaultSelectable::OnDisable() { std::erase(Enabled(), this); }

}  // namespace sky
