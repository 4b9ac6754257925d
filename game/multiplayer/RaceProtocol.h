// The race's names on the wire: room properties and remote calls. Both clients compare them exactly, so each
// is written once, here.
#pragma once

namespace skyvane::race {

// ---- room properties ----
// Network-clock seconds (a double end to end) when the master began the countdown.
inline constexpr const char* kStartTime = "StartTime";
inline constexpr const char* kHasRaceEnded = "HasRaceEnded";
// Kept by the room server: how many players have created their avatar ("1", "2").
inline constexpr const char* kAddedPlayers = "AddedPlayers";
// The player number of the one device that draws the track's objects. The room server lets only its holder
// hand it on, so exactly one device spawns at any moment.
inline constexpr const char* kSpawner = "Spawner";

// ---- remote calls ----
inline constexpr const char* kSpawnLevel = "SpawnLevel";
inline constexpr const char* kGameEnded = "GameEnded";
inline constexpr const char* kSetSpeed = "SetSpeed";
inline constexpr const char* kDisconnectRpc = "DisconnectRPC";
inline constexpr const char* kPunch = "Punch";
inline constexpr const char* kSpawnObject = "SpawnObjectRPC";
// The opponent's copy dresses in the avatar its owner chose (sent by the avatar loader).
inline constexpr const char* kSpawnRemotePlayerCharacter = "SpawnRemotePlayerCharacterRPC";

// ---- scenes and templates ----
inline constexpr const char* kRaceScene = "GameplayMultiplayer";
inline constexpr const char* kMenuScene = "Main Menu";
inline constexpr const char* kFinishPrefab = "RaceOverCollision";
inline constexpr const char* kFinishTag = "RaceOver";

}  // namespace skyvane::race
