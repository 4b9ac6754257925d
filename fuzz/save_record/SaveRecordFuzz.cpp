/*
 * Reads any text as a stored save record. A refusal must give a reason; an accepted record is
 * written with ToJson and read again, and its coins, gems and score must come back equal, or the
 * run aborts.
 */
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/core/SaveModel.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    sky::Log::SetConsole(false);
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  skyvane::SaveModel record;
  std::string why;
  if (!skyvane::SaveModel::FromStored(text, record, why)) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  skyvane::SaveModel again;
  if (!skyvane::SaveModel::FromStored(record.ToJson(), again, why)) std::abort();
  if (again.coins != record.coins || again.gems != record.gems || again.score != record.score) std::abort();
  return 0;
}
