// The browser app: a WebGL2 context on the page's canvas, frames driven by the browser's animation frames and
// thinned to the target frame rate, the canvas's drawing buffer kept at its CSS size times the device pixel
// ratio (sharp on high-DPI screens), and focus and visibility reported so the game can pause on a hidden tab.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app/WebAppServices.h"
#include "platform/render/gl/GlRenderer.h"

namespace sky {

struct WebAppConfig {
  std::string canvasSelector = "#canvas";
  int targetFrameRate = 60;  // 0 or less: every animation frame
  // High-DPI screens get up to this many buffer pixels per CSS pixel; more costs fill rate for little gain.
  double maxPixelRatio = 2.0;
};

class WebApp {
 public:
  WebApp();
  ~WebApp();
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  // Creates the WebGL2 context; false (logged) when the browser has none.
  bool Init(const WebAppConfig& config);
  void Shutdown();

  using UpdateFn = std::function<void(float deltaSeconds)>;
  using RenderFn = std::function<void(GlRenderer& renderer, int width, int height)>;
  // Hands the frame loop to the browser; returns at once. The functions are kept until Shutdown.
  void Run(UpdateFn update, RenderFn render);
  // One animation frame at `nowMs` (the browser's clock): skipped while it comes sooner than the frame rate
  // allows, otherwise update and render.
  void AnimationFrame(double nowMs);

  // Called with false when the page is hidden or loses focus, and true when it is back.
  std::function<void(bool)> onFocusChanged;
  // Called with true when the tab is hidden and false when it is shown again.
  std::function<void(bool)> onHidden;

  void SetTargetFrameRate(int fps) { config_.targetFrameRate = fps; }
  int targetFrameRate() const { return config_.targetFrameRate; }
  GlRenderer& renderer() { return *renderer_; }
  // What the last frame drew.
  const RenderStats& renderStats() const { return renderer_->stats(); }
  int drawableWidth() const { return bufferW_; }
  int drawableHeight() const { return bufferH_; }
  double cssWidth() const { return cssW_; }
  double cssHeight() const { return cssH_; }
  int frameCount() const { return frame_; }
  // Frames drawn per second of the browser's clock, over the last whole second or more.
  double measuredFps() const { return measuredFps_; }
  WebAppServices& services() { return services_; }

  // Entry points of the html5 callbacks.
  void OnFocus(bool focused);
  void OnVisibility(bool hidden);

 private:
  void UpdateCanvasSize();

  WebAppConfig config_;
  intptr_t context_ = 0;
  std::unique_ptr<GlRenderer> renderer_;
  WebAppServices services_;
  UpdateFn update_;
  RenderFn render_;
  int bufferW_ = 0, bufferH_ = 0;
  double cssW_ = 0, cssH_ = 0;
  int frame_ = 0;
  double lastFrameMs_ = -1;
  double fpsWindowStartMs_ = -1;
  int fpsWindowFrames_ = 0;
  double measuredFps_ = 0;
  bool hidden_ = false;
  bool focused_ = true;
  bool running_ = false;
};

}  // namespace sky
