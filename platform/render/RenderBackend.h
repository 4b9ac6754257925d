// What the render system hands a backend each frame: one view per camera with its draw items, lines and
// billboards already culled and in world space. The backend sorts, batches and draws; headless runs have none.
#pragma once

#include <span>

#include "platform/core/Math.h"
#include "platform/render/Batch2D.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

namespace sky {

struct DrawItem {
  const Mesh* mesh;
  int submesh;
  const Material* material;
  Matrix4x4 world;
  int layer = 0;  // its object's, for the light's choice of shadow casters
};

struct LineItem {
  std::span<const Vector3> points;  // world space
  float startWidth = 1, endWidth = 1;
  Color startColor = Color::white(), endColor = Color::white();
  const Material* material = nullptr;
};

struct Billboard {
  Vector3 position;
  float size;
  Color color;
};

struct BillboardBatch {
  std::span<const Billboard> particles;
  const Material* material = nullptr;  // null draws soft white dots
};

struct DirectionalLight {
  Vector3 direction{0.3f, -1.0f, 0.5f};  // the way the light travels
  Color color = Color::white();
  float intensity = 1.0f;
  // Shadows from a depth map over the first `shadowDistance` metres in front of the window's camera; a
  // strength of 0 casts none. Render-texture views draw without them.
  bool shadows = false;
  float shadowStrength = 1.0f;
  float shadowDistance = 30.0f;
  int32_t shadowCasters = -1;  // layer mask
};

struct CameraView {
  Matrix4x4 view;
  Matrix4x4 projection;
  Vector3 position;
  Vector3 forward{0, 0, 1};
  Rect viewport{0, 0, 1, 1};  // normalised, like a camera's rect
  bool clearColor = true;
  bool clearDepth = true;
  Color background{0.19f, 0.3f, 0.47f, 1.0f};
  RenderTexture* target = nullptr;  // null: the window
};

struct RenderStats {
  int views = 0;
  int drawCalls = 0;
  int instances = 0;
  int64_t triangles = 0;
};

class IRenderBackend {
 public:
  virtual ~IRenderBackend() = default;
  // The window's drawable size in pixels for this frame.
  virtual void BeginFrame(int width, int height) = 0;
  virtual void RenderView(const CameraView& view, const DirectionalLight* light, const RenderSettings& settings,
                          std::span<const DrawItem> items, std::span<const LineItem> lines,
                          std::span<const BillboardBatch> billboards) = 0;
  // Screen-space layer on top of everything, into the window or a render texture.
  virtual void DrawBatch2D(const Batch2D& batch, RenderTexture* target = nullptr) = 0;
  virtual void EndFrame() = 0;
  virtual const RenderStats& stats() const = 0;
  // The window's last frame as an image (bottom row first), for screenshots.
  virtual bool ReadPixels(Texture2D& out) = 0;
  // Whether the window still shows the last frame drawn, so a frame that would look the same can be left
  // undrawn. A backend that cannot keep it (or was told the window needs painting again) says no.
  virtual bool CanKeepLastFrame() const { return false; }
  // This frame draws nothing: the window keeps showing the last one.
  virtual void KeepLastFrame() {}
};

}  // namespace sky
