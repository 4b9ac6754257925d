#include "platform/ui/DefaultSelectable.h"

#include <algorithm>
#include <utility>

#include "platform/core/Core.h"

namespace sky {


namespace {
std::vector<DefaultSelectable*>& Enabled() {
  static std::vector<DefaultSelectable*> list;
  return list;
}
bool& NewlyEnabled() {
  static bool flag = false;
  return flag;
}
SKY_PROGRAM_STATIC_RESET([] {
  Enabled().clear();
  NewlyEnabled() = false;
});
}  // namespace

bool DefaultSelectable::TakeNewlyEnabled() { return std::exchange(NewlyEnabled(), false); }

const std::vector<DefaultSelectable*>& DefaultSelectable::all() { return Enabled(); }

void DefaultSelectable::OnEnable() {
  Enabled().push_back(this);
  NewlyEnabled() = true;
}

void DefaultSelectable::OnDisable() { std::erase(Enabled(), this); }

}  // namespace sky
