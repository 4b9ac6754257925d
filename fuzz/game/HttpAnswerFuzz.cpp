// Any body of an HTTP answer, read into the game's answer records through the same field reader the game uses.
// The first byte picks the record; a record that reads writes back to text that reads again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/backend/GameInfo.h"
#include "game/identity/SSOHelper.h"
#include "platform/core/JsonUtility.h"
#include "platform/core/Log.h"

namespace {
template <typename Record>
void ReadAnswer(const std::string& body) {
  Record record;
  if (!sky::JsonUtility::FromJsonOverwrite(body, record, "fuzz answer")) return;
  Record again;
  if (!sky::JsonUtility::FromJsonOverwrite(sky::JsonUtility::ToJson(record), again, "fuzz answer")) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 2) {
    case 0: ReadAnswer<skyvane::GameInfo>(body); break;
    default: ReadAnswer<skyvane::SSOAuthData>(body); break;
  }
  return 0;
}
