// Leak checks in sanitizer builds: the GL driver (Mesa's, loaded by libglvnd) is unloaded at exit before the
// leak checker runs, so its own one-time allocations lose the globals that held them and are reported as leaks
// of "<unknown module>". Keeping the driver's libraries loaded to the end lets the checker see them reachable.
// Does nothing outside AddressSanitizer builds.
#pragma once

namespace sky {

void PinGlDriverForLeakChecks();

}  // namespace sky
