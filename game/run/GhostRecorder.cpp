/*
 * Sampling is driven by the fixed step: the first-move event arms the recording, a countdown in
 * FixedUpdate picks the steps that store a pose, and the game-over event closes the flight and
 * compares it with the stored one. Awake must have set the step count before sampling begins.
 * Distances are measured from startZ_, so that is set before the recording flag goes up.
 */
#include "game/run/GhostRecorder.h"

#include <fmt/format.h>

#include <cmath>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

namespace {
// Ten minutes of samples up front, so a run does not allocate while it is flown.
constexpr size_t kReservedSamples = 6000;

// Adding the world origin gives a z that stays continuous if the origin moves mid-run: local 20
// with origin 4000 is 4020.
double RunZ(const sky::Transform* t) {
  return static_cast<double>(t->position().z) + sky::Engine::Current().worldOrigin().z;
}
}  // namespace

void GhostRecorder::Awake() {
  if (!movement) movement = GetComponent<PlayerMovement>();
  const double fixed = sky::Time::fixedDeltaTime();
  // A 100 ms interval over 0.02 s steps gives 5; the floor of 1 covers steps longer than the
  // interval.
  stepsPerSample_ = fixed > 0.0 ? std::max(1, static_cast<int>(std::lround(flight_.intervalSeconds() / fixed))) : 1;
}

void GhostRecorder::OnEnable() {
  EventManager::OnGameOver.Add(this, &GhostRecorder::OnGameOver);
  if (PlayerMovement* m = movement.Get()) {
    m->PlayerHasMoved.Add(this, &GhostRecorder::OnRunStarted);
    // Remembered so that OnDisable unsubscribes from this same object even if movement is
    // reassigned.
    listened_ = m;
  }
}

void GhostRecorder::OnDisable() {
  EventManager::OnGameOver.Remove(this, &GhostRecorder::OnGameOver);
  if (PlayerMovement* m = listened_.Get()) m->PlayerHasMoved.Remove(this, &GhostRecorder::OnRunStarted);
  listened_ = nullptr;
}

void GhostRecorder::OnRunStarted() {
  const GameController* hub = GameController::Current();
  if (hub && hub->isTutorial) return;
  flight_.Clear();
  flight_.Reserve(kReservedSamples);
  const PlayerMovement* m = movement.Get();
  if (!m) return;
  startZ_ = RunZ(m->transform());
  recording_ = true;
  stepsToSample_ = 0;
}

void GhostRecorder::FixedUpdate() {
  if (!recording_) return;
  if (stepsToSample_ <= 0) {
    Sample();
    stepsToSample_ = stepsPerSample_;
  }
  --stepsToSample_;
}

void GhostRecorder::Sample() {
  const PlayerMovement* m = movement.Get();
  if (!m || flight_.size() >= GhostRecording::kMaxSamples) return;
  const sky::Vector3 p = m->transform()->position();
  flight_.Add(p.x, p.y, RunZ(m->transform()) - startZ_);
}

void GhostRecorder::OnGameOver() {
  if (!recording_) return;
  // The closing sample is taken off the regular beat, so distance() reaches the point where the
  // run ended.
  Sample();
  recording_ = false;
  KeepIfBest();
}

void GhostRecorder::KeepIfBest() {
  if (flight_.size() < 2) return;
  const std::string stored = sky::PlayerPrefs::GetString(GamePreferences::BestRunGhostKey);
  // An equal distance leaves the stored run in place.
  if (!stored.empty()) {
    std::string error;
    const std::optional<GhostRecording> best = GhostRecording::Decode(stored, error);
    // One that cannot be read any more gives way to this run.
    if (best && best->distance() >= flight_.distance()) return;
  }
  sky::PlayerPrefs::SetString(GamePreferences::BestRunGhostKey, flight_.Encode());
  sky::Log::Info(fmt::format("Ghost: this run ({:.0f} m) is the best yet; it flies beside the next ones",
                             flight_.distance()));
}

void GhostRecorder::Fields(sky::FieldVisitor& v) { v("movement", movement); }

}  // namespace skyvane
