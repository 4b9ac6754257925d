/*
 * Owns the SDL window, its OpenGL context and the renderer, and drives them one frame at a time.
 * Init has to succeed before Frame does any work, and Run repeats Frame until the services object
 * reports a quit request. A frame handles events, updates the game, draws, takes a screenshot if
 * one is due and swaps; the time measured then steers both the 3D view's scale and the pacing
 * sleep. Closing the window, taking a screenshot and reaching the frame limit all stop the loop
 * through the same quit flag, so the current frame is still completed.
 */
#include "platform/app/App.h"

#include <fmt/format.h>

#include <charconv>
#include <cstring>

#include "platform/app/SanitizerDriverPin.h"
#include "platform/core/Log.h"
#include "platform/render/Texture.h"

namespace sky {

namespace {
// Long enough for any real frame; a driver that never signals must not hang the window.
constexpr double kFenceTimeout = 0.5;

// Succeeds only when the whole text is a number. from_chars stops at the first character it cannot
// use, so "60fps" leaves r.ptr short of end and is refused, as are an empty string and a value too
// large for an int.
bool ParseInt(const char* s, int& out) {
  const char* end = s + std::strlen(s);
  auto r = std::from_chars(s, end, out);
  return r.ec == std::errc() && r.ptr == end;
}
}  // namespace

// Options are written to c as they are met, so c may be partly changed when this returns false. A
// repeated option replaces the earlier value.
bool AppConfig::ParseArgs(int argc, char** argv, AppConfig& c, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](int& out, int min) {
      if (i + 1 >= argc || !ParseInt(argv[i + 1], out) || out < min) {
        error = fmt::format("{} needs a whole number of at least {}", a, min);
        return false;
      }
      // Steps over the number just read, so that the loop's own increment lands on the next
      // option.
      ++i;
      return true;
    };
    if (a == "--width") {
      if (!value(c.width, 1)) return false;
    } else if (a == "--height") {
      if (!value(c.height, 1)) return false;
    } else if (a == "--fps") {
      if (!value(c.targetFrameRate, 0)) return false;
    } else if (a == "--frames") {
      if (!value(c.screenshotFrames, 1)) return false;
    } else if (a == "--max-frames") {
      if (!value(c.maxFrames, 1)) return false;
    } else if (a == "--screenshot") {
      if (i + 1 >= argc) {
        error = "--screenshot needs a file name";
        return false;
      }
      c.screenshotPath = argv[++i];
    } else if (a == "--fullscreen") {
      c.fullscreen = true;
    } else if (a == "--vsync") {
      c.vsync = true;
    } else if (a == "--full-resolution") {
      c.dynamicResolution = false;
    } else {
      error = fmt::format("unknown option {}", a);
      return false;
    }
  }
  return true;
}

App::App() = default;
App::~App() { Shutdown(); }

// Once SDL has started, a failure that returns false goes through Shutdown first, which copes with
// a half-built app. A failed SDL_Init returns directly, as there is nothing to release yet.
bool App::Init(const AppConfig& config) {
  config_ = config;
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    Log::Error(fmt::format("SDL cannot start video: {}", SDL_GetError()));
    return false;
  }
  sdlStarted_ = true;
  // These attributes must be set before the window is created: SDL chooses the window's pixel
  // format from them, and the context takes its version and profile from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  if (!window_) {
    Log::Error(fmt::format("SDL cannot open a window: {}", SDL_GetError()));
    Shutdown();
    return false;
  }
  fullscreen_ = config.fullscreen;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Log::Error(fmt::format("SDL cannot create an OpenGL 3.3 core context: {}", SDL_GetError()));
    Shutdown();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  PinGlDriverForLeakChecks();
  // Some drivers (Xvfb's) refuse to change the swap interval; the frame pacing below covers that.
  if (SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) != 0)
    Log::Debug(fmt::format("Swap interval not set: {}", SDL_GetError()));
  renderer_ = std::make_unique<GlRenderer>();
  if (!renderer_->Init()) {
    Shutdown();
    return false;
  }
  UpdateDrawableSize();
  AppServices::SetCurrent(&services_);
  // Starts the clock, so the first frame's delta time counts from here and not from a counter of
  // zero.
  lastCounter_ = SDL_GetPerformanceCounter();
  return true;
}

// Each step tests for what it releases and then clears it, so this may run after a failed Init, by
// an explicit call and once more from the destructor.
void App::Shutdown() {
  // Withdraws the services only while this app's own are installed; another object set in the
  // meantime stays in use.
  if (&AppServices::Current() == &services_) AppServices::SetCurrent(nullptr);
  // GL objects must go while their context is still current.
  renderer_.reset();
  if (context_) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (sdlStarted_) {
    SDL_Quit();
    sdlStarted_ = false;
  }
}

// Measured in pixels, which on a high-DPI screen can be more than the window's size in screen
// units.
void App::UpdateDrawableSize() { SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_); }

// fullscreen_ changes only after SDL has agreed, so after a failed switch the next toggle asks for
// the same mode again.
void App::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(fmt::format("Fullscreen switch failed: {}", SDL_GetError()));
    return;
  }
  fullscreen_ = on;
  UpdateDrawableSize();
}

void App::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    for (const EventHook& h : hooks_) h(e);
    switch (e.type) {
      case SDL_QUIT: services_.Quit(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && onFocusChanged) onFocusChanged(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && onFocusChanged) onFocusChanged(false);
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateDrawableSize();
        // The window's content may be gone: the next frame is drawn even if nothing in the game changed.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
          renderer_->RequestRedraw();
        break;
      case SDL_KEYDOWN:
        // Key repeats are ignored, or holding F11 down would flip the mode over and over.
        if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                              (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
          SetFullscreen(!fullscreen_);
        break;
      default: break;
    }
  }
}

bool App::SaveScreenshot(const std::string& path) {
  Texture2D shot;
  if (!renderer_ || !renderer_->ReadPixels(shot)) {
    Log::Error("Screenshot: the frame could not be read back");
    return false;
  }
  // The back buffer's alpha is whatever blending left; a screenshot is opaque.
  auto& px = shot.mutablePixels();
  // Pixels are four bytes each with alpha last, so the bytes at 3, 7, 11 and so on are set.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  if (!shot.SavePNG(path)) return false;
  Log::Info(fmt::format("Screenshot written: {} ({}x{})", path, shot.width(), shot.height()));
  return true;
}

bool App::Frame(const UpdateFn& update, const RenderFn& render) {
  if (!window_ || !renderer_) return false;
  PollEvents();
  // One reading serves two purposes: it ends the interval reported as dt, which includes the last
  // frame's pacing sleep, and it starts the measurement of this frame's work, which does not
  // include its own sleep.
  uint64_t now = SDL_GetPerformanceCounter();
  float dt = static_cast<float>(now - lastCounter_) / static_cast<float>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  if (update) update(dt);
  // Read again because update may have changed the window since the events were handled.
  UpdateDrawableSize();
  // frame_ counts finished frames, so the one in progress is frame_ + 1: with screenshotFrames at
  // 1 the very first frame matches, as 0 + 1 == 1. A path from ShootNextFrame makes any frame due.
  const bool screenshotDue = (!config_.screenshotPath.empty() && frame_ + 1 == config_.screenshotFrames) ||
                             !pendingShot_.empty();
  // A screenshot reads what this frame draws.
  if (screenshotDue) renderer_->RequestRedraw();
  renderer_->BeginFrame(drawW_, drawH_);
  if (render) render(*renderer_, drawW_, drawH_);
  renderer_->EndFrame();
  ++frame_;
  if (screenshotDue) {
    // Has to come before the swap, after which the back buffer's content is undefined. A pending
    // path wins over the configured one, and a failed write still quits, but with exit code 1.
    if (!SaveScreenshot(pendingShot_.empty() ? config_.screenshotPath : pendingShot_)) exitCode_ = 1;
    pendingShot_.clear();
    services_.Quit();
  }
  // An unchanged frame was not drawn: the window still shows the last one.
  if (!renderer_->keptLastFrame()) {
    // The frame before this one must be on screen before this one is handed over: the driver never holds
    // more than one frame, whatever the window system does at the swap.
    if (config_.paceFrames) renderer_->WaitForFencedFrame(kFenceTimeout);
    SDL_GL_SwapWindow(window_);
    if (config_.paceFrames) renderer_->FenceFrame();
  }
  // frame_ already includes this frame, so a limit of 3 stops at the end of the third.
  if (config_.maxFrames > 0 && frame_ >= config_.maxFrames) services_.Quit();
  // Seconds allowed per frame: 60 gives about 0.0167, while 0 or less gives 0, which turns off
  // both the scaling and the sleep below.
  const double budget = config_.targetFrameRate > 0 ? 1.0 / config_.targetFrameRate : 0.0;
  lastWork_ = static_cast<double>(SDL_GetPerformanceCounter() - now) / SDL_GetPerformanceFrequency();
  // Left alone when the loop is not scaling, so a caller may set the scale itself.
  const bool scaling = config_.dynamicResolution && budget > 0.0;
  // Also entered while the scaler still holds a budget, so that lifting the cap or switching
  // scaling off hands it a budget of 0.
  if (scaling || dynamicResolution_.budget() > 0.0) {
    const float before = dynamicResolution_.scale();
    dynamicResolution_.SetBudget(scaling ? budget : 0.0);
    const float scale = dynamicResolution_.Report(lastWork_);
    renderer_->SetRenderScale(scale);
    if (scale != before)
      Log::Debug(fmt::format("3D view drawn at {:.0f} % of the window's size (last frame {:.1f} ms of {:.1f} ms allowed)",
                             scale * 100.0f, lastWork_ * 1e3, budget * 1e3));
  }
  // The cast drops the fraction of a millisecond, so the request never exceeds the time left: at
  // 60 frames a second, 10.2 ms of work leaves 6.47 ms and asks for 6.
  if (budget > 0.0 && lastWork_ < budget) SDL_Delay(static_cast<Uint32>((budget - lastWork_) * 1000.0));
  return !services_.quitRequested();
}

int App::Run(const UpdateFn& update, const RenderFn& render) {
  while (Frame(update, render)) {
  }
  return exitCode_;
}

}  // namespace sky
