/*
 * Keeps the lists of enabled cameras and lights, and converts points between world, viewport and
 * screen space. OnEnable and OnDisable add and remove an object, listed_ prevents double entries,
 * and the destructors take out what is still listed so no dangling pointer remains.
 * WorldToScreenPoint goes through view, projection and viewport, then applies the rect and target
 * size; ScreenToWorldPoint undoes those steps in reverse.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/EngineLocal.h"
#include "platform/core/GameObject.h"
#include "platform/render/Screen.h"

namespace sky {

namespace {
constexpr const char* kMainCameraTag = "MainCamera";

EngineLocal<std::vector<Camera*>> g_cameras;
std::vector<Camera*>& Cameras() { return g_cameras.Get(); }
EngineLocal<std::vector<Light*>> g_lights;
std::vector<Light*>& Lights() { return g_lights.Get(); }
template <class T>
void Remove(std::vector<T*>& list, T* item) {
  // Keeps the order of the remaining items, which the tie-breaks for equal depth and equal
  // intensity depend on.
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

Camera::~Camera() {
  if (listed_) Remove(Cameras(), this);
}

void Camera::OnEnable() {
  if (listed_) return;
  Cameras().push_back(this);
  listed_ = true;
}

void Camera::OnDisable() {
  if (!listed_) return;
  Remove(Cameras(), this);
  listed_ = false;
}

// Sorts the live list in place and returns a reference to it, so enabling or disabling a camera
// inside a loop over the result can invalidate the iterators.
const std::vector<Camera*>& Camera::allCameras() {
  auto& list = Cameras();
  // Depth can change at any time. Insertion sort: stable (equal depths stay in enable order), and unlike
  // std::stable_sort it needs no scratch buffer, so a frame allocates nothing.
  for (size_t i = 1; i < list.size(); ++i)
    for (size_t j = i; j > 0 && list[j]->depth < list[j - 1]->depth; --j) std::swap(list[j], list[j - 1]);
  return list;
}

// Searches in the list's current order without sorting, so with several tagged cameras the answer
// can change after allCameras() has run.
Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->gameObject()->CompareTag(kMainCameraTag)) return c;
  return nullptr;
}

int Camera::pixelWidth() const {
  int w = targetTexture ? targetTexture->width() : Screen::width();
  // The minimum of 1 keeps aspect() from dividing by zero when the rect or target is tiny.
  return std::max(1, Mathf::RoundToInt(w * rect.width));
}

int Camera::pixelHeight() const {
  int h = targetTexture ? targetTexture->height() : Screen::height();
  return std::max(1, Mathf::RoundToInt(h * rect.height));
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::worldToCameraMatrix() const {
  return Matrix4x4::LookAtView(transform()->position(), transform()->rotation());
}

Matrix4x4 Camera::projectionMatrix() const {
  // Keeps near above zero and far beyond near, so the projection has a depth range to divide by: 0
  // and 0 become 0.0001 and 0.0011.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    // Half extents: size 5 at aspect 2 spans -10..10 by -5..5.
    float h = orthographicSize, w = h * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, n, f);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
  Matrix4x4 p = projectionMatrix();
  // Multiplied out by hand because w is needed for the divide. The depth row is left out, since
  // the returned z is the view-space distance.
  float x = p.at(0, 0) * view.x + p.at(0, 1) * view.y + p.at(0, 2) * view.z + p.at(0, 3);
  float y = p.at(1, 0) * view.x + p.at(1, 1) * view.y + p.at(1, 2) * view.z + p.at(1, 3);
  float w = p.at(3, 0) * view.x + p.at(3, 1) * view.y + p.at(3, 2) * view.z + p.at(3, 3);
  // A point in the camera's own plane has w = 0 in perspective. Points behind the camera keep a
  // negative w, so their x and y come out mirrored; check z before using them.
  if (std::fabs(w) < 1e-12f) w = 1e-12f;
  return {(x / w + 1) * 0.5f, (y / w + 1) * 0.5f, view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
  float ndcX = vp.x * 2 - 1, ndcY = vp.y * 2 - 1, dist = vp.z;
  Matrix4x4 p = projectionMatrix();
  Vector3 view;
  if (orthographic) {
    // Here w is 1, so removing the offset and dividing by the scale inverts the projection, and
    // distance does not affect x or y.
    view = {(ndcX - p.at(0, 3)) / p.at(0, 0), (ndcY - p.at(1, 3)) / p.at(1, 1), dist};
  } else {
    // Perspective: clip x = p00 * x, w = z, so x = ndc * z / p00.
    view = {ndcX * dist / p.at(0, 0), ndcY * dist / p.at(1, 1), dist};
  }
  return transform()->position() + transform()->rotation() * view;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  int sw = targetTexture ? targetTexture->width() : Screen::width();
  int sh = targetTexture ? targetTexture->height() : Screen::height();
  // Viewport 0..1 spans the camera's rect, not the whole target: rect.x 0.5, width 0.5 and v.x 0.5
  // on 1000 pixels give 750.
  return {(rect.x + v.x * rect.width) * sw, (rect.y + v.y * rect.height) * sh, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
  int sw = targetTexture ? targetTexture->width() : Screen::width();
  int sh = targetTexture ? targetTexture->height() : Screen::height();
  // The inverse of the mapping above: 750 of 1000 gives (0.75 - 0.5) / 0.5 = 0.5. The floor avoids
  // dividing by a zero-sized rect.
  float vx = (s.x / sw - rect.x) / std::max(rect.width, 1e-6f);
  float vy = (s.y / sh - rect.y) / std::max(rect.height, 1e-6f);
  return ViewportToWorldPoint({vx, vy, s.z});
}

void Camera::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("fieldOfView", fieldOfView);
  v("nearClipPlane", nearClipPlane);
  v("farClipPlane", farClipPlane);
  v("orthographic", orthographic);
  v("orthographicSize", orthographicSize);
  v("depth", depth);
  v("cullingMask", cullingMask.value);
  v("clearFlags", clearFlags);
  v("backgroundColor", backgroundColor);
  v("backgroundFromFog", backgroundFromFog);
  v("rect", rect);
  v("targetTexture", targetTexture);
}

Light::~Light() {
  if (listed_) Remove(Lights(), this);
}

void Light::OnEnable() {
  if (listed_) return;
  Lights().push_back(this);
  listed_ = true;
}

void Light::OnDisable() {
  if (!listed_) return;
  Remove(Lights(), this);
  listed_ = false;
}

Light* Light::MainDirectional() {
  Light* best = nullptr;
  for (Light* l : Lights())
    if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

void Light::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("type", type);
  v("color", color);
  v("intensity", intensity);
  v("shadows", shadows);
  v("shadowStrength", shadowStrength);
  v("shadowDistance", shadowDistance);
  v("shadowCasters", shadowCasters.value);
}

}  // namespace sky
