// The player's name as the race uses it: the identity holder's user name, or a guest name made once and
// kept for the run of the app; and the name of the room a player creates.
#pragma once

#include <string>

namespace skyvane {

std::string PlayerName();
// The user name followed by "'s Room". The room server adds " (2)", " (3)", ... when the name is taken.
std::string RoomNameFor(const std::string& userName);

}  // namespace skyvane
