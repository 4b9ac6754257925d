#include "game/track/PatchManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/backend/APIController.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "game/run/TutorialManager.h"
#include "game/track/EnvironmentLoader.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

void PatchManager::Awake() {
  // A gameplay scene holds one manager. Should a second appear, the older one goes and the newcomer takes
  // over, so environments that load later still find a manager to hand their patches to.
  PatchManager* registered = Instance.Get();
  if (registered && registered != this) {
    sky::Log::Warning("PatchManager: a second manager was created; the older one is removed");
    sky::DestroyImmediate(registered);
  }
  Instance = this;
  // The API controller downloads these environments at start-up, so the track plays what is on disk. One
  // without a list (created by the hub when no scene set one up) leaves the track's own.
  if (GameController* hub = GameController::Current()) {
    if (APIController* api = hub->_ApiController.Get(); api && !api->Environments.empty())
      Environments = api->Environments;
  }
}

void PatchManager::OnEnable() {
  EventManager::OnGameOver.Add(this, &PatchManager::OnGameOver);
  if (TutorialManager* tutorial = Tutorial()) {
    tutorial->OnTutorialComplete.Add(this, &PatchManager::OnTutorialComplete);
    tutorialListened_ = tutorial;
  }
}

void PatchManager::OnDisable() {
  EventManager::OnGameOver.Remove(this, &PatchManager::OnGameOver);
  if (TutorialManager* tutorial = tutorialListened_.Get())
    tutorial->OnTutorialComplete.Remove(this, &PatchManager::OnTutorialComplete);
  tutorialListened_.Reset();
}

void PatchManager::Fields(sky::FieldVisitor& v) {
  PatchTrack::Fields(v);
  v("Player", Player);
  v("ObstacleSpawner", ObstacleSpawner);
  v("m_TutorialManager", m_TutorialManager);
  v("LoadingScreen", LoadingScreen);
  v("Environments", Environments);
}

TutorialManager* PatchManager::Tutorial() const {
  sky::GameObject* go = m_TutorialManager.Get();
  return go ? go->GetComponent<TutorialManager>() : nullptr;
}

void PatchManager::Start() {
  m_CurrentPatch = 0;
  m_LastPatch = 0;
  m_CurrentEnv = 0;
  IsFirstEnvironment = true;
  InitializeEnvironment(0);
  // The others are built now, behind the loading screen, rather than in the middle of the run.
  for (size_t i = 1; i < Environments.size(); ++i) EnvironmentLoader::Prepare(Environments[i]);

  isTutorial = sky::PlayerPrefs::GetInt(GamePreferences::TutorialKey, 0);
  if (isTutorial == 0) {
    // Stored at once, so a run abandoned halfway through the tutorial does not repeat it.
    isTutorial = 1;
    sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
    if (sky::GameObject* spawner = ObstacleSpawner.Get()) spawner->SetActive(false);
    if (sky::GameObject* tutorial = m_TutorialManager.Get()) {
      tutorial->SetActive(true);
    } else {
      sky::Log::Warning("PatchManager: first run, but there is no tutorial to start");
    }
    return;
  }

  PlayerMovement* movement = nullptr;
  if (sky::GameObject* player = Player.Get()) {
    movement = player->GetComponent<PlayerMovement>();
    if (!movement) movement = player->GetComponentInChildren<PlayerMovement>(true);
  }
  if (!movement) {
    sky::Log::Warning("PatchManager: the player has no movement component; environments will not switch");
    return;
  }
  movement->PlayerHasMoved.Add(this, &PatchManager::StartEnvCounter);
}

void PatchManager::OnTutorialComplete() {
  if (sky::GameObject* spawner = ObstacleSpawner.Get()) spawner->SetActive(true);
  if (sky::GameObject* tutorial = m_TutorialManager.Get()) tutorial->SetActive(false);
  StartEnvCounter();
}

void PatchManager::StartEnvCounter() {
  if (!isActiveAndEnabled()) return;
  // One counter per run: a second start would load environments twice as often.
  if (IsCoroutineRunning(kRepeatEnvironment)) return;
  StartCoroutine(kRepeatEnvironment, RepeatEnvironment());
}

void PatchManager::OnGameOver() { StopCoroutine(kRepeatEnvironment); }

sky::Routine PatchManager::RepeatEnvironment() {
  for (;;) {
    co_await sky::WaitForSeconds(kEnvironmentSeconds);
    SwitchEnvironment();
  }
}

void PatchManager::SwitchEnvironment() {
  const int32_t count = static_cast<int32_t>(Environments.size());
  if (count == 0) {
    sky::Log::Error("PatchManager: there are no environments to switch to");
    return;
  }
  m_CurrentEnv = (m_CurrentEnv + 1) % count;
  InitializeEnvironment(m_CurrentEnv);
}

void PatchManager::InitializeEnvironment(int32_t toInitialize) {
  if (toInitialize < 0 || toInitialize >= static_cast<int32_t>(Environments.size())) {
    sky::Log::Error(fmt::format("PatchManager: there is no environment {} (the list has {})", toInitialize,
                                Environments.size()));
    return;
  }
  sky::Ref<PatchManager> self(this);
  EnvironmentLoader::LoadAdditive(Environments[static_cast<size_t>(toInitialize)], kEnvironmentLoadPriority,
                                  [self](sky::Scene scene) {
                                    if (PatchManager* manager = self.Get()) manager->OnSceneLoadComplete(scene);
                                  });
}

void PatchManager::OnSceneLoadComplete(sky::Scene scene) {
  if (!scene.IsValid()) {
    SkipFailedEnvironment();
    return;
  }
  // The run's first environment is the active one even when an earlier one in the list had to be skipped.
  if (m_CurrentEnv == 0 || IsFirstEnvironment) sky::SceneManager::SetActiveScene(scene);
  if (isActiveAndEnabled()) StartCoroutine(DisableScreen());
}

// A failed load has been logged. Without a first environment the run would wait on its loading screen for good,
// so the next environment of the list is tried; a later one that fails leaves the chain running, and the next
// switch moves on. With every environment failed the screen stays up rather than showing a player with no
// track under it.
void PatchManager::SkipFailedEnvironment() {
  if (!IsFirstEnvironment || !isActiveAndEnabled()) return;
  const int32_t count = static_cast<int32_t>(Environments.size());
  if (++failedFirstLoads_ >= count) {
    sky::Log::Error("PatchManager: no environment could be loaded; the run cannot start");
    return;
  }
  const int32_t failed = m_CurrentEnv;
  m_CurrentEnv = (m_CurrentEnv + 1) % count;
  sky::Log::Warning(fmt::format("PatchManager: environment '{}' is skipped; the run starts in '{}'",
                                Environments[static_cast<size_t>(failed)],
                                Environments[static_cast<size_t>(m_CurrentEnv)]));
  InitializeEnvironment(m_CurrentEnv);
}

sky::Routine PatchManager::DisableScreen() {
  co_await sky::WaitForSeconds(kLoadingScreenSeconds);
  if (sky::GameObject* screen = LoadingScreen.Get()) screen->SetActive(false);
  if (sky::GameObject* player = Player.Get(); player && !player->activeSelf()) player->SetActive(true);
}

void PatchManager::PopulatePatchArray(const PatchList& activePatches, const PatchList& specialPatches,
                                      const PatchList& triggers) {
  AdoptPatches(activePatches, specialPatches, triggers, /*retireOld=*/!IsFirstEnvironment && isTutorial != 0);
}

void PatchManager::MovePreviousPatchForward() { RecycleOldestPatch(); }

void PatchManager::SpecialPatch() {
  if (SpecialPatches.empty() || !SpecialPatches.front()) {
    sky::Log::Warning("PatchManager: this environment has no special patch to insert");
    return;
  }
  sky::GameObject* special = SpecialPatches.front().Get();
  if (std::find(ActivePatches.begin(), ActivePatches.end(), special) != ActivePatches.end()) {
    sky::Log::Warning(fmt::format("PatchManager: special patch '{}' is already in the ring", special->name()));
    return;
  }
  const int32_t count = static_cast<int32_t>(ActivePatches.size());
  sky::GameObject* front =
      m_LastPatch >= 0 && m_LastPatch < count ? ActivePatches[static_cast<size_t>(m_LastPatch)].Get() : nullptr;
  auto at = std::find(ActivePatches.begin(), ActivePatches.end(), front);
  const int32_t k = at == ActivePatches.end() ? count - 1 : static_cast<int32_t>(at - ActivePatches.begin());
  ActivePatches.insert(ActivePatches.begin() + (k + 1), special);
  if (front) m_LastTf = front->transform();
  PlaceAtFront(special->transform());
  m_LastPatch = k + 1;
  // The oldest patch keeps its turn: when the insertion lands at or before it, it has moved up one slot.
  if (k + 1 <= m_CurrentPatch) m_CurrentPatch = (m_CurrentPatch + 1) % static_cast<int32_t>(ActivePatches.size());
}

void PatchManager::MainMenu() { sky::SceneManager::LoadScene(kMainMenuScene); }

}  // namespace skyvane
