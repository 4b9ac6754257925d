// The scene's track managers as the player's and the run's components reach them: game/track's PatchManager and
// the race's PatchManagerMultiplayer. Those layers lie above, so each of the two modules hands over, when it
// registers, the way to its live Instance.
#pragma once

namespace sky {
class GameObject;
}

namespace skyvane {

class ITrackManager {
 public:
  using Lookup = ITrackManager* (*)();

  virtual ~ITrackManager() = default;
  // The local player's avatar, for a track that waits for it before it starts (the race's).
  virtual void SetLocalPlayer(sky::GameObject* player) {}
  // The track has laid down its first environment: its patches are in place.
  virtual bool HoldsFirstEnvironment() const = 0;

  // The live single-player track manager and the race's; null when none lives or its module is not linked.
  static ITrackManager* SinglePlayerTrack();
  static ITrackManager* RaceTrack();
  // Called by the track's and the race's registration functions.
  static void SetSinglePlayerLookup(Lookup lookup);
  static void SetRaceLookup(Lookup lookup);
};

}  // namespace skyvane
