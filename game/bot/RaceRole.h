// What a racing bot does in the room browser: make a room, wait for one to be listed, or join one if it is
// listed soon and make its own otherwise. Read from the command lines of both apps.
#pragma once

#include <string_view>

namespace skyvane::bot {

enum class RaceRole { Any, Host, Join };

// "host", "join" or "any"; false for anything else.
inline bool ParseRaceRole(std::string_view text, RaceRole& out) {
  if (text == "host") out = RaceRole::Host;
  else if (text == "join") out = RaceRole::Join;
  else if (text == "any") out = RaceRole::Any;
  else return false;
  return true;
}

}  // namespace skyvane::bot
