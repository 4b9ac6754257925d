// The best run's ghost read back from the saved data: any text must be refused with a reason or read, never
// crash, and a flight that is read must write back and read again to the same flight.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/run/GhostRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<skyvane::GhostRecording> flight = skyvane::GhostRecording::Decode(text, why);
  if (!flight) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::optional<skyvane::GhostRecording> again = skyvane::GhostRecording::Decode(flight->Encode(), why);
  if (!again || again->size() != flight->size() || again->distance() != flight->distance()) std::abort();
  const skyvane::GhostRecording::Pose end = again->At(again->duration() + 1.0);
  if (end.z != again->distance()) std::abort();
  return 0;
}
