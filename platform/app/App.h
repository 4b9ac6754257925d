// The desktop app: an SDL2 window with an OpenGL 3.3 core context, the frame loop paced to the target frame
// rate, focus and quit handling, the fullscreen toggle (F11 or Alt+Enter) and screenshots after N frames
// ("--screenshot FILE --frames N"). Runs under SDL_VIDEODRIVER=offscreen with no X server.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/AppServices.h"
#include "platform/render/DynamicResolution.h"
#include "platform/render/gl/GlRenderer.h"

namespace sky {

struct AppConfig {
  std::string title = "Skyvane";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = false;
  int targetFrameRate = 60;  // 0 or less: as fast as possible
  std::string screenshotPath;
  int screenshotFrames = 1;
  int maxFrames = 0;  // 0: until quit
  // A capped loop draws the 3D view smaller (and stretches it) while frames run over the cap's budget.
  bool dynamicResolution = true;
  // Each swap waits for the frame before it to be drawn (see GlRenderer::FenceFrame); off only to measure
  // what an unpaced driver does.
  bool paceFrames = true;

  // Reads --width, --height, --fullscreen, --vsync, --fps, --frames, --screenshot, --full-resolution; false with a
  // reason otherwise.
  static bool ParseArgs(int argc, char** argv, AppConfig& config, std::string& error);
};

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  bool Init(const AppConfig& config);
  void Shutdown();

  // Every SDL event goes to these hooks first (the input module registers one).
  using EventHook = std::function<void(const SDL_Event&)>;
  void AddEventHook(EventHook hook) { hooks_.push_back(std::move(hook)); }
  // Called with false when the window loses focus and true when it gets it back.
  std::function<void(bool)> onFocusChanged;

  using UpdateFn = std::function<void(float deltaSeconds)>;
  using RenderFn = std::function<void(GlRenderer& renderer, int width, int height)>;
  // Runs frames until quit; returns the process exit code (non-zero when a screenshot could not be written).
  int Run(const UpdateFn& update, const RenderFn& render);
  // One frame: events, update, render, screenshot check, swap, pacing. False once the app should stop.
  bool Frame(const UpdateFn& update, const RenderFn& render);

  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  void SetTargetFrameRate(int fps) { config_.targetFrameRate = fps; }
  int targetFrameRate() const { return config_.targetFrameRate; }
  // Reads what has been drawn this frame (before the swap) and writes it as PNG.
  bool SaveScreenshot(const std::string& path);
  // Takes a screenshot of the next frame drawn into `path`, then quits (as --screenshot does at its frame).
  void ShootNextFrame(std::string path) { pendingShot_ = std::move(path); }

  GlRenderer& renderer() { return *renderer_; }
  SDL_Window* window() const { return window_; }
  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }
  int frameCount() const { return frame_; }
  // The last frame's working time in seconds (events, update, drawing, the wait for the frame before it and the
  // swap; not the pacing sleep), and the 3D view's scale chosen from it.
  double lastFrameWork() const { return lastWork_; }
  const DynamicResolution& dynamicResolution() const { return dynamicResolution_; }
  // Non-zero when a screenshot could not be written.
  int exitCode() const { return exitCode_; }
  DesktopAppServices& services() { return services_; }

 private:
  void PollEvents();
  void UpdateDrawableSize();
  std::string pendingShot_;

  AppConfig config_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  DesktopAppServices services_;
  std::vector<EventHook> hooks_;
  bool fullscreen_ = false;
  bool sdlStarted_ = false;
  int drawW_ = 0, drawH_ = 0;
  int frame_ = 0;
  int exitCode_ = 0;
  uint64_t lastCounter_ = 0;
  double lastWork_ = 0.0;
  DynamicResolution dynamicResolution_;
};

}  // namespace sky
