// Position, rotation and scale of an object, and the parent-child hierarchy. World values are cached and
// recomputed lazily; changing a transform marks its whole subtree dirty.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace sky {

enum class Space : int32_t { World = 0, Self = 1 };

class Transform : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q);
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  void set_forward(Vector3 f) { set_rotation(Quaternion::LookRotation(f)); }

  void Translate(Vector3 t, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
  void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float angle);
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform* target, Vector3 worldUp = Vector3::up());

  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
  Vector3 InverseTransformVector(Vector3 v) const;
  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  // Hierarchy. SetParent keeps the world pose by default, like the engines the game was designed for.
  Transform* parent() const { return parent_; }
  void set_parent(Transform* p) { SetParent(p, true); }
  void SetParent(Transform* p, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // Finds a descendant by name or by a "Child/Grandchild" path.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* p) const;
  void DetachChildren();
  const std::vector<Transform*>& children() const { return children_; }

  // Set whenever this transform or one of its ancestors changes; code that caches world poses clears it.
  bool hasChanged() const { return hasChanged_; }
  void set_hasChanged(bool v) { hasChanged_ = v; }
  // Bumped on every change of the world pose (own or inherited); cheap "did it move" checks.
  uint32_t worldVersion() const;

  void Fields(FieldVisitor& v) override;

  // Whether a root with this transform moves when the world is shifted back towards the origin. Interface laid
  // out on the screen answers false.
  virtual bool MovesWithWorld() const { return true; }

 protected:
  friend class GameObject;
  friend class Engine;
  Transform() = default;
  friend struct ComponentAccess;
  // A change of this transform's own pose or parent: its subtree is dirty and the engine lists it as changed.
  void MarkDirty();
  // Called after the parent changed; `worldPositionStays` tells whether the world pose was kept (rectangles
  // then take their anchored position from the new pose) or the local one.
  virtual void OnParentChanged(bool worldPositionStays) {}
  virtual void OnTransformChildrenChanged() {}

 private:
  void UpdateWorld() const;
  void AttachTo(Transform* newParent, int siblingIndex);
  void MarkSubtreeDirty();
  // Puts this transform on the engine's list of changed transforms, once until the list is taken.
  void NoteChanged();

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_;
  mutable bool dirty_ = true;
  mutable uint32_t worldVersion_ = 0;
  bool hasChanged_ = true;
  // Its place in the engine's list of changed transforms; -1 while not listed.
  int32_t changedIndex_ = -1;
};

}  // namespace sky
