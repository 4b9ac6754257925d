#include "game/track/PatchTrack.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/render/Renderer.h"

namespace skyvane {

float PatchTrack::PatchLength(const sky::Transform* patch) {
  if (!patch) return 0.0f;
  const sky::MeshRenderer* renderer =
      patch->childCount() > 0 ? patch->GetChild(0)->gameObject()->GetComponent<sky::MeshRenderer>() : nullptr;
  if (!renderer) {
    sky::Log::Error(fmt::format("Patch '{}' has no mesh renderer on its first child; its length counts as 0",
                                patch->gameObject()->name()));
    return 0.0f;
  }
  // Size does not depend on place: the bounds are carried through the world matrix without its translation,
  // which at a large z would round both faces away.
  sky::Matrix4x4 m = renderer->transform()->localToWorldMatrix();
  m.at(0, 3) = m.at(1, 3) = m.at(2, 3) = 0.0f;
  return renderer->localBounds().Transformed(m).size().z;
}

double PatchTrack::FrontStart(const sky::Transform* front) const {
  const float z = front->position().z;
  // The world's shifts round the float place, not the kept one: a millimetre apart is still the same place.
  if (front == frontPlaced_.Get() && std::fabs(frontStart_ - static_cast<double>(z)) < 1e-3) return frontStart_;
  return z;
}

void PatchTrack::OnWorldShift(sky::Vector3 delta) { frontStart_ += static_cast<double>(delta.z); }

void PatchTrack::PlaceAtFront(sky::Transform* patch) {
  sky::Transform* last = m_LastTf.Get();
  if (!patch) return;
  if (!last) {
    sky::Log::Warning(fmt::format("Track: no front patch to place '{}' after; it stays where it is",
                                  patch->gameObject()->name()));
    m_LastTf = patch;
    return;
  }
  frontStart_ = FrontStart(last) + static_cast<double>(PatchLength(last));
  frontPlaced_ = patch;
  patch->set_position({0.0f, 0.0f, static_cast<float>(frontStart_)});
  m_LastTf = patch;
}

void PatchTrack::AdoptPatches(const PatchList& activePatches, const PatchList& specialPatches,
                              const PatchList& triggers, bool retireOld) {
  if (retireOld) {
    // Objects of an environment that has meanwhile been unloaded are gone; they are skipped.
    for (const auto& trigger : ActivePatchesTriggers)
      if (sky::GameObject* go = trigger.Get()) go->SetActive(false);
    if (m_LastPatch >= 0 && m_LastPatch < static_cast<int32_t>(ActivePatches.size())) {
      if (sky::GameObject* front = ActivePatches[static_cast<size_t>(m_LastPatch)].Get()) m_LastTf = front->transform();
    }
  }
  ActivePatches = activePatches;
  SpecialPatches = specialPatches;
  ActivePatchesTriggers = triggers;
  m_CurrentPatch = 0;
  m_LastPatch = static_cast<int32_t>(ActivePatches.size()) - 1;
  if (ActivePatches.empty()) sky::Log::Error("Track: an environment handed over no patches");
  if (!IsFirstEnvironment) {
    for (const auto& patch : ActivePatches)
      if (sky::GameObject* go = patch.Get()) PlaceAtFront(go->transform());
  }
  IsFirstEnvironment = false;
}

bool PatchTrack::RecycleOldestPatch() {
  const int32_t count = static_cast<int32_t>(ActivePatches.size());
  if (count == 0) {
    sky::Log::Warning("Track: no patches to recycle");
    return false;
  }
  if (m_CurrentPatch < 0 || m_CurrentPatch >= count) m_CurrentPatch = 0;
  if (m_LastPatch < 0 || m_LastPatch >= count) m_LastPatch = (m_CurrentPatch + count - 1) % count;

  sky::GameObject* oldest = ActivePatches[static_cast<size_t>(m_CurrentPatch)].Get();
  if (!oldest || oldest->CompareTag(kSpecialPatchTag)) {
    // The patch leaves the ring where it lies and the ring closes over it: the next patch slides into the
    // current slot, and the front index follows the shift so it still names the same patch.
    if (!oldest) sky::Log::Warning("Track: a patch of the ring was destroyed; it leaves the ring");
    ActivePatches.erase(ActivePatches.begin() + m_CurrentPatch);
    const int32_t remaining = count - 1;
    if (m_LastPatch > m_CurrentPatch) --m_LastPatch;
    if (remaining == 0) {
      m_CurrentPatch = 0;
      m_LastPatch = -1;
    } else {
      if (m_CurrentPatch >= remaining) m_CurrentPatch = 0;
      if (m_LastPatch < 0 || m_LastPatch >= remaining) m_LastPatch = (m_CurrentPatch + remaining - 1) % remaining;
    }
    return false;
  }

  if (sky::GameObject* front = ActivePatches[static_cast<size_t>(m_LastPatch)].Get()) m_LastTf = front->transform();
  PlaceAtFront(oldest->transform());
  m_LastPatch = m_CurrentPatch;
  m_CurrentPatch = (m_CurrentPatch + 1) % count;
  return true;
}

void PatchTrack::RemovePreviousEnvironment() {
  const int loaded = sky::SceneManager::sceneCount();
  if (loaded > 2) sky::SceneManager::UnloadSceneAsync(sky::SceneManager::GetSceneAt(loaded - 2));
}

}  // namespace skyvane
