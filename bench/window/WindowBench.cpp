// The window app as a player meets it, on the real clock at 1280x720: frames per second and memory while the
// bot flies a single-player run (before: no frame pacing, full size; paced at full size; paced with the 3D view
// scaled to the frame budget), the time from launch to a menu that takes a click, and from the restart button
// to a run that can be flown. The video driver and LP_NUM_THREADS come from the caller (run-matrix.sh runs the
// offscreen driver and Xvfb with two and four rasteriser threads); on a loaded machine the figures show it.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/skyvane/WindowGame.h"
#include "game/backend/APIController.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameOverUI.h"
#include "platform/core/Core.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Batch2D.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"

namespace skyvane {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Resident memory in MB, as the system counts it.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0.0;
}

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string Label(const char* what) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* lp = std::getenv("LP_NUM_THREADS");
  return std::string(what) + ", " + (driver ? driver : "x11") + ", LP_NUM_THREADS=" + (lp ? lp : "unset");
}

// A fresh profile for each session (the tutorial seen, unless asked), removed afterwards.
class Session {
 public:
  explicit Session(bool tutorialSeen = true) {
    sky::Log::SetConsole(false);
    dir_ = std::filesystem::temp_directory_path() / ("skyvane-bench-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    sky::SetUserDataDirectory(dir_);
    sky::PlayerPrefs::Close();
    if (tutorialSeen) sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
  }
  ~Session() {
    game.Close();
    sky::SetUserDataDirectory("");
    std::filesystem::remove_all(dir_);
  }
  static window::WindowOptions Options() {
    window::WindowOptions o;
    o.logLevel = sky::LogLevel::Off;
    o.app.targetFrameRate = 60;
    return o;
  }
  window::WindowGame game;

 private:
  std::filesystem::path dir_;
};

bool RunUnderWay() {
  GameController* hub = GameController::Current();
  PlayerMovement* p = sky::FindObjectOfType<PlayerMovement>();
  return hub && hub->isGameStarted && !hub->isGameOver && p && p->HasPlayerStartedMoving();
}

// Frames until `done` holds or `seconds` of the clock have passed; whether it held.
template <class F>
bool FramesUntil(window::WindowGame& game, F done, double seconds) {
  const auto start = Clock::now();
  while (Since(start) < seconds) {
    if (done()) return true;
    if (!game.Frame()) return false;
  }
  return done();
}

enum Pacing { kUnpaced = 0, kPaced = 1, kPacedScaled = 2 };

void BM_WindowRun(benchmark::State& state) {
  const auto mode = static_cast<Pacing>(state.range(0));
  const double seconds = static_cast<double>(state.range(1));
  for (auto _ : state) {
    Session s;
    window::WindowOptions o = Session::Options();
    o.scene = "Gameplay";
    o.autoplay = true;
    o.app.paceFrames = mode != kUnpaced;
    o.app.dynamicResolution = mode == kPacedScaled;
    if (!s.game.Open(o)) {
      state.SkipWithError("the window does not open");
      return;
    }
    if (!FramesUntil(s.game, RunUnderWay, 60.0)) {
      state.SkipWithError("the bot never got flying");
      return;
    }
    // A few seconds in, so the first waves, the pools and (when scaling) the scale have settled.
    FramesUntil(s.game, [] { return false; }, 3.0);
    const double rssStart = ResidentMb();
    double rssPeak = rssStart, scaleSum = 0.0;
    std::vector<double> intervals;
    intervals.reserve(static_cast<size_t>(seconds * 200));
    const auto start = Clock::now();
    auto last = start;
    while (Since(start) < seconds && s.game.Frame()) {
      const auto now = Clock::now();
      intervals.push_back(std::chrono::duration<double>(now - last).count());
      last = now;
      scaleSum += s.game.app().renderer().renderScale();
      if (intervals.size() % 30 == 0) rssPeak = std::max(rssPeak, ResidentMb());
    }
    const double elapsed = Since(start);
    const size_t n = std::max<size_t>(intervals.size(), 1);
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const auto pct = [&](double p) { return sorted.empty() ? 0.0 : sorted[std::min(n - 1, size_t(p * n))] * 1e3; };
    state.SetIterationTime(elapsed);
    state.counters["fps"] = static_cast<double>(intervals.size()) / elapsed;
    state.counters["median_ms"] = pct(0.5);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["worst_ms"] = sorted.empty() ? 0.0 : sorted.back() * 1e3;
    // A frame shown later than a 60 Hz display's next refresh after it was due.
    state.counters["late_%"] =
        100.0 * static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double d) { return d > 1.5 / 60; })) / n;
    state.counters["rss_MB"] = rssPeak;
    state.counters["rss_growth_MB"] = ResidentMb() - rssStart;
    state.counters["scale"] = scaleSum / n;
    state.counters["scale_changes"] = s.game.app().dynamicResolution().changes();
  }
  state.SetLabel(Label(mode == kUnpaced ? "unpaced, full size" : mode == kPaced ? "paced, full size"
                                                                                : "paced, dynamic resolution"));
}
BENCHMARK(BM_WindowRun)
    ->ArgsProduct({{kUnpaced, kPaced, kPacedScaled}, {10}})
    ->ArgNames({"pacing", "seconds"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// What a frame of the run costs and where its time goes, as the rasteriser sees it: the same session with the
// 3D view at full size, scaled down, without fog and without the light's shadow map. Uncapped and paced, so a
// frame's work is its own cost (the figures are medians of interleaved rounds, so a change in the machine's load
// reaches every variant alike).
void BM_WindowFrameCost(benchmark::State& state) {
  struct Variant {
    const char* name;
    float scale;
    bool fog, shadows;
  };
  const Variant variants[] = {{"full_ms", 1.0f, true, true},
                              {"scale0.75_ms", 0.75f, true, true},
                              {"scale0.5_ms", 0.5f, true, true},
                              {"scale0.25_ms", 0.25f, true, true},
                              {"nofog_ms", 1.0f, false, true},
                              {"noshadows_ms", 1.0f, true, false},
                              {"noshadows_scale0.5_ms", 0.5f, true, false}};
  constexpr int kVariants = sizeof variants / sizeof variants[0];
  std::vector<double> samples[kVariants];
  // CPU time by thread: the game's (logic, draw calls, and the driver's vertex work, which runs in the calling
  // thread) and everyone else's (the rasteriser threads, mostly). Waiting for a core on a loaded machine does
  // not count in either, so these hold better than the wall clock when the machine is busy.
  struct Cpu {
    double main = 0, others = 0;
    int frames = 0;
  } cpu[kVariants];
  int draws = 0;
  int64_t triangles = 0;
  for (auto _ : state) {
    Session s;
    window::WindowOptions o = Session::Options();
    o.scene = "Gameplay";
    o.autoplay = true;
    o.app.targetFrameRate = 0;
    // The game asks for 60 frames a second of its own; the variants choose the scale, not the loop.
    o.app.dynamicResolution = false;
    if (!s.game.Open(o) || !FramesUntil(s.game, RunUnderWay, 60.0)) {
      state.SkipWithError("no run under way");
      return;
    }
    FramesUntil(s.game, [] { return false; }, 2.0);
    const bool fogOn = sky::RenderSettings::Current().fog;
    for (int round = 0; round < 12; ++round) {
      for (int v = 0; v < kVariants; ++v) {
        s.game.app().renderer().SetRenderScale(variants[v].scale);
        sky::RenderSettings::Current().fog = fogOn && variants[v].fog;
        if (sky::Light* sun = sky::Light::MainDirectional()) sun->shadows = variants[v].shadows;
        for (int f = 0; f < 12; ++f) {
          const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), all0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
          s.game.Frame();
          // The first frames still wait for the last variant's.
          if (f < 2) continue;
          samples[v].push_back(s.game.app().lastFrameWork());
          const double mainCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
          cpu[v].main += mainCpu;
          cpu[v].others += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - all0 - mainCpu;
          ++cpu[v].frames;
        }
        if (v == 0) {
          draws = s.game.app().renderer().stats().drawCalls;
          triangles = s.game.app().renderer().stats().triangles;
        }
      }
    }
  }
  for (int v = 0; v < kVariants; ++v) {
    std::vector<double>& x = samples[v];
    std::nth_element(x.begin(), x.begin() + x.size() / 2, x.end());
    state.counters[variants[v].name] = x.empty() ? 0.0 : x[x.size() / 2] * 1e3;
    const double n = std::max(cpu[v].frames, 1);
    const std::string name = variants[v].name;
    const std::string stem = name.substr(0, name.size() - 3);
    state.counters[stem + "_cpu_game_ms"] = cpu[v].main / n * 1e3;
    state.counters[stem + "_cpu_raster_ms"] = cpu[v].others / n * 1e3;
  }
  state.counters["draws"] = draws;
  state.counters["triangles"] = static_cast<double>(triangles);
  state.SetLabel(Label("median frame work by variant"));
}
BENCHMARK(BM_WindowFrameCost)->Iterations(1)->Unit(benchmark::kSecond);

// The driver's queue on its own: frames that cost the game nothing and the rasteriser much (twenty blended
// full-window layers), handed over as fast as the loop goes, with and without the fence before each swap.
void BM_QueuedFrames(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  sky::Log::SetConsole(false);
  sky::App app;
  sky::AppConfig c;
  c.targetFrameRate = 0;
  c.paceFrames = paced;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!app.Init(c)) {
    state.SkipWithError("no GL context");
    return;
  }
  sky::Batch2D layers;
  auto frame = [&] {
    app.Frame(nullptr, [&](sky::GlRenderer& r, int w, int h) {
      layers.Begin(w, h);
      for (int i = 0; i < 20; ++i)
        layers.DrawQuad({0, 0, static_cast<float>(w), static_cast<float>(h)}, sky::Color(1, 1, 1, 0.05f));
      r.DrawBatch2D(layers);
    });
  };
  for (int i = 0; i < 10; ++i) frame();
  const double rssStart = ResidentMb();
  double rssPeak = rssStart;
  int frames = 0;
  for (auto _ : state) {
    frame();
    if (++frames % 20 == 0) rssPeak = std::max(rssPeak, ResidentMb());
  }
  // What is still queued is drawn before the clock stops.
  glFinish();
  state.counters["rss_growth_MB"] = rssPeak - rssStart;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.SetLabel(Label(paced ? "fenced" : "unfenced"));
  app.Shutdown();
}
BENCHMARK(BM_QueuedFrames)->Arg(0)->Arg(1)->ArgName("paced")->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

sky::Button* ShownButton(const char* name) {
  for (sky::Button* b : sky::FindObjectsOfType<sky::Button>())
    if (b->gameObject()->name() == name && b->gameObject()->activeInHierarchy() && b->interactable()) return b;
  return nullptr;
}

// Launch to the first menu frame that takes a click: single play on a known device, the consent screen on a new
// one (a fresh profile that has seen neither).
void BM_LaunchToMenu(benchmark::State& state) {
  const bool newDevice = state.range(0) != 0;
  double total = 0.0, worst = 0.0;
  int runs = 0;
  for (auto _ : state) {
    const auto launch = Clock::now();
    Session s(!newDevice);
    if (!newDevice) sky::PlayerPrefs::SetInt(GamePreferences::ConsentKey, 1);
    if (!s.game.Open(Session::Options())) {
      state.SkipWithError("the window does not open");
      return;
    }
    const double opened = Since(launch);
    double ready = -1.0, menu = -1.0;
    const char* button = newDevice ? "Agree" : "PlaySinglePlayer";
    const bool shown = FramesUntil(
        s.game,
        [&] {
          GameController* hub = GameController::Current();
          APIController* api = hub ? hub->_ApiController.Get() : nullptr;
          if (ready < 0.0 && api && api->startupContentReady()) ready = Since(launch);
          if (menu < 0.0 && sky::SceneManager::GetActiveScene().name() == "Main Menu") menu = Since(launch);
          return ShownButton(button) != nullptr;
        },
        20.0);
    // The frame that shows it is the one after its scene has woken.
    s.game.Frame();
    const double t = Since(launch);
    if (!shown) {
      state.SkipWithError("the menu never offered its button");
      return;
    }
    state.SetIterationTime(t);
    total += t;
    worst = std::max(worst, t);
    ++runs;
    // Where the time goes, from the last launch: the window and the first scene, the start-up content, the
    // menu scene loaded.
    state.counters["open_s"] = opened;
    state.counters["content_s"] = ready;
    state.counters["menu_scene_s"] = menu;
  }
  state.counters["mean_s"] = total / std::max(runs, 1);
  state.counters["worst_s"] = worst;
  state.SetLabel(Label(newDevice ? "new device: the consent screen" : "known device: the menu"));
}
BENCHMARK(BM_LaunchToMenu)->Arg(0)->Arg(1)->ArgName("new")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The gameplay scene's own loading screen (a scene object of that name) is up.
bool ShownLoadingScreen() {
  bool shown = false;
  sky::ForEachSceneObject(false, [&](sky::GameObject* go) {
    if (!shown && go->name() == "Loading Screen" && go->activeInHierarchy()) shown = true;
  });
  return shown;
}

// The restart button of a game over to the first frame of the new run the player can steer in: the new scene's
// avatar placed and its loading screen gone. Also the longest frame between, which is what a frozen ring is.
void BM_PlayAgainToRun(benchmark::State& state) {
  Session s;
  window::WindowOptions o = Session::Options();
  o.scene = "Gameplay";
  o.autoplay = true;
  if (!s.game.Open(o)) {
    state.SkipWithError("the window does not open");
    return;
  }
  double worstFrame = 0.0, total = 0.0;
  int runs = 0;
  for (auto _ : state) {
    if (!FramesUntil(s.game, RunUnderWay, 60.0)) {
      state.SkipWithError("no run under way");
      return;
    }
    FramesUntil(s.game, [] { return false; }, 1.0);
    if (HealthScript* health = sky::FindObjectOfType<HealthScript>()) {
      health->SetInvincibility(false);
      health->TakeDamage(health->totalHealth * 10.0f);
    }
    GameController* hub = GameController::Current();
    sky::Button* restart = nullptr;
    const bool over = FramesUntil(
        s.game,
        [&] {
          GameOverUI* screen = sky::FindObjectOfType<GameOverUI>();
          auto* group = screen && screen->gameObject()->activeInHierarchy() ? screen->GetComponent<sky::CanvasGroup>()
                                                                            : nullptr;
          sky::Transform* r = screen ? screen->restart.Get() : nullptr;
          restart = r && group && group->alpha() >= 0.99f ? r->gameObject()->GetComponentInChildren<sky::Button>()
                                                          : nullptr;
          return hub && hub->isGameOver && restart && restart->interactable();
        },
        10.0);
    if (!over) {
      state.SkipWithError("no game-over screen with its restart button");
      return;
    }
    const auto pressed = Clock::now();
    restart->onClick.Invoke();
    auto last = Clock::now();
    const bool ready = FramesUntil(
        s.game,
        [&] {
          const auto now = Clock::now();
          worstFrame = std::max(worstFrame, std::chrono::duration<double>(now - last).count());
          last = now;
          GameController* h = GameController::Current();
          return h && h->isGameStarted && !h->isGameOver && !ShownLoadingScreen();
        },
        10.0);
    const double t = Since(pressed);
    if (!ready) {
      state.SkipWithError("the new run never became ready");
      return;
    }
    state.SetIterationTime(t);
    total += t;
    ++runs;
  }
  state.counters["mean_s"] = total / std::max(runs, 1);
  state.counters["worst_frame_ms"] = worstFrame * 1e3;
  state.SetLabel(Label("restart to a run that can be flown"));
}
BENCHMARK(BM_PlayAgainToRun)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyvane
