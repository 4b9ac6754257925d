#include "game/multiplayer/RoomNames.h"

#include <fmt/format.h>

#include "game/identity/SSOHelper.h"
#include "platform/core/Random.h"

namespace skyvane {

namespace {
sky::EngineLocal<std::string> guestName_;
}  // namespace

std::string PlayerName() {
  SSOHelper* sso = SSOHelper::Instance();
  if (sso && !sso->Username.empty()) return sso->Username;
  // A guest keeps one made-up name for the whole run of the app.
  std::string& guest = guestName_.Get();
  if (guest.empty()) guest = fmt::format("GuestUser{:04x}", static_cast<unsigned>(sky::Random::Range(0, 0x10000)));
  if (sso) sso->Username = guest;
  return guest;
}

std::string RoomNameFor(const std::string& userName) { return userName + "'s Room"; }

}  // namespace skyvane
