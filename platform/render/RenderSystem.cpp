/*
 * Turns the active cameras, renderers, particles and overlays into per-camera draw lists and
 * passes them to the backend. OnRender queues the particle billboards, culls for each camera,
 * builds the overlay batch, then hashes all of it; if the hash equals the last drawn frame's and
 * the backend can keep its picture, nothing is drawn. Billboards share one array that the
 * per-camera batches point into, so it has to stay unchanged from gathering until drawing, and
 * OnEndOfFrame empties it. Fog and ambient settings are held per engine and replaced when a newly
 * active scene brings its own.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/EngineLocal.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameSignature.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystemRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"

namespace sky {

namespace {

struct Frustum {
  Vector4 planes[6];
  explicit Frustum(const Matrix4x4& vp) {
    auto row = [&](int r) { return Vector4(vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)); };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vector4 a, Vector4 b, float s) { return Vector4(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s); };
    // A point is inside when its clip x, y and z lie between -w and w, so each plane is the fourth
    // matrix row plus or minus one of the others, positive on the inner side. The planes are not
    // normalised: only the sign of a result means anything, not its size as a distance.
    planes[0] = add(r3, r0, 1);
    planes[1] = add(r3, r0, -1);
    planes[2] = add(r3, r1, 1);
    planes[3] = add(r3, r1, -1);
    planes[4] = add(r3, r2, 1);
    planes[5] = add(r3, r2, -1);
  }
  bool Intersects(const Bounds& b) const {
    for (const Vector4& p : planes) {
      float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
      // The reach of the box along the plane's normal. With plane (1, 0, 0, 1) and a centre at x =
      // -1.5, d is -0.5: an x extent of 0.25 gives -0.25 and the box is out, while 0.75 gives 0.25
      // and it stays. A box outside near a corner of the frustum may still pass, which costs a
      // draw but loses nothing visible.
      float r = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
      if (d + r < 0) return false;
    }
    return true;
  }
};

EngineLocal<RenderSettings> g_renderSettings;

// Squared distance from a point to the nearest point of a box.
float SqrDistanceTo(const Bounds& b, Vector3 p) {
  const Vector3 lo = b.min(), hi = b.max();
  // The gap along each axis, or 0 when the point is between the two sides. For a box from 2 to 4,
  // p = 1 gives 1 and p = 3 gives 0, so an eye inside the box is at distance 0.
  const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
  const float dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
  const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
  return dx * dx + dy * dy + dz * dz;
}

// Beyond the end of linear fog every pixel comes out in the fog's colour (an additive one adds nothing), and a
// camera that clears to that colour shows the same without drawing it: what lies wholly past it is left out.
// The squared distance, or a negative value when nothing can be left out this way.
float FogCullDistanceSq(const Camera& camera, const RenderSettings& settings) {
  if (!settings.fog || settings.fogMode != FogMode::Linear || !camera.backgroundFromFog) return -1.0f;
  // With any other clear mode the colour behind the object need not be the fog's, so leaving the
  // object out would show.
  if (camera.clearFlags != CameraClearFlags::Skybox && camera.clearFlags != CameraClearFlags::SolidColor) return -1.0f;
  // Taking the larger of the two keeps the cull distance from falling short of the fog's start
  // when the settings are reversed.
  const float end = std::max(settings.fogEndDistance, settings.fogStartDistance);
  return end > 0.0f ? end * end : -1.0f;
}

}  // namespace

RenderSettings& RenderSettings::Current() { return g_renderSettings.Get(); }

RenderSystem::RenderSystem() {
  activeSceneToken_ = SceneManager::AddActiveSceneChanged([](Scene, Scene next) { ApplySceneSettings(next); });
  // The subscription only reports later changes, so the scene that is already active is applied
  // here.
  ApplySceneSettings(SceneManager::GetActiveScene());
}

RenderSystem::~RenderSystem() {
  // The engine may already be gone when this is destroyed, and then there is no scene manager to
  // unsubscribe from.
  if (Engine::HasCurrent()) SceneManager::RemoveActiveSceneChanged(activeSceneToken_);
}

void RenderSystem::ApplySceneSettings(Scene scene) {
  SceneData* data = scene.data();
  if (!data) return;
  auto it = data->settings.find("renderSettings");
  // A scene without this block keeps the settings already in force.
  if (it == data->settings.end()) return;
  // Reading into a new object starts from the struct's defaults, so values of the previous scene
  // do not carry over.
  RenderSettings fresh;
  ReadContext ctx(data->path.empty() ? data->name : data->path);
  ctx.PushScope("renderSettings");
  FieldCodec<RenderSettings>::Read(fresh, *it, ctx);
  RenderSettings::Current() = fresh;
}

void RenderSystem::DrawBillboards(std::span<const Billboard> particles, const Material* material, int layer) {
  if (particles.empty()) return;
  // Stores an offset and a count, not a pointer, because the insert below may move the array. With
  // 3 particles already queued, a batch of 5 is recorded as first 3, count 5.
  queued_.push_back({particles_.size(), particles.size(), material, layer});
  particles_.insert(particles_.end(), particles.begin(), particles.end());
}

int RenderSystem::AddOverlay(OverlayFn fn) {
  int token = nextOverlay_++;
  overlays_.emplace_back(token, std::move(fn));
  return token;
}

void RenderSystem::RemoveOverlay(int token) {
  for (auto it = overlays_.begin(); it != overlays_.end(); ++it)
    if (it->first == token) {
      overlays_.erase(it);
      return;
    }
}

void RenderSystem::CollectForCamera(const Camera& camera, std::vector<DrawItem>& items, std::vector<LineItem>& lines) {
  items.clear();
  lines.clear();
  Frustum frustum(camera.projectionMatrix() * camera.worldToCameraMatrix());
  const float fogCullSq = FogCullDistanceSq(camera, RenderSettings::Current());
  const Vector3 eye = camera.transform()->position();
  // A negative limit means fog culling is off for this camera.
  const auto fogged = [&](const Bounds& b) { return fogCullSq >= 0.0f && SqrDistanceTo(b, eye) > fogCullSq; };
  for (Renderer* r : Renderer::Active()) {
    GameObject* go = r->gameObject();
    if (!camera.cullingMask.Contains(go->layer())) continue;
    const auto& mats = r->sharedMaterials();
    if (mats.empty()) continue;
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      auto* filter = go->GetComponent<MeshFilter>();
      const Mesh* mesh = filter ? filter->sharedMesh().get() : nullptr;
      if (!mesh || mesh->subMeshCount() == 0) continue;
      const Matrix4x4& world = mr->transform()->localToWorldMatrix();
      const Bounds bounds = mesh->bounds().Transformed(world);
      if (!frustum.Intersects(bounds) || fogged(bounds)) {
        // Counted per camera, so a mesh hidden from two cameras adds two. Lines that are culled
        // are not counted.
        ++culled_;
        continue;
      }
      // Submeshes and materials pair up by index and the shorter list decides: 3 submeshes with 2
      // materials draw the first two. A null material skips just its own submesh.
      int n = std::min(mesh->subMeshCount(), static_cast<int>(mats.size()));
      for (int s = 0; s < n; ++s)
        if (mats[s]) items.push_back({mesh, s, mats[s].get(), world, go->layer()});
    } else if (auto* lr = dynamic_cast<LineRenderer*>(r)) {
      if (lr->positionCount() < 2 || !mats[0] || !frustum.Intersects(lr->bounds()) || fogged(lr->bounds())) continue;
      LineItem li;
      li.points = lr->WorldPositions();
      li.startWidth = lr->startWidth * lr->widthMultiplier;
      li.endWidth = lr->endWidth * lr->widthMultiplier;
      li.startColor = lr->startColor;
      li.endColor = lr->endColor;
      li.material = mats[0].get();
      lines.push_back(li);
    }
  }
}

void RenderSystem::OnRender() {
  // Reset ahead of the backend check, so a run without a backend reports 0.
  culled_ = 0;
  if (!backend_) return;
  for (ParticleSystemRenderer* r : ParticleSystemRenderer::Active()) {
    particleScratch_.clear();
    r->AppendBillboards(particleScratch_);
    DrawBillboards(particleScratch_, r->sharedMaterial.get(), r->gameObject()->layer());
  }
  const RenderSettings& settings = RenderSettings::Current();
  Light* sun = Light::MainDirectional();
  DirectionalLight light;
  if (sun) {
    light.direction = sun->transform()->forward();
    light.color = sun->color;
    light.intensity = sun->intensity;
    light.shadows = sun->shadows && sun->shadowStrength > 0.0f;
    light.shadowStrength = sun->shadowStrength;
    light.shadowDistance = sun->shadowDistance;
    light.shadowCasters = sun->shadowCasters;
  }
  // Everything is gathered first, so the frame can be compared with the last one before anything is drawn.
  const auto& cameras = Camera::allCameras();
  // Grows but never shrinks, which lets the item and line vectors keep their memory between
  // frames. Entries past the current camera count are stale, so loops go by cameras.size().
  if (views_.size() < cameras.size()) views_.resize(cameras.size());
  for (size_t c = 0; c < cameras.size(); ++c) {
    Camera* cam = cameras[c];
    ViewWork& work = views_[c];
    CollectForCamera(*cam, work.items, work.lines);
    work.batches.clear();
    // Spans into particles_ are taken only now that the queue is complete; adding particles after
    // this point could leave them dangling.
    for (const QueuedBatch& q : queued_)
      if (cam->cullingMask.Contains(q.layer))
        work.batches.push_back({std::span<const Billboard>(particles_.data() + q.first, q.count), q.material});
    CameraView& view = work.view;
    // The entry is reused from an earlier frame, so it goes back to defaults first.
    view = CameraView{};
    view.view = cam->worldToCameraMatrix();
    view.projection = cam->projectionMatrix();
    view.position = cam->transform()->position();
    view.forward = cam->transform()->forward();
    view.viewport = cam->rect;
    view.clearColor = cam->clearFlags == CameraClearFlags::Skybox || cam->clearFlags == CameraClearFlags::SolidColor;
    view.clearDepth = cam->clearFlags != CameraClearFlags::Nothing;
    view.background = cam->backgroundFromFog && settings.fog ? settings.fogColor : cam->backgroundColor;
    view.target = cam->targetTexture.get();
  }
  const bool hasOverlay = !overlays_.empty();
  if (hasOverlay) {
    batch2D_.Begin(Screen::width(), Screen::height());
    // Overlays draw into the batch before the signature is taken, so a change in them alone is
    // enough to redraw the frame.
    for (auto& [token, fn] : overlays_) fn(batch2D_);
  }

  if (skipUnchanged_) {
    const uint64_t signature = Signature(sun ? &light : nullptr, settings, cameras.size());
    // hasLast_ keeps the first frame from matching a signature that was never set. On a kept frame
    // stats_ still holds the figures of the last drawn one.
    if (hasLast_ && signature == lastSignature_ && backend_->CanKeepLastFrame()) {
      backend_->KeepLastFrame();
      ++keptFrames_;
      return;
    }
    lastSignature_ = signature;
    hasLast_ = true;
  }
  for (size_t c = 0; c < cameras.size(); ++c) {
    const ViewWork& work = views_[c];
    backend_->RenderView(work.view, sun ? &light : nullptr, settings, work.items, work.lines, work.batches);
  }
  // Drawn after the camera views so that it lands on top of them.
  if (hasOverlay) backend_->DrawBatch2D(batch2D_);
  stats_ = backend_->stats();
}

uint64_t RenderSystem::Signature(const DirectionalLight* light, const RenderSettings& settings, size_t views) const {
  FrameSignature sig;
  sig.Add(Screen::width());
  sig.Add(Screen::height());
  sig.Add(settings.ambientLight);
  sig.Add(settings.fog);
  sig.Add(settings.fogMode);
  sig.Add(settings.fogColor);
  sig.Add(settings.fogDensity);
  sig.Add(settings.fogStartDistance);
  sig.Add(settings.fogEndDistance);
  sig.Add(light != nullptr);
  if (light) {
    sig.Add(light->direction);
    sig.Add(light->color);
    sig.Add(light->intensity);
    sig.Add(light->shadows);
    sig.Add(light->shadowStrength);
    sig.Add(light->shadowDistance);
    sig.Add(light->shadowCasters);
  }
  sig.Add(views);
  // Hashes the address together with the version numbers, so both a swapped material and one
  // edited in place change the result. A null material still adds its null pointer.
  auto material = [&sig](const Material* m) {
    sig.Add(m);
    if (!m) return;
    sig.Add(m->version());
    if (const Texture* t = m->mainTexturePtr()) sig.Add(t->version());
  };
  for (size_t c = 0; c < views; ++c) {
    const ViewWork& work = views_[c];
    const CameraView& v = work.view;
    sig.Add(v.view);
    sig.Add(v.projection);
    sig.Add(v.viewport);
    sig.Add(v.clearColor);
    sig.Add(v.clearDepth);
    sig.Add(v.background);
    sig.Add(v.target);
    // Adding the count before the entries marks where each list ends, so entries of neighbouring
    // lists cannot be taken for one another.
    sig.Add(work.items.size());
    for (const DrawItem& item : work.items) {
      sig.Add(item.mesh);
      sig.Add(item.mesh->version());
      sig.Add(item.submesh);
      sig.Add(item.world);
      sig.Add(item.layer);
      material(item.material);
    }
    sig.Add(work.lines.size());
    for (const LineItem& line : work.lines) {
      sig.AddSpan(line.points);
      sig.Add(line.startWidth);
      sig.Add(line.endWidth);
      sig.Add(line.startColor);
      sig.Add(line.endColor);
      material(line.material);
    }
    sig.Add(work.batches.size());
    for (const BillboardBatch& batch : work.batches) {
      sig.AddSpan(batch.particles);
      material(batch.material);
    }
  }
  sig.Add(!overlays_.empty());
  if (!overlays_.empty()) {
    sig.Add(batch2D_.screenWidth());
    sig.Add(batch2D_.screenHeight());
    sig.AddSpan(std::span<const Vertex2D>(batch2D_.vertices()));
    sig.AddSpan(std::span<const uint32_t>(batch2D_.indices()));
    for (const DrawCommand2D& cmd : batch2D_.commands()) {
      sig.Add(cmd);
      if (cmd.texture) sig.Add(cmd.texture->version());
    }
  }
  return sig.value();
}

void RenderSystem::OnEndOfFrame() {
  // OnRender can return before drawing, so the queue is emptied here instead; otherwise those
  // particles would be drawn again with the next frame's.
  particles_.clear();
  queued_.clear();
}

}  // namespace sky
