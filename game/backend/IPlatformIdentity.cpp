#include "game/backend/IPlatformIdentity.h"

namespace skyvane {

namespace {
// Program-wide like the type registry: it names code, and reads the current engine's holder when called.
IPlatformIdentity::Lookup g_lookup = nullptr;
}  // namespace

IPlatformIdentity* IPlatformIdentity::Current() { return g_lookup ? g_lookup() : nullptr; }
void IPlatformIdentity::SetLookup(Lookup lookup) { g_lookup = lookup; }

}  // namespace skyvane
