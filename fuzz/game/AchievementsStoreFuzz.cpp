// Any text found under the stored achievements key: refused with a reason, or read into records that the
// writer turns into text that reads back to the same records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/achievements/AchievementsModel.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  skyvane::AchievementsModelMap records;
  std::string why;
  if (!skyvane::ReadStoredAchievements(text, records, why)) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  skyvane::AchievementsModelMap again;
  if (!skyvane::ReadStoredAchievements(skyvane::WriteStoredAchievements(records), again, why)) std::abort();
  if (again.size() != records.size()) std::abort();
  for (const auto& [key, record] : records) {
    auto it = again.find(key);
    if (it == again.end() || it->second.achievementState != record.achievementState ||
        it->second.achievementID != record.achievementID)
      std::abort();
  }
  return 0;
}
