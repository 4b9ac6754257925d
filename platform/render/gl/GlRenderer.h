// The OpenGL 3.3 core backend (GLES 3-compatible shaders). Opaque items are grouped by material and mesh and
// drawn instanced; blended items are sorted back to front; lines and billboards are expanded on the CPU into one
// reused stream. All scratch buffers keep their capacity, so a steady frame allocates nothing.
// Needs a current GL context for every call, from Init to destruction.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/RenderBackend.h"

struct __GLsync;

namespace sky {

class GlRenderer : public IRenderBackend {
 public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the programs; false (with the compiler's log) when the driver refuses them.
  bool Init();
  bool ready() const { return ready_; }

  void BeginFrame(int width, int height) override;
  void RenderView(const CameraView& view, const DirectionalLight* light, const RenderSettings& settings,
                  std::span<const DrawItem> items, std::span<const LineItem> lines,
                  std::span<const BillboardBatch> billboards) override;
  void DrawBatch2D(const Batch2D& batch, RenderTexture* target = nullptr) override;
  void EndFrame() override;
  const RenderStats& stats() const override { return stats_; }
  bool ReadPixels(Texture2D& out) override;
  bool CanKeepLastFrame() const override { return shown_ && !mustRedraw_; }
  void KeepLastFrame() override { kept_ = true; }
  // The window needs painting again (exposed, resized, or a screenshot is due): the next frame is drawn.
  void RequestRedraw() { mustRedraw_ = true; }
  // This frame drew nothing: the window keeps the last one, so it is not swapped.
  bool keptLastFrame() const { return kept_; }

  // The 3D views of the window are drawn at this share of its size (0.5 to 1) into a target of their own and
  // stretched over the window before the 2D layer, which is drawn at full size and stays sharp. Taken up by
  // the next BeginFrame; 1 draws straight into the window.
  void SetRenderScale(float scale);
  float renderScale() const { return renderScale_; }
  // The window's 3D views as this frame draws them, in pixels.
  int sceneWidth() const { return frameScale_ < 1.0f ? sceneW_ : width_; }
  int sceneHeight() const { return frameScale_ < 1.0f ? sceneH_ : height_; }

  // Frame pacing. A software driver takes commands far faster than it draws them, and a window system that does
  // not wait at the swap lets whole frames pile up inside it. A fence after each swap, waited for before the next
  // swap, keeps one frame in flight: the game prepares a frame while the last one is being drawn, no more.
  void FenceFrame();
  // Waits for the frame fenced last (up to `timeoutSeconds`); the seconds spent waiting.
  double WaitForFencedFrame(double timeoutSeconds);

 private:
  struct Sorted {
    uint64_t key;
    float depth;
    uint32_t item;
  };
  struct DynVertex {
    float px, py, pz, nx, ny, nz, u, v, r, g, b, a;
  };

  void BindTarget(RenderTexture* target, int& width, int& height);
  // A 3D view's target: the scaled scene target for the window while the scale is below 1.
  void BindViewTarget(RenderTexture* target, int& width, int& height);
  bool EnsureSceneTarget();
  // Stretches the scaled 3D views over the window, once a frame, before anything else is drawn into it.
  void ResolveScene();
  // The view's pixels in its target.
  struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // RenderView's steps, in order. ClearView is false when the viewport is empty and nothing is drawn.
  bool ClearView(const CameraView& view, ViewRect& rect);
  void SetViewState(const CameraView& view, const DirectionalLight* light, const RenderSettings& settings);
  // Fills opaque_ (grouped into material+mesh runs) and blended_ (far to near).
  void SortItems(const CameraView& view, std::span<const DrawItem> items);
  void UploadInstances(std::span<const DrawItem> items);
  // The light's depth map when the light casts shadows on the window, and the mesh program's shadow uniforms.
  void ShadowPass(const CameraView& view, const DirectionalLight* light, std::span<const DrawItem> items,
                  const ViewRect& rect);
  void DrawItems(std::span<const DrawItem> items, const RenderSettings& settings);
  void DrawLines(const CameraView& view, std::span<const LineItem> lines, const RenderSettings& settings);
  void DrawBillboards(const CameraView& view, std::span<const BillboardBatch> billboards,
                      const RenderSettings& settings);
  void UseMaterial(const Material& m, const RenderSettings& settings);
  void DrawDynamic(const Material* material, const RenderSettings& settings, bool additiveDefault);
  unsigned TextureFor(const Texture* t);
  void BindMesh(const Mesh& mesh);
  // The light's depth map over the region the window's camera looks at; false when it cannot be made.
  bool EnsureShadowMap();
  // Draws the opaque items into the depth map and returns the matrix from world space to its texture space.
  Matrix4x4 RenderShadowMap(const CameraView& view, const DirectionalLight& light, std::span<const DrawItem> items);

  bool ready_ = false;
  bool shown_ = false;
  bool mustRedraw_ = true;
  bool kept_ = false;
  int width_ = 0, height_ = 0;
  unsigned meshProgram_ = 0, uiProgram_ = 0;
  unsigned instanceVbo_ = 0, dynVao_ = 0, dynVbo_ = 0, uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
  unsigned dotTexture_ = 0;
  struct Uniforms {
    int viewProj, mainTexST, mainTex, color, emission, lightDir, lightColor, ambient, lit, cameraPos, fogColor,
        fogParams, alphaCutoff, shadowMap, shadowMatrix, shadowStrength, shadowTexel;
  } u_{};
  unsigned depthProgram_ = 0;
  int depthViewProj_ = -1;
  unsigned shadowTex_ = 0, shadowFbo_ = 0;
  bool shadowFailed_ = false;
  static constexpr int kShadowSize = 1024;
  float renderScale_ = 1.0f, frameScale_ = 1.0f;
  unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneW_ = 0, sceneH_ = 0;
  bool sceneFailed_ = false;
  // The scene target holds this frame's 3D views / they have been stretched over the window.
  bool sceneDrawn_ = false, sceneResolved_ = false;
  __GLsync* frameFence_ = nullptr;
  int uiScreen_ = -1, uiTex_ = -1;
  RenderStats stats_;
  std::vector<Sorted> opaque_, blended_;
  std::vector<float> instanceData_;
  std::vector<DynVertex> dyn_;
  std::vector<uint32_t> dynIndices_;
  size_t instanceCapacity_ = 0, dynCapacity_ = 0, uiVertexCapacity_ = 0, uiIndexCapacity_ = 0;
  unsigned dynIbo_ = 0;
  size_t dynIndexCapacity_ = 0;
};

}  // namespace sky
