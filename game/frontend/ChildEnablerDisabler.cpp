/*
 * Records the children of its object, positions in Awake and references in Start, and replays that
 * record at each enable. The two lists are matched by index, so both follow the order of the
 * transform's children. An enable that comes before Start finds no references and changes nothing.
 */
#include "game/frontend/ChildEnablerDisabler.h"

#include "platform/physics/BoxCollider.h"

namespace skyvane {

void ChildEnablerDisabler::Awake() {
  totalChildren.clear();
  childPositionsList.clear();
  if (!cacheChildPositions) return;
  for (sky::Transform* child : transform()->children()) childPositionsList.push_back(child->localPosition());
}

void ChildEnablerDisabler::Start() {
  totalChildren.clear();
  for (sky::Transform* child : transform()->children()) totalChildren.emplace_back(child->gameObject());
}

void ChildEnablerDisabler::OnEnable() {
  for (size_t i = 0; i < totalChildren.size(); ++i) {
    sky::GameObject* child = totalChildren[i].Get();
    if (!child) continue;  // destroyed since: nothing to restore
    // Children added between creation and the first frame have no recorded position; they keep theirs.
    if (i < childPositionsList.size()) child->transform()->set_localPosition(childPositionsList[i]);
    child->transform()->set_localScale(sky::Vector3::one());
    if (auto* box = child->GetComponent<sky::BoxCollider>()) box->set_enabled(true);
    // Switched on last, so the child's own enable code already meets the restored position, scale
    // and collider.
    child->SetActive(true);
  }
}

void ChildEnablerDisabler::OnDisable() {
  for (const auto& ref : totalChildren)
    if (sky::GameObject* child = ref.Get()) child->SetActive(false);
}

void ChildEnablerDisabler::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("cacheChildPositions", cacheChildPositions);
}

}  // namespace skyvane
