#include "game/run/BlobShadows.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace skyvane {
namespace {

constexpr const char* kModeSetting = "SKYVANE_SHADOWS";
// Lifted off the floor so the disc never fights the floor's depth.
constexpr float kLift = 0.03f;
constexpr int kTextureSize = 64;

std::optional<ShadowMode>& ChosenMode() {
  static std::optional<ShadowMode> mode;
  return mode;
}

// One soft disc: dark in the middle, falling smoothly to nothing at the rim, so a blob never shows an edge.
sky::TexturePtr RadialTexture() {
  auto tex = std::make_shared<sky::Texture2D>(kTextureSize, kTextureSize);
  const float half = kTextureSize * 0.5f;
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - half) / half;
      const float dy = (static_cast<float>(y) + 0.5f - half) / half;
      const float r2 = std::min(1.0f, dx * dx + dy * dy);
      const float a = (1.0f - r2) * (1.0f - r2);
      tex->SetPixel(x, y, sky::Color(0.0f, 0.0f, 0.0f, a));
    }
  tex->SetWrapMode(sky::TextureWrapMode::Clamp);
  tex->Apply();
  return tex;
}

}  // namespace

std::optional<ShadowMode> BlobShadows::ParseMode(std::string_view text) {
  if (text == "map") return ShadowMode::ShadowMap;
  if (text == "blob") return ShadowMode::Blob;
  if (text == "none") return ShadowMode::None;
  return std::nullopt;
}

ShadowMode BlobShadows::Mode() {
  std::optional<ShadowMode>& mode = ChosenMode();
  if (!mode) {
    mode = ShadowMode::Blob;
    if (const char* setting = std::getenv(kModeSetting); setting && *setting) {
      if (auto parsed = ParseMode(setting)) mode = parsed;
      else
        sky::Log::Warning(fmt::format("Shadows: unknown {} '{}' (map, blob or none); blob shadows are used",
                                      kModeSetting, setting));
    }
  }
  return *mode;
}

void BlobShadows::SetMode(ShadowMode mode) { ChosenMode() = mode; }

void BlobShadows::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("casterLayers", casterLayers.value);
  v("floorLayers", floorLayers.value);
  v("fadeHeight", fadeHeight);
  v("darkness", darkness);
  v("topScale", topScale);
  v("spread", spread);
  v("maxBlobs", maxBlobs);
}

void BlobShadows::Awake() {
  maxBlobs = std::max(0, maxBlobs);
  quad_ = sky::Primitives::Quad(1.0f);
  sky::TexturePtr texture = RadialTexture();
  // A queue just ahead of the other see-through things: the blobs lie on the floor under all of them, and each
  // darkness step stays one unbroken run however the blobs sort by depth.
  const sky::ShaderPtr shader = sky::Shader::Find("Unlit/Transparent");
  for (int s = 0; s < kDarknessSteps; ++s) {
    auto m = std::make_shared<sky::Material>(shader);
    m->SetMainTexture(texture);
    m->SetColor(sky::Color(0.0f, 0.0f, 0.0f, darkness * static_cast<float>(s + 1) / kDarknessSteps));
    m->SetRenderQueue(sky::RenderQueue::Transparent - 50 + s);
    steps_[static_cast<size_t>(s)] = std::move(m);
  }
  const size_t n = static_cast<size_t>(maxBlobs);
  casters_.reserve(n);
  pool_.reserve(n);
  renderers_.reserve(n);
  shownInfo_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    sky::GameObject* blob = sky::GameObject::Create(fmt::format("Blob{}", i), transform());
    blob->set_layer(gameObject()->layer());
    blob->AddComponent<sky::MeshFilter>()->set_sharedMesh(quad_);
    auto* renderer = blob->AddComponent<sky::MeshRenderer>();
    renderer->set_sharedMaterial(steps_[0]);
    blob->SetActive(false);
    pool_.push_back(blob);
    renderers_.push_back(renderer);
  }
}

void BlobShadows::Start() { ApplyModeToLight(); }

void BlobShadows::OnDisable() { HideFrom(0); }

void BlobShadows::ApplyModeToLight() {
  sky::Light* sun = sky::Light::MainDirectional();
  if (!sun) return;
  // The scene says whether its light casts at all; the mode only takes the map away, never adds one.
  if (!lightRead_) {
    lightHadShadows_ = sun->shadows;
    lightRead_ = true;
  }
  sun->shadows = lightHadShadows_ && Mode() == ShadowMode::ShadowMap;
}

sky::Transform* BlobShadows::TopOfCaster(sky::Transform* t) const {
  // Up to the highest ancestor still on a caster layer: one blob for the whole avatar or obstacle, not one per
  // part, without merging every obstacle under a shared pool holder.
  while (sky::Transform* parent = t->parent()) {
    if (!casterLayers.Contains(parent->gameObject()->layer())) break;
    t = parent;
  }
  return t;
}

void BlobShadows::GatherCasters() {
  casters_.clear();
  for (sky::Renderer* r : sky::Renderer::Active()) {
    if (!casterLayers.Contains(r->gameObject()->layer())) continue;
    auto* mr = dynamic_cast<sky::MeshRenderer*>(r);
    if (!mr || mr->transform()->parent() == transform()) continue;
    sky::Transform* top = TopOfCaster(mr->transform());
    const sky::Bounds b = mr->bounds();
    auto it = std::find_if(casters_.begin(), casters_.end(), [&](const Caster& c) { return c.top == top; });
    if (it != casters_.end()) it->bounds.Encapsulate(b);
    else if (casters_.size() < static_cast<size_t>(maxBlobs)) casters_.push_back({top, b});
  }
}

bool BlobShadows::Place(const Caster& caster, int slot) {
  const sky::Bounds& b = caster.bounds;
  sky::RaycastHit hit;
  if (!sky::Physics::Raycast(b.center, sky::Vector3::down(), hit, b.extents.y + fadeHeight, floorLayers,
                             sky::QueryTriggerInteraction::Ignore))
    return false;
  const float height = std::max(0.0f, b.min().y - hit.point.y);
  const float t = fadeHeight > 0.0f ? height / fadeHeight : 1.0f;
  if (t >= 1.0f) return false;
  const int step = std::clamp(static_cast<int>(std::ceil((1.0f - t) * kDarknessSteps)), 1, kDarknessSteps);
  const float footprint = 2.0f * std::max(b.extents.x, b.extents.z);
  const float diameter = footprint * spread * (1.0f + (topScale - 1.0f) * t);
  sky::GameObject* blob = pool_[static_cast<size_t>(slot)];
  sky::Transform* bt = blob->transform();
  bt->set_position(hit.point + hit.normal * kLift);
  // The quad faces back; turned so it faces out of the floor, whatever the floor's slope.
  bt->set_rotation(sky::Quaternion::FromToRotation(sky::Vector3::back(), hit.normal));
  bt->set_localScale({diameter, diameter, 1.0f});
  renderers_[static_cast<size_t>(slot)]->set_sharedMaterial(steps_[static_cast<size_t>(step - 1)]);
  if (!blob->activeSelf()) blob->SetActive(true);
  shownInfo_[static_cast<size_t>(slot)] = {bt->position(), diameter,
                                           darkness * static_cast<float>(step) / kDarknessSteps, caster.top};
  return true;
}

void BlobShadows::HideFrom(int slot) {
  for (size_t i = static_cast<size_t>(slot); i < pool_.size(); ++i)
    if (pool_[i]->activeSelf()) pool_[i]->SetActive(false);
  shown_ = std::min(shown_, slot);
}

void BlobShadows::LateUpdate() {
  ApplyModeToLight();
  if (Mode() != ShadowMode::Blob) {
    HideFrom(0);
    return;
  }
  GatherCasters();
  int slot = 0;
  for (const Caster& c : casters_)
    if (Place(c, slot)) ++slot;
  HideFrom(slot);
  shown_ = slot;
}

}  // namespace skyvane
