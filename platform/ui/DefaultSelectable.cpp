#include "platform/ui/DefaultSelectable.h"

#include <algorithm>

#include "platform/core/Core.h"

namespace sky {


namespace {
std::vector<DefaultSelectable*>& Enabled() {
  static std::vector<DefaultSelectable*> list;
  return list;
}
SKY_PROGRAM_STATIC_RESET([] { Enabled().clear(); });
}  // namespace

const std::vector<DefaultSelectable*>& DefaultSelectable::all() { return Enabled(); }

void DefaultSelectable::OnEnable() { Enabled().push_back(this); }

void DefaultSelectable::OnDisable() { std::erase(Enabled(), this); }

}  // namespace sky
