// What draws: the renderer base with its materials, and the mesh and line renderers.
// `sharedMaterial` is the material as loaded, shared with every renderer that uses it; `material` gives this
// renderer its own copy on first access, so later changes touch this renderer only.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/render/Material.h"

namespace sky {

class Renderer : public Behaviour {
 public:
  ~Renderer() override;

  // The first material (null when there is none).
  MaterialPtr sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void set_sharedMaterial(MaterialPtr m);
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void set_sharedMaterials(std::vector<MaterialPtr> m);
  // This renderer's own copy of the first material, made on first access (null when there is none).
  MaterialPtr material();
  void set_material(MaterialPtr m) { set_sharedMaterial(std::move(m)); }
  const std::vector<MaterialPtr>& materials();

  // World-space box around what this renderer draws.
  virtual Bounds bounds() const = 0;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // Renderers that are enabled on active objects, in no particular order (the render system walks them).
  static const std::vector<Renderer*>& Active();

 protected:
  Renderer() = default;

 private:
  MaterialPtr Instance(size_t slot);

  std::vector<MaterialPtr> materials_;
  std::vector<bool> owned_;  // slot holds a copy this renderer made
  int32_t activeIndex_ = -1;
};

class MeshRenderer : public Renderer {
 public:
  // The mesh's own bounds carried through the object's world matrix (exact for rotations and scales);
  // an object without a mesh gives a zero-size box at its position.
  Bounds bounds() const override;
  Bounds localBounds() const;

 protected:
  friend struct ComponentAccess;
  MeshRenderer() = default;
};

class LineRenderer : public Renderer {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  void set_positionCount(int n) { positions_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  void SetPosition(int index, Vector3 p);
  Vector3 GetPosition(int index) const;
  void SetPositions(const Vector3* points, int count);
  const std::vector<Vector3>& positions() const { return positions_; }

  float startWidth = 1, endWidth = 1, widthMultiplier = 1;
  Color startColor = Color::white(), endColor = Color::white();
  // When off, points are in the object's local space.
  bool useWorldSpace = true;

  // The points in world space, in a buffer kept between calls.
  const std::vector<Vector3>& WorldPositions() const;
  Bounds bounds() const override;
  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  LineRenderer() = default;

 private:
  std::vector<Vector3> positions_;
  mutable std::vector<Vector3> world_;
};

}  // namespace sky
