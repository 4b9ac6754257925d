// The race track: the same patch ring as the single-player track, but the environments follow the level
// order the master client sent (one digit per environment, repeating), and the next one loads after every
// `repeatCount` patch moves of the local avatar instead of on a timer. Each device moves only its own copy.
#pragma once

#include <cstdint>
#include <string>

#include "game/track/PatchTrack.h"
#include "platform/core/Core.h"

namespace skyvane {

class LoadingHelper;

class PatchManagerMultiplayer : public PatchTrack {
 public:
  static inline sky::EngineRef<PatchManagerMultiplayer> Instance;

  static constexpr const char* kRaceOverPrefab = "RaceOverCollision";
  // The length a race gets when the scene gives none (logged): a track without one would have its finish
  // behind the start.
  static constexpr float kFallbackRaceLength = 560.0f;
  static constexpr const char* kLoadingEnvironment = "Loading Environment";

  // ---- configured ----
  // Distance of the finish line along z.
  float raceLength = 0.0f;
  int32_t repeatCount = 5;
  sky::Ref<LoadingHelper> LoadingScreen;

  // ---- run-time ----
  // The local player's avatar; set by its movement component on its first frame.
  sky::Ref<sky::GameObject> Player;
  std::string levelData;
  // Raised with each environment the track starts to load, in order (for recorders and tests).
  sky::Event<int32_t> EnvironmentStarted;
  // The finish line this device created (each device creates its own, networked).
  sky::Ref<sky::GameObject> finishLine;
  int32_t levelDataIndex = 0;
  int32_t repeatIndex = 0;

  int32_t GetEnvironmentsLength() const { return static_cast<int32_t>(Environments.size()); }
  // Stores the level order and starts the first environment once the local avatar is known.
  // `obstacleData` is not used.
  void SetLevelData(const std::string& levelData, const std::string& obstacleData);
  void PopulatePatchArray(const PatchList& activePatches, const PatchList& specialPatches,
                          const PatchList& triggers) override;
  // Recycles one patch, and every `repeatCount` calls loads the next environment of the level order.
  void MovePreviousPatchForward() override;
  void InitializeEnvironment(int32_t toInitialize);
  void OnSceneLoadComplete(sky::Scene scene);

  bool IsRaceTrack() const override { return true; }
  void SetLocalPlayer(sky::GameObject* player) override { Player = player; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  PatchManagerMultiplayer() = default;

 private:
  sky::Routine StartTrack();
  // The environment named by the level order's character at `index`; -1 (logged) when there is none.
  int32_t EnvironmentAt(int32_t index) const;
  void OnGameOver() {}
};

}  // namespace skyvane
