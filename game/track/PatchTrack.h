// What the single-player and race track managers share: the ring of the current environment's patches and
// the rule that moves them. Patches sit at x = 0, y = 0, one after another along +z; a patch's position is
// its start and its length is the z size of the render bounds on its first child. Each time the player
// crosses a patch trigger the oldest patch jumps to the front, so the corridor never ends. A patch tagged
// "SpecialPatch" is dropped from the ring instead when its turn comes, and stays where it lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/player/ITrackManager.h"
#include "platform/core/Core.h"

namespace skyvane {

using PatchList = std::vector<sky::Ref<sky::GameObject>>;

class PatchTrack : public sky::Behaviour, public ITrackManager {
 public:
  static constexpr const char* kPatchTriggerTag = "PatchTrigger";
  static constexpr const char* kFirstPatchTag = "FirstPatch";
  static constexpr const char* kSpecialPatchTag = "SpecialPatch";
  static constexpr const char* kTutorialCompleteTag = "TutorialComplete";
  static constexpr int kEnvironmentLoadPriority = 100;

  // Content catalogue keys of the environment scenes.
  std::vector<std::string> Environments;

  // ---- run-time ----
  PatchList ActivePatches;
  PatchList SpecialPatches;
  PatchList ActivePatchesTriggers;
  // The patch at the front of the chain (the most recently placed one).
  sky::Ref<sky::Transform> m_LastTf;
  // Index of the oldest patch, the next one to move.
  int32_t m_CurrentPatch = 0;
  // Index of the front patch.
  int32_t m_LastPatch = 0;
  int32_t m_CurrentEnv = 0;
  bool IsFirstEnvironment = true;

  // Called by each environment's PatchHolder on its first frame.
  virtual void PopulatePatchArray(const PatchList& activePatches, const PatchList& specialPatches,
                                  const PatchList& triggers) = 0;
  virtual void MovePreviousPatchForward() = 0;
  // The race's track (game/multiplayer) answers true.
  virtual bool IsRaceTrack() const { return false; }
  bool HoldsFirstEnvironment() const override { return !IsFirstEnvironment && !ActivePatches.empty(); }
  // The race's track manager (game/multiplayer's Instance); null outside a race.
  static PatchTrack* RaceTrackManager() { return dynamic_cast<PatchTrack*>(RaceTrack()); }
  // Unloads the environment before the newest one, once the player has entered the newest.
  void RemovePreviousEnvironment();

  // The z size of the render bounds on the patch's first child; 0 (logged) when it has none. Measured without
  // the patch's place, so a patch far down the corridor is as long as it was at the start.
  static float PatchLength(const sky::Transform* patch);

  // The world was moved back towards the origin: the front's place moves with it.
  void OnWorldShift(sky::Vector3 delta) override;

 protected:
  // Takes over a freshly loaded environment's lists. With `retireOld`, the old environment's triggers are
  // switched off (its patches stop recycling) and its front patch becomes the place to build on. Unless this
  // is the first environment, the new patches are then laid down in list order in front of that patch; the
  // first environment keeps its patches where the author put them.
  void AdoptPatches(const PatchList& activePatches, const PatchList& specialPatches, const PatchList& triggers,
                    bool retireOld);
  // One step of the ring. Returns false when no patch moved (a special patch left the ring, or the ring is
  // empty).
  bool RecycleOldestPatch();
  // Puts `patch` directly in front of m_LastTf and makes it the front.
  void PlaceAtFront(sky::Transform* patch);

 private:
  // Where the front patch starts, in double: each patch is laid at the sum of the lengths before it, so the
  // float rounding of one place never carries into the next and the ring does not creep however long the run.
  // Taken from the front's transform again whenever someone else has moved it.
  double FrontStart(const sky::Transform* front) const;
  double frontStart_ = 0.0;
  sky::Ref<sky::Transform> frontPlaced_;
};

}  // namespace skyvane
