/*
 * Playback is set up once at the player's first move and then computed from elapsed time, so a
 * slow frame skips ahead instead of falling behind. The stored run is decoded into flight_ at that
 * moment, so a better run saved at game over shows up from the next start. LateUpdate places the
 * ghost until the flight's duration has passed; that, game over and disabling all end in Land.
 */
#include "game/run/GhostRunner.h"

#include <fmt/format.h>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "platform/anim/Animator.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace skyvane {

void GhostRunner::Awake() {
  if (!movement) movement = GetComponent<PlayerMovement>();
  Dress();
  if (sky::GameObject* g = ghost.Get()) g->SetActive(false);
}

void GhostRunner::Dress() {
  sky::GameObject* g = ghost.Get();
  if (!g) return;
  std::shared_ptr<sky::Material> glass = sky::Resources::Load<sky::Material>(ghostMaterial);
  if (!glass) {
    sky::Log::Warning(fmt::format("GhostRunner: there is no material '{}'; the ghost keeps its own", ghostMaterial));
    return;
  }
  // One entry per existing slot: three slots get the same material three times, and a renderer
  // with none still gets one.
  for (sky::Renderer* r : g->GetComponentsInChildren<sky::Renderer>(true))
    r->set_sharedMaterials(std::vector<sky::MaterialPtr>(std::max<size_t>(1, r->sharedMaterials().size()), glass));
}

void GhostRunner::OnEnable() {
  EventManager::OnGameOver.Add(this, &GhostRunner::OnGameOver);
  if (PlayerMovement* m = movement.Get()) {
    m->PlayerHasMoved.Add(this, &GhostRunner::OnRunStarted);
    listened_ = m;
  }
}

void GhostRunner::OnDisable() {
  EventManager::OnGameOver.Remove(this, &GhostRunner::OnGameOver);
  if (PlayerMovement* m = listened_.Get()) m->PlayerHasMoved.Remove(this, &GhostRunner::OnRunStarted);
  listened_ = nullptr;
  // LateUpdate stops while this is disabled, so the ghost would otherwise hang in place on the
  // track.
  Land();
}

void GhostRunner::OnRunStarted() {
  const GameController* hub = GameController::Current();
  if ((hub && hub->isTutorial) || !GamePreferences::IsGhostOn() || !ghost || !listened_) return;
  const std::string stored = sky::PlayerPrefs::GetString(GamePreferences::BestRunGhostKey);
  if (stored.empty()) return;
  std::string error;
  std::optional<GhostRecording> best = GhostRecording::Decode(stored, error);
  if (!best) {
    // The next run that ends replaces it.
    sky::Log::Warning(fmt::format("Ghost: the stored best run cannot be read ({}); this run has no ghost", error));
    return;
  }
  flight_ = std::move(*best);
  startTime_ = sky::Time::timeAsDouble();
  // Position plus world origin, to match the frame that Place converts back from.
  startZ_ = static_cast<double>(listened_->transform()->position().z) + sky::Engine::Current().worldOrigin().z;
  flying_ = true;
  sky::GameObject* g = ghost.Get();
  // Placed before it is activated, so it does not appear where the last flight left it.
  Place(0.0);
  g->SetActive(true);
  if (auto* anim = g->GetComponentInChildren<sky::Animator>()) anim->SetBool(kIsMoving, true);
}

void GhostRunner::LateUpdate() {
  if (!flying_) return;
  const double seconds = sky::Time::timeAsDouble() - startTime_;
  // The best run ended here: its ghost is gone, the way the run went.
  if (seconds > flight_.duration()) {
    Land();
    return;
  }
  Place(seconds);
}

void GhostRunner::Place(double seconds) {
  sky::GameObject* g = ghost.Get();
  if (!g) {
    flying_ = false;
    return;
  }
  const GhostRecording::Pose pose = flight_.At(seconds);
  // Undoes the origin added to startZ_, using its value now: start 5, pose 1200 and origin 1000
  // give 205. The sum stays in double until the origin is off, which keeps fine steps far down the
  // track.
  const double z = startZ_ + pose.z - sky::Engine::Current().worldOrigin().z;
  g->transform()->set_position({pose.x, pose.y, static_cast<float>(z)});
}

void GhostRunner::OnGameOver() { Land(); }

void GhostRunner::Land() {
  flying_ = false;
  if (sky::GameObject* g = ghost.Get()) g->SetActive(false);
}

void GhostRunner::Fields(sky::FieldVisitor& v) {
  v("ghost", ghost);
  v("movement", movement);
  v("ghostMaterial", ghostMaterial);
}

}  // namespace skyvane
