/*
 * Stores each pose as local values and derives the world pose on demand. Setters write the local
 * values, converting world input through the parent, then MarkDirty lists the transform with the
 * engine and flags its subtree. The next world read runs UpdateWorld, which refreshes the
 * ancestors before the node itself. Reparenting also keeps the engine's root lists, scene
 * membership and active state in step with the parent links.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace sky {

void Transform::MarkDirty() {
  NoteChanged();
  MarkSubtreeDirty();
}

void Transform::MarkSubtreeDirty() {
  hasChanged_ = true;
  // Own flag and version change even when the node is already dirty; only the walk to the children
  // is skipped.
  ++worldVersion_;
  // A dirty transform's descendants are dirty too (a clean child implies a clean parent), so the walk can
  // stop at the first dirty node.
  if (dirty_) return;
  dirty_ = true;
  for (Transform* c : children_) c->MarkSubtreeDirty();
}

void Transform::NoteChanged() {
  // Only the transform that changed is listed: what reads the list walks its subtree.
  if (changedIndex_ < 0 && Engine::HasCurrent()) Engine::Current().NoteTransformChanged(this);
}

// Adding the ancestors' counters makes a parent's move visible even where the dirty walk stopped
// early. With own 2 and parent 3 the sum is 5; moving the parent gives 7 if both were clean, 6 if
// both were dirty. Compare sums for difference only, as the step is not a count of moves.
uint32_t Transform::worldVersion() const {
  uint32_t v = worldVersion_;
  for (const Transform* p = parent_; p; p = p->parent_) v += p->worldVersion_;
  return v;
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // The parent must be clean before its matrix is used, and before this node's flag clears;
    // otherwise a clean child could sit under a dirty parent and miss later changes.
    parent_->UpdateWorld();
    world_ = parent_->world_ * local;
    worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

void Transform::set_localPosition(Vector3 p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::set_localRotation(Quaternion q) {
  localRotation_ = q.normalized();
  MarkDirty();
}

void Transform::set_localScale(Vector3 s) {
  localScale_ = s;
  MarkDirty();
}

Vector3 Transform::position() const {
  UpdateWorld();
  return {world_.at(0, 3), world_.at(1, 3), world_.at(2, 3)};
}

void Transform::set_position(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  MarkDirty();
}

Quaternion Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::set_rotation(Quaternion q) {
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  MarkDirty();
}

// Multiplies scales axis by axis and ignores rotations between levels, so it is only approximate
// under rotated, unevenly scaled parents.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

// Converts both values against the parent, then marks the subtree once instead of twice.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
  localPosition_ = p;
  localRotation_ = q.normalized();
  MarkDirty();
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const { return localToWorldMatrix().inverse().MultiplyPoint3x4(p); }

Vector3 Transform::InverseTransformVector(Vector3 v) const { return localToWorldMatrix().inverse().MultiplyVector(v); }

// In Self space the offset is turned by the rotation but not scaled, so its length stays in world
// units.
void Transform::Translate(Vector3 t, Space relativeTo) {
  if (relativeTo == Space::World) set_position(position() + t);
  else set_position(position() + TransformDirection(t));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(Vector3 eulers, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self) set_localRotation(localRotation_ * q);
  else set_rotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self) {
    set_rotation(rotation() * Quaternion::AngleAxis(angle, axis));
  } else {
    set_rotation(Quaternion::AngleAxis(angle, axis) * rotation());
  }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  Vector3 p = position();
  // The offset from the pivot is turned, then added back: pivot x = 1, position x = 3 and 180
  // degrees about y turn offset 2 into -2, giving x = -1.
  set_position(point + q * (p - point));
  set_rotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  Vector3 d = worldPosition - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (d.sqrMagnitude() < 1e-12f) return;
  set_rotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
  if (target) LookAt(target->position(), worldUp);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child out of bounds");
  return children_[index];
}

// Each path part is matched against direct children only, and the first match is final: a later
// sibling of the same name is not tried if the rest of the path fails. An empty path gives
// nullptr.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  SceneData* s = gameObject()->sceneData();
  if (!s) return 0;
  auto it = std::find(s->roots.begin(), s->roots.end(), gameObject());
  return static_cast<int>(it - s->roots.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto move = [&](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the index refers to the list without the item: moving a to 2 in
    // [a, b, c, d] gives [b, c, a, d]. Oversized indices append, which SetAsLastSibling relies on.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, item);
  };
  if (parent_) {
    move(parent_->children_, this);
    parent_->OnTransformChildrenChanged();
  } else if (SceneData* s = gameObject()->sceneData()) {
    move(s->roots, gameObject());
  }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* p) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

// Changes only the parent link and child lists; root lists, scene, pose and active state are left
// to SetParent.
void Transform::AttachTo(Transform* newParent, int siblingIndex) {
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_->OnTransformChildrenChanged();
  }
  parent_ = newParent;
  if (newParent) {
    auto& sib = newParent->children_;
    if (siblingIndex < 0 || siblingIndex > static_cast<int>(sib.size())) sib.push_back(this);
    else sib.insert(sib.begin() + siblingIndex, this);
    newParent->OnTransformChildrenChanged();
  }
}

// Order matters here: the world pose and version are read while the old parent is still linked,
// and the hooks and activation run once the links and pose are final.
void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  if (p && p->IsChildOf(this)) return;  // would make a cycle
  GameObject* go = gameObject();
  Engine& engine = Engine::Current();
  Vector3 wp;
  Quaternion wr;
  Vector3 ws;
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  // Example: own 3 and old ancestors 5 make 8. Own becomes 3 + 8 + 1 = 12, so even under a new
  // parent whose sum is 0 the total exceeds 8.
  uint32_t before = worldVersion();
  if (!parent_) engine.DetachRoot(go);
  AttachTo(p, -1);
  if (p) {
    SceneData* target = p->gameObject()->sceneData();
    if (target != go->sceneData()) engine.MoveToScene(go, target);
  } else {
    engine.AddRoot(go, go->sceneData());
  }
  // Keep the inherited part of the version monotonic across the move.
  worldVersion_ += before + 1;
  // With the flag still set, MarkDirty would stop here and not reach the children.
  dirty_ = false;
  MarkDirty();
  if (worldPositionStays) {
    localPosition_ = p ? p->InverseTransformPoint(wp) : wp;
    localRotation_ = (p ? Quaternion::Inverse(p->rotation()) * wr : wr).normalized();
    Vector3 ps = p ? p->lossyScale() : Vector3::one();
    // Divides out the parent's scale: world 6 under parent 2 gives local 3. An axis where the
    // parent is 0 keeps the world value, avoiding a division by zero.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    dirty_ = false;
    MarkDirty();
  }
  OnParentChanged(worldPositionStays);
  // A root has no parent to switch it off, so it counts as having an active one.
  bool parentActive = p ? p->gameObject()->activeInHierarchy() : true;
  engine.PropagateActive(go, parentActive);
}

// The subtree is marked after every visit, whether or not the visitor changed a value.
void Transform::Fields(FieldVisitor& v) {
  v("localPosition", localPosition_);
  v("localRotation", localRotation_);
  v("localScale", localScale_);
  // Values read straight into the fields bypass the setters; the cached world pose must follow.
  dirty_ = false;
  MarkDirty();
}

}  // namespace sky
