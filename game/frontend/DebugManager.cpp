#include "game/frontend/DebugManager.h"

namespace skyvane {

void DebugManager::Start() {
  // Turned on, it leaves the log as it is: another part may have silenced it on purpose.
  if (!ShowConsoleLogs) sky::Log::SetEnabled(false);
}

void DebugManager::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("ShowConsoleLogs", ShowConsoleLogs);
}

}  // namespace skyvane
