#include "platform/app/WebApp.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

namespace {

WebApp* Self(void* user) { return static_cast<WebApp*>(user); }

void FrameCallback(void* user) { Self(user)->AnimationFrame(emscripten_get_now()); }

EM_BOOL FocusCallback(int type, const EmscriptenFocusEvent*, void* user) {
  Self(user)->OnFocus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

EM_BOOL VisibilityCallback(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  Self(user)->OnVisibility(e->hidden != 0);
  return EM_FALSE;
}

EM_BOOL ContextLostCallback(int, const void*, void*) {
  Log::Error("The page's WebGL context was lost; the game stops drawing until the page is reloaded");
  return EM_TRUE;
}

}  // namespace

WebApp::WebApp() = default;
WebApp::~WebApp() { Shutdown(); }

bool WebApp::Init(const WebAppConfig& config) {
  config_ = config;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const char* canvas = config_.canvasSelector.c_str();
  context_ = emscripten_webgl_create_context(canvas, &attrs);
  if (context_ <= 0) {
    Log::Error(fmt::format("The browser cannot give the canvas {} a WebGL2 context ({})", config_.canvasSelector,
                           static_cast<long>(context_)));
    return false;
  }
  emscripten_webgl_make_context_current(context_);
  renderer_ = std::make_unique<GlRenderer>();
  if (!renderer_->Init()) {
    Shutdown();
    return false;
  }
  UpdateCanvasSize();
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &FocusCallback);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &FocusCallback);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, &VisibilityCallback);
  emscripten_set_webglcontextlost_callback(canvas, this, EM_TRUE,
                                           &ContextLostCallback);
  EmscriptenVisibilityChangeEvent visibility;
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = visibility.hidden != 0;
  AppServices::SetCurrent(&services_);
  return true;
}

void WebApp::Shutdown() {
  if (&AppServices::Current() == &services_) AppServices::SetCurrent(nullptr);
  if (running_) {
    emscripten_cancel_main_loop();
    running_ = false;
  }
  renderer_.reset();
  if (context_ > 0) {
    emscripten_webgl_destroy_context(context_);
    context_ = 0;
  }
  update_ = nullptr;
  render_ = nullptr;
}

void WebApp::UpdateCanvasSize() {
  double w = 0, h = 0;
  emscripten_get_element_css_size(config_.canvasSelector.c_str(), &w, &h);
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, std::max(1.0, config_.maxPixelRatio));
  cssW_ = w;
  cssH_ = h;
  const int bw = std::max(1, static_cast<int>(std::lround(w * ratio)));
  const int bh = std::max(1, static_cast<int>(std::lround(h * ratio)));
  if (bw == bufferW_ && bh == bufferH_) return;
  emscripten_set_canvas_element_size(config_.canvasSelector.c_str(), bw, bh);
  bufferW_ = bw;
  bufferH_ = bh;
  // A resized canvas is cleared by the browser: the next frame is drawn whatever the game shows.
  if (renderer_) renderer_->RequestRedraw();
}

void WebApp::OnFocus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (onFocusChanged && !hidden_) onFocusChanged(focused);
}

void WebApp::OnVisibility(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (onHidden) onHidden(hidden);
  // A hidden tab gets no animation frames: the game hears it as a loss of focus, and is back when shown.
  if (onFocusChanged) onFocusChanged(!hidden && focused_);
  if (!hidden && renderer_) renderer_->RequestRedraw();
}

void WebApp::Run(UpdateFn update, RenderFn render) {
  update_ = std::move(update);
  render_ = std::move(render);
  running_ = true;
  // The browser calls back on each animation frame; the wasm's main returns and the page keeps it alive.
  emscripten_set_main_loop_arg(&FrameCallback, this, 0, EM_FALSE);
}

void WebApp::AnimationFrame(double nowMs) {
  if (!renderer_) return;
  if (services_.quitRequested()) {
    Log::Info("The game has quit; the page stops its frames");
    emscripten_cancel_main_loop();
    running_ = false;
    return;
  }
  if (lastFrameMs_ >= 0 && config_.targetFrameRate > 0) {
    // Animation frames come at the display's rate; a lower target skips some. A little slack keeps a 60 Hz
    // display from dropping every other frame of a 60 fps target through jitter.
    const double budget = 1000.0 / config_.targetFrameRate;
    if (nowMs - lastFrameMs_ < budget * 0.9) return;
  }
  // A long gap (a background tab, a debugger) is one frame of at most a quarter second, as on the desktop.
  const float dt = lastFrameMs_ < 0 ? 0.0f : static_cast<float>(std::min(0.25, (nowMs - lastFrameMs_) / 1000.0));
  lastFrameMs_ = nowMs;
  if (update_) update_(dt);
  UpdateCanvasSize();
  renderer_->BeginFrame(bufferW_, bufferH_);
  if (render_) render_(*renderer_, bufferW_, bufferH_);
  renderer_->EndFrame();
  ++frame_;
  if (fpsWindowStartMs_ < 0) fpsWindowStartMs_ = nowMs;
  ++fpsWindowFrames_;
  if (nowMs - fpsWindowStartMs_ >= 1000.0) {
    measuredFps_ = fpsWindowFrames_ * 1000.0 / (nowMs - fpsWindowStartMs_);
    fpsWindowStartMs_ = nowMs;
    fpsWindowFrames_ = 0;
  }
}

}  // namespace sky
