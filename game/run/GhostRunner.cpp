#include "game/run/GhostRunner.h"

#include <fmt/format.h>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "platform/anim/Animator.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace skyvane {

void GhostRunner::Awake() {
  if (!movement) movement = GetComponent<PlayerMovement>();
  Dress();
  if (sky::GameObject* g = ghost.Get()) g->SetActive(false);
}

namespace {

// The avatar's parts as one mesh in the ghost's own frame, in the pose they stand in now. A translucent part is a
// draw of its own, and an avatar is some thirty of them: one glass body is one draw.
sky::MeshPtr MergedBody(sky::GameObject* ghost) {
  auto body = std::make_shared<sky::Mesh>();
  std::vector<sky::Vector3> vertices, normals;
  std::vector<sky::Vector2> uv;
  std::vector<uint32_t> triangles;
  const sky::Matrix4x4 toGhost = ghost->transform()->worldToLocalMatrix();
  // The ghost waits inactive until a run starts: its parts are looked up inactive too.
  for (sky::MeshFilter* filter : ghost->GetComponentsInChildren<sky::MeshFilter>(true)) {
    const sky::Mesh* part = filter->sharedMesh().get();
    const sky::MeshRenderer* shown = filter->GetComponent<sky::MeshRenderer>();
    if (!part || !shown || !shown->enabled()) continue;
    const sky::Matrix4x4 m = toGhost * filter->transform()->localToWorldMatrix();
    const auto first = static_cast<uint32_t>(vertices.size());
    const bool hasNormals = part->normals().size() == part->vertices().size();
    const bool hasUv = part->uv().size() == part->vertices().size();
    for (size_t i = 0; i < part->vertices().size(); ++i) {
      vertices.push_back(m.MultiplyPoint3x4(part->vertices()[i]));
      normals.push_back(hasNormals ? m.MultiplyVector(part->normals()[i]).normalized() : sky::Vector3::up());
      uv.push_back(hasUv ? part->uv()[i] : sky::Vector2{});
    }
    for (uint32_t index : part->indices()) triangles.push_back(first + index);
  }
  body->SetVertices(std::move(vertices));
  body->SetNormals(std::move(normals));
  body->SetUVs(std::move(uv));
  body->SetTriangles(triangles, 0);
  return body;
}

}  // namespace

void GhostRunner::Dress() {
  sky::GameObject* g = ghost.Get();
  if (!g) return;
  std::shared_ptr<sky::Material> glass = sky::Resources::Load<sky::Material>(ghostMaterial);
  if (!glass) {
    sky::Log::Warning(fmt::format("GhostRunner: there is no material '{}'; the ghost keeps its own", ghostMaterial));
    return;
  }
  // The ghost keeps the pose it stands in: its parts stop drawing and animating, the merged body draws them.
  sky::MeshPtr merged = MergedBody(g);
  for (sky::Renderer* r : g->GetComponentsInChildren<sky::Renderer>(true)) r->set_enabled(false);
  for (sky::Animator* a : g->GetComponentsInChildren<sky::Animator>(true)) a->set_enabled(false);
  sky::GameObject* body = sky::GameObject::Create("Ghost Body");
  body->transform()->SetParent(g->transform(), false);
  body->AddComponent<sky::MeshFilter>()->set_sharedMesh(std::move(merged));
  body->AddComponent<sky::MeshRenderer>()->set_sharedMaterial(std::move(glass));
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
  startZ_ = static_cast<double>(listened_->transform()->position().z) + sky::Engine::Current().worldOrigin().z;
  flying_ = true;
  sky::GameObject* g = ghost.Get();
  Place(0.0);
  g->SetActive(true);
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
