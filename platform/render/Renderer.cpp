/*
 * Keeps the list of enabled renderers, the material slots each one holds, and the points and
 * bounds of what they draw. Enabling appends a renderer to a shared list and disabling takes it
 * out again, with each renderer remembering its own position. Two parallel arrays, materials_ and
 * owned_, describe the slots: the setters store shared materials, while material() and materials()
 * put private copies in their place. Both bounds() overrides end in world space.
 */
#include "platform/render/Renderer.h"

#include <fmt/format.h>

#include "platform/core/EngineLocal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"

namespace sky {

// Null clears the field, while a value of another type reports an error and leaves the field as it
// was. Built-in names are tried before assets, so a built-in mesh wins over an asset of the same
// name.
void FieldCodec<std::shared_ptr<Mesh>, void>::Read(std::shared_ptr<Mesh>& f, const Json& j, ReadContext& ctx) {
  if (j.is_null()) {
    f.reset();
    return;
  }
  if (!j.is_string()) {
    ctx.Error(std::string("expected a mesh name, got ") + JsonTypeName(j));
    return;
  }
  std::string name = j.get<std::string>();
  if (MeshPtr builtin = Primitives::Builtin(name)) {
    f = builtin;
    return;
  }
  f = std::dynamic_pointer_cast<Mesh>(LoadAssetForField(typeid(Mesh), name, ctx));
}

namespace {
EngineLocal<std::vector<Renderer*>> g_activeList;
std::vector<Renderer*>& ActiveList() { return g_activeList.Get(); }
}  // namespace

const std::vector<Renderer*>& Renderer::Active() { return ActiveList(); }

Renderer::~Renderer() {
  // A renderer destroyed while still enabled would leave a dangling pointer in the list.
  if (activeIndex_ >= 0) OnDisable();
}

void Renderer::OnEnable() {
  if (activeIndex_ >= 0) return;
  activeIndex_ = static_cast<int32_t>(ActiveList().size());
  ActiveList().push_back(this);
}

// Removes in constant time by moving the last entry into the freed place: [A, B, C] without A
// becomes [C, B], and C's index becomes 0. The -1 is written last because this renderer may itself
// be the last entry.
void Renderer::OnDisable() {
  if (activeIndex_ < 0) return;
  auto& list = ActiveList();
  Renderer* last = list.back();
  list[activeIndex_] = last;
  last->activeIndex_ = activeIndex_;
  list.pop_back();
  activeIndex_ = -1;
}

void Renderer::set_sharedMaterial(MaterialPtr m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    owned_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    owned_[0] = false;
  }
}

void Renderer::set_sharedMaterials(std::vector<MaterialPtr> m) {
  materials_ = std::move(m);
  owned_.assign(materials_.size(), false);
}

// Copies the slot's material the first time and marks it owned, so later calls return the same
// copy. An empty or out-of-range slot gives null.
MaterialPtr Renderer::Instance(size_t slot) {
  if (slot >= materials_.size() || !materials_[slot]) return nullptr;
  if (!owned_[slot]) {
    auto copy = std::make_shared<Material>(*materials_[slot]);
    copy->set_name(materials_[slot]->name() + " (Instance)");
    materials_[slot] = std::move(copy);
    owned_[slot] = true;
  }
  return materials_[slot];
}

MaterialPtr Renderer::material() { return Instance(0); }

const std::vector<MaterialPtr>& Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) Instance(i);
  return materials_;
}

void Renderer::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  // Reading can change the number of slots, and Instance indexes both arrays, so owned_ must be
  // resized after this.
  v("materials", materials_);
  // A copy made by Instantiate shares its template's materials until it asks for its own.
  owned_.assign(materials_.size(), false);
}

Bounds MeshRenderer::localBounds() const {
  auto* filter = gameObject()->GetComponent<MeshFilter>();
  return filter && filter->sharedMesh() ? filter->sharedMesh()->bounds() : Bounds();
}

Bounds MeshRenderer::bounds() const { return localBounds().Transformed(transform()->localToWorldMatrix()); }

void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= positionCount()) {
    Log::Error(fmt::format("LineRenderer on '{}': position index {} is out of range (count {})",
                           gameObject()->name(), index, positionCount()));
    return;
  }
  positions_[index] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero();
  return positions_[index];
}

// Replaces all points; a count of 0 clears the line, and a negative count changes nothing.
void LineRenderer::SetPositions(const Vector3* points, int count) {
  if (count < 0 || (count > 0 && points == nullptr)) return;
  positions_.assign(points, points + count);
}

const std::vector<Vector3>& LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions_;
  // The buffer is refilled on every call, so a returned reference shows the newest result, not a
  // snapshot.
  world_.resize(positions_.size());
  const Matrix4x4& m = transform()->localToWorldMatrix();
  for (size_t i = 0; i < positions_.size(); ++i) world_[i] = m.MultiplyPoint3x4(positions_[i]);
  return world_;
}

Bounds LineRenderer::bounds() const {
  const auto& pts = WorldPositions();
  Bounds b;
  if (pts.empty()) {
    b.center = transform()->position();
    return b;
  }
  Vector3 mn = pts[0], mx = pts[0];
  for (const Vector3& p : pts) {
    mn = Vector3::Min(mn, p);
    mx = Vector3::Max(mx, p);
  }
  // Half the widest end: widths 1 and 3 with multiplier 0.5 pad the box by 0.75 on every side.
  float pad = std::max(startWidth, endWidth) * widthMultiplier * 0.5f;
  b.SetMinMax(mn - Vector3(pad, pad, pad), mx + Vector3(pad, pad, pad));
  return b;
}

void LineRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  v("positions", positions_);
  v("startWidth", startWidth);
  v("endWidth", endWidth);
  v("widthMultiplier", widthMultiplier);
  v("startColor", startColor);
  v("endColor", endColor);
  v("useWorldSpace", useWorldSpace);
}

}  // namespace sky
