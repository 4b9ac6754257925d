// A fingerprint of where a session stands, so two runs can be compared whole: the physics world bit for bit,
// every live player's score and coins, and the name and pose of every object alive in the loaded scenes. Two
// runs of one seed and one input give the same hash; anything the game did differently shows in it.
#pragma once

#include <cstdint>
#include <string>

namespace skyvane::bot {

uint64_t SessionStateHash();
// The hash as 16 hex digits, as the headless summary carries it.
std::string StateHashText(uint64_t hash);

}  // namespace skyvane::bot
