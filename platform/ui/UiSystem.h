// The UI's share of the frame. Before drawing (render phase) it fits root canvases to the window, runs layout and
// brings every rectangle up to date; its overlay then draws the canvases through the 2D layer, on top of every
// camera. Pointer events at the next frame's start see that layout, as in the engines the game was made for
// (objects destroyed at the end of a frame leave their rows' places until the next layout); only a new window size
// or a new canvas lays out again before them. After update it moves colour fades and control states on.
// Created by the first canvas that is enabled.
#pragma once

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/UiRenderer.h"

namespace sky {

class Canvas;
class RenderSystem;

class UiSystem : public EngineSystem {
 public:
  // The running engine's UI system (created on first use).
  static UiSystem& Get();

  // Fits, lays out and syncs every root canvas now.
  void UpdateCanvases();
  // What pointer events need at the start of a frame: a full update when the window or the set of canvases
  // changed since the last one, otherwise just the drawing order.
  void PrepareForEvents();
  // Canvases that draw on their own (roots and nested canvases that override sorting), bottom-most first.
  const std::vector<Canvas*>& drawOrder() const { return drawOrder_; }
  // Draws every canvas into `batch` (what the render overlay does; tests and benchmarks call it headless).
  void Draw(Batch2D& batch);
  const UiDrawStats& lastDrawStats() const { return renderer_.stats(); }

  void OnAfterUpdate() override;
  void OnRender() override;
  void OnEngineShutdown() override;
  // After the tweens of the after-update phase, before the render system in the render phase.
  int Order() const override { return -10; }

 private:
  void FitRootCanvas(Canvas* canvas);
  void SortDrawOrder();

  std::vector<Canvas*> drawOrder_;
  int lastWidth_ = -1, lastHeight_ = -1;
  size_t lastCanvasCount_ = 0;
  UiRenderer renderer_;
  RenderSystem* overlayOwner_ = nullptr;
  int overlayToken_ = 0;
};

}  // namespace sky
