#include "game/player/ITrackManager.h"

namespace skyvane {

namespace {
// Program-wide like the type registry: they name code, and read the current engine's instances when called.
ITrackManager::Lookup g_singlePlayerLookup = nullptr;
ITrackManager::Lookup g_raceLookup = nullptr;
}  // namespace

ITrackManager* ITrackManager::SinglePlayerTrack() { return g_singlePlayerLookup ? g_singlePlayerLookup() : nullptr; }
ITrackManager* ITrackManager::RaceTrack() { return g_raceLookup ? g_raceLookup() : nullptr; }
void ITrackManager::SetSinglePlayerLookup(Lookup lookup) { g_singlePlayerLookup = lookup; }
void ITrackManager::SetRaceLookup(Lookup lookup) { g_raceLookup = lookup; }

}  // namespace skyvane
