// Walks the cameras by depth each frame, culls the active renderers against each camera's layers and frustum,
// and hands the survivors to the backend; then draws queued billboards and the screen-space overlays (the UI).
// Without a backend (headless runs) it does nothing, while renderer bounds keep working.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Batch2D.h"
#include "platform/render/RenderBackend.h"

namespace sky {

class Camera;

class RenderSystem : public EngineSystem {
 public:
  // Follows the active scene: a scene file's "renderSettings" (fog, ambient light) apply while it is active.
  RenderSystem();
  ~RenderSystem() override;
  static void ApplySceneSettings(Scene scene);

  // Not owned. The window app sets it; null turns drawing off.
  void SetBackend(IRenderBackend* backend) { backend_ = backend; }
  IRenderBackend* backend() const { return backend_; }

  void OnRender() override;
  void OnEndOfFrame() override;
  int Order() const override { return 0; }

  // Queues camera-facing quads for this frame (particle systems call this after they update). The data is
  // copied, so the caller's buffer may change afterwards. Drawn by cameras whose mask has `layer`.
  void DrawBillboards(std::span<const Billboard> particles, const Material* material = nullptr, int layer = 0);

  // Screen-space drawing after every camera, in the order added. Returns a token for RemoveOverlay.
  using OverlayFn = std::function<void(Batch2D&)>;
  int AddOverlay(OverlayFn fn);
  void RemoveOverlay(int token);

  // The culled draw list of one camera, as the backend would get it (tests and tools inspect it).
  void CollectForCamera(const Camera& camera, std::vector<DrawItem>& items, std::vector<LineItem>& lines);

  const RenderStats& lastStats() const { return stats_; }
  int lastCulled() const { return culled_; }
  // Off: every frame is drawn even when it would look like the last one.
  void SetSkipUnchangedFrames(bool on) { skipUnchanged_ = on; }
  // Frames left undrawn because nothing on the screen had changed, since the system started.
  int64_t keptFrames() const { return keptFrames_; }

 private:
  struct QueuedBatch {
    size_t first, count;
    const Material* material;
    int layer;
  };
  // One camera's share of the frame, gathered before anything is drawn.
  struct ViewWork {
    CameraView view;
    std::vector<DrawItem> items;
    std::vector<LineItem> lines;
    std::vector<BillboardBatch> batches;
  };
  uint64_t Signature(const DirectionalLight* light, const RenderSettings& settings, size_t views) const;

  int activeSceneToken_ = 0;
  IRenderBackend* backend_ = nullptr;
  std::vector<ViewWork> views_;
  std::vector<Billboard> particles_;
  std::vector<Billboard> particleScratch_;
  std::vector<QueuedBatch> queued_;
  std::vector<BillboardBatch> batches_;
  std::vector<std::pair<int, OverlayFn>> overlays_;
  int nextOverlay_ = 1;
  Batch2D batch2D_;
  RenderStats stats_;
  int culled_ = 0;
  bool skipUnchanged_ = true;
  bool hasLast_ = false;
  uint64_t lastSignature_ = 0;
  int64_t keptFrames_ = 0;
};

}  // namespace sky
