// One server record through the object mapper (the record is chosen at build time, see CMakeLists.txt).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/AvatarInfo.h"
#include "game/backend/GameInfo.h"
#include "game/backend/InventoryRecords.h"
#include "game/backend/LeaderboardRank.h"
#include "game/backend/PlayerGameInfo.h"
#include "game/backend/ScoreRecords.h"
#include "platform/core/Log.h"
#include "platform/json/JsonMapper.h"

namespace {
using namespace skyvane;
#if defined(SKY_FUZZ_RECORD_game_info)
using Record = GameInfo;
#elif defined(SKY_FUZZ_RECORD_player_game_info)
using Record = PlayerGameInfo;
#elif defined(SKY_FUZZ_RECORD_leaderboard_rank)
using Record = LeaderboardRank;
#elif defined(SKY_FUZZ_RECORD_avatar_info)
using Record = AvatarInfo;
#elif defined(SKY_FUZZ_RECORD_avatar)
using Record = KestrixInventoryResponse;  // the stored choice, once its Base64 is undone
#elif defined(SKY_FUZZ_RECORD_inventory)
using Record = InventoryResponse;
#elif defined(SKY_FUZZ_RECORD_nft_values)
using Record = NFTValuesResponse;
#elif defined(SKY_FUZZ_RECORD_score_player)
using Record = SharedLibrary::Player;
#elif defined(SKY_FUZZ_RECORD_score_top)
using Record = SharedLibrary::Response::GeneralResponse<std::vector<SharedLibrary::Leaderboard>>;
#elif defined(SKY_FUZZ_RECORD_score_race)
using Record = SharedLibrary::Response::GeneralResponse<std::vector<SharedLibrary::MultiplayerLeaderboard>>;
#else
#error "name the record: SKY_FUZZ_RECORD_<name>"
#endif
}  // namespace

// Reads the input into a record, writes it out, then reads and writes that output once more. The
// two written texts must match byte for byte; the input itself is never compared, since its
// spacing, for one, need not survive. A broken rule ends in abort(), which the fuzzer records as a
// crash along with the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static is initialised once per process, so the console is silenced on the
  // first input and left alone on later ones.
  static const bool quiet = [] {
    sky::Log::SetConsole(false);
    return true;
  }();
  (void)quiet;
  // The view carries its length because the fuzzer's buffer has no terminating NUL, and a zero
  // byte inside it counts as input.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Record record;
  std::string why;
  // `why` starts empty, so any text found in it after a refusal came from this call.
  if (!sky::JsonMapper::Deserialize(text, record, why)) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string once = sky::JsonMapper::Serialize(record);
  // A fresh record, so the second text depends on `once` alone and not on values left from the
  // first read.
  Record again;
  if (!sky::JsonMapper::Deserialize(once, again, why)) std::abort();
  // Comparing texts spares the record types an operator==.
  if (sky::JsonMapper::Serialize(again) != once) std::abort();
  return 0;
}
