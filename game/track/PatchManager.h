// The single-player track: the patch ring of the current environment, a new environment laid down in front
// every 20 s of running (in list order, wrapping), the old one unloaded once the player enters the new, and
// the switch between the first-run tutorial and normal play at the start of a run.
#pragma once

#include <cstdint>

#include "game/track/PatchTrack.h"
#include "platform/core/Core.h"

namespace skyvane {

class PlayerMovement;
class TutorialManager;

class PatchManager : public PatchTrack {
 public:
  // The shared manager of the gameplay scene.
  static inline sky::EngineRef<PatchManager> Instance;

  static constexpr float kEnvironmentSeconds = 20.0f;
  static constexpr float kLoadingScreenSeconds = 2.0f;
  static constexpr const char* kRepeatEnvironment = "RepeatEnvironment";
  static constexpr const char* kMainMenuScene = "Main Menu";

  // ---- configured ----
  // The player; activated once the first environment has loaded.
  sky::Ref<sky::GameObject> Player;
  // The object that carries the objects spawner; inactive while the tutorial runs.
  sky::Ref<sky::GameObject> ObstacleSpawner;
  // The object that carries the tutorial.
  sky::Ref<sky::GameObject> m_TutorialManager;
  // May be absent; hidden 2 s after an environment finishes loading.
  sky::Ref<sky::GameObject> LoadingScreen;

  // The stored tutorial flag, read on the first frame.
  int32_t isTutorial = 0;

  void PopulatePatchArray(const PatchList& activePatches, const PatchList& specialPatches,
                          const PatchList& triggers) override;
  void MovePreviousPatchForward() override;
  // The same as MovePreviousPatchForward, for scene events.
  void MakeWayForward() { MovePreviousPatchForward(); }
  // Puts the first special patch at the front of the chain (for scene events).
  void SpecialPatch();
  // Loads the next environment of the list.
  void SwitchEnvironment();
  // Loads environment number `toInitialize` additively.
  void InitializeEnvironment(int32_t toInitialize);
  void OnTutorialComplete();
  void MainMenu();
  void StartEnvCounter();
  void OnGameOver();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  friend struct sky::ComponentAccess;
  PatchManager() = default;

 private:
  sky::Routine RepeatEnvironment();
  sky::Routine DisableScreen();
  void OnSceneLoadComplete(sky::Scene scene);
  void SkipFailedEnvironment();
  TutorialManager* Tutorial() const;

  // First-environment loads that failed in a row: each moves on to the next environment, once round the list.
  int32_t failedFirstLoads_ = 0;

  // The tutorial whose completion event this manager listens to.
  sky::Ref<TutorialManager> tutorialListened_;
};

}  // namespace skyvane
