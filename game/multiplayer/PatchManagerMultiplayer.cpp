/*
 * Builds the race track from a string of digits, each naming an environment scene. SetLevelData()
 * stores the string and StartTrack() waits for the local avatar, places the finish and starts the
 * first environment. InitializeEnvironment() loads a scene additively and OnSceneLoadComplete()
 * makes it active and turns on the avatar's gravity. After that, MovePreviousPatchForward() drives
 * progress: it counts patch moves and steps levelDataIndex through the string, wrapping at its
 * end.
 */
#include "game/multiplayer/PatchManagerMultiplayer.h"

#include <fmt/format.h>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/LoadingHelper.h"
#include "game/player/PlayerMovement.h"
#include "game/track/EnvironmentLoader.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Realtime.h"

namespace skyvane {

namespace {
// An avatar without a network view counts as local, which covers play outside a room.
bool OwnedHere(const sky::GameObject* player) {
  const sky::NetworkView* view = player->GetComponent<sky::NetworkView>();
  return !view || view->IsMine();
}
}  // namespace

void PatchManagerMultiplayer::Awake() {
  // One race track per scene: a newcomer replaces the older manager so later environments still find one.
  PatchManagerMultiplayer* registered = Instance.Get();
  if (registered && registered != this) {
    sky::Log::Warning("PatchManagerMultiplayer: a second manager was created; the older one is removed");
    // The old manager is gone before Instance is set below, so whatever its removal does cannot
    // touch the new registration.
    sky::DestroyImmediate(registered);
  }
  Instance = this;
}

void PatchManagerMultiplayer::OnEnable() { EventManager::OnGameOver.Add(this, &PatchManagerMultiplayer::OnGameOver); }

void PatchManagerMultiplayer::OnDisable() {
  EventManager::OnGameOver.Remove(this, &PatchManagerMultiplayer::OnGameOver);
}

void PatchManagerMultiplayer::Fields(sky::FieldVisitor& v) {
  PatchTrack::Fields(v);
  v("Environments", Environments);
  v("Player", Player);
  v("raceLength", raceLength);
  v("LoadingScreen", LoadingScreen);
  v("repeatCount", repeatCount);
}

void PatchManagerMultiplayer::SetLevelData(const std::string& levelDataText, const std::string& obstacleData) {
  levelData = levelDataText;
  levelDataIndex = 0;
  StartCoroutine(StartTrack());
}

// The avatar is set from outside, so it is polled once a second. Nothing is loaded and no finish
// exists until it appears.
sky::Routine PatchManagerMultiplayer::StartTrack() {
  while (!Player) co_await sky::WaitForSeconds(1.0f);
  co_await sky::WaitForEndOfFrame();
  m_CurrentEnv = EnvironmentAt(levelDataIndex);
  IsFirstEnvironment = true;
  // Must come before the finish is created, because its position is taken from raceLength.
  if (raceLength <= 0.0f) {
    sky::Log::Error(fmt::format("PatchManagerMultiplayer: the race has no length; the finish goes at {:.0f}",
                                kFallbackRaceLength));
    raceLength = kFallbackRaceLength;
  }
  // Each device creates its own finish through the room, so each holds two at the same place (its own and the
  // other's copy); the local avatar reacts to whichever it meets first.
  finishLine = sky::Realtime::Instantiate(kRaceOverPrefab, sky::Vector3(0.0f, 0.0f, raceLength),
                                          sky::Quaternion::identity(), 0);
  if (!finishLine) sky::Log::Error(fmt::format("PatchManagerMultiplayer: there is no '{}' to mark the finish", kRaceOverPrefab));
  // EnvironmentAt() has already logged the reason when it gives -1; the finish stays but no
  // environment is loaded.
  if (m_CurrentEnv >= 0) InitializeEnvironment(m_CurrentEnv);
}

// For the order "021", index 1 holds '2' and gives environment 2, provided at least three are
// configured. One character per place means only environments 0 to 9 can be named.
int32_t PatchManagerMultiplayer::EnvironmentAt(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(levelData.size())) {
    sky::Log::Error(fmt::format("PatchManagerMultiplayer: the level order \"{}\" has no place {}", levelData, index));
    return -1;
  }
  const char c = levelData[static_cast<size_t>(index)];
  const int32_t env = c - '0';
  if (c < '0' || c > '9' || env >= GetEnvironmentsLength()) {
    sky::Log::Error(fmt::format("PatchManagerMultiplayer: '{}' in the level order names no environment", c));
    return -1;
  }
  return env;
}

void PatchManagerMultiplayer::InitializeEnvironment(int32_t toInitialize) {
  if (toInitialize < 0 || toInitialize >= GetEnvironmentsLength()) {
    sky::Log::Error(fmt::format("PatchManagerMultiplayer: there is no environment {}", toInitialize));
    return;
  }
  EnvironmentStarted.Invoke(toInitialize);
  const GameController* hub = GameController::Current();
  // The loading screen is shown only before the race starts; later environments load while the
  // racers are running, without covering the view.
  if (LoadingHelper* loading = LoadingScreen.Get(); loading && !(hub && hub->isGameStarted))
    loading->SetLoading(true, kLoadingEnvironment);
  // Loading ends later, when this manager may already be destroyed, so the callback holds a
  // reference it can test instead of a bare `this`.
  sky::Ref<PatchManagerMultiplayer> self(this);
  EnvironmentLoader::LoadAdditive(Environments[static_cast<size_t>(toInitialize)], kEnvironmentLoadPriority,
                                  [self](sky::Scene scene) {
                                    if (PatchManagerMultiplayer* manager = self.Get())
                                      manager->OnSceneLoadComplete(scene);
                                  });
}

void PatchManagerMultiplayer::OnSceneLoadComplete(sky::Scene scene) {
  // An invalid scene changes nothing here.
  if (!scene.IsValid()) return;
  sky::SceneManager::SetActiveScene(scene);
  if (LoadingHelper* loading = LoadingScreen.Get()) loading->SetLoading(false, "Loading");
  sky::GameObject* player = Player.Get();
  // Gravity is switched only on the avatar this device owns; the other racer's copy is left alone.
  if (player && OwnedHere(player)) {
    if (PlayerMovement* movement = player->GetComponent<PlayerMovement>()) movement->ToggleGravity(true);
  }
}

void PatchManagerMultiplayer::PopulatePatchArray(const PatchList& activePatches, const PatchList& specialPatches,
                                                 const PatchList& triggers) {
  // The first environment has no earlier patches to replace, so old ones are retired only from the
  // second on.
  AdoptPatches(activePatches, specialPatches, triggers, /*retireOld=*/!IsFirstEnvironment);
}

void PatchManagerMultiplayer::MovePreviousPatchForward() {
  RecycleOldestPatch();
  // A special patch that leaves the ring counts as a move too.
  if (++repeatIndex < repeatCount) return;
  repeatIndex = 0;
  if (levelData.empty()) {
    sky::Log::Warning("PatchManagerMultiplayer: no level order yet; the environment stays");
    return;
  }
  // The order repeats: with three digits, index 2 is followed by 0.
  levelDataIndex = (levelDataIndex + 1) % static_cast<int32_t>(levelData.size());
  const int32_t next = EnvironmentAt(levelDataIndex);
  // A bad character keeps the current environment, but the index has already moved on, so the next
  // round tries the place after it.
  if (next < 0) return;
  m_CurrentEnv = next;
  InitializeEnvironment(m_CurrentEnv);
}

}  // namespace skyvane
