/*
 * Reads any text as a RandomObjectProperties record: a refusal must give a reason, and an accepted
 * record must survive ToJson and a second read with the same index, type and position, or the run
 * aborts.
 */
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/multiplayer/RandomObjectProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  skyvane::RandomObjectProperties record;
  std::string why;
  if (!skyvane::RandomObjectProperties::FromJson(text, record, why)) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  skyvane::RandomObjectProperties again;
  if (!skyvane::RandomObjectProperties::FromJson(record.ToJson(), again, why)) std::abort();
  if (again.ind != record.ind || again.objType != record.objType || !(again.pos == record.pos)) std::abort();
  return 0;
}
