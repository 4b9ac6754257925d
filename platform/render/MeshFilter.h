// Holds the mesh an object draws. In scene files "mesh" names a built-in shape ("Cube", "Sphere", "Capsule",
// "Cylinder", "Plane", "Quad") or a mesh resource.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/render/Mesh.h"

namespace sky {

template <>
struct FieldCodec<std::shared_ptr<Mesh>, void> {
  static constexpr const char* Name = "mesh";
  static void Read(std::shared_ptr<Mesh>& f, const Json& j, ReadContext& ctx);
  static void Write(const std::shared_ptr<Mesh>& f, Json& j, WriteContext&) {
    if (f) j = f->name();
    else j = nullptr;
  }
};

class MeshFilter : public Component {
 public:
  const MeshPtr& sharedMesh() const { return mesh_; }
  const MeshPtr& mesh() const { return mesh_; }
  void set_sharedMesh(MeshPtr m) { mesh_ = std::move(m); }
  void set_mesh(MeshPtr m) { mesh_ = std::move(m); }

  void Fields(FieldVisitor& v) override {
    Component::Fields(v);
    v("mesh", mesh_);
  }

 private:
  MeshPtr mesh_;
};

}  // namespace sky
