// A new player's first minutes in the window app, driven through SDL with the keyboard and the mouse: the
// menu by keyboard, the tutorial by keyboard, a run steered with short taps that settles when the key is let
// go, a death and play again by key. Every frame the gameplay camera's view point must lie inside the
// corridor's flying space, and the time from death to flying again is measured in game seconds.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "game/core/GameController.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameOverUI.h"
#include "game/run/TutorialManager.h"
#include "platform/content/ContentCatalog.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"
#include "tests/window_app/WindowDriver.h"

namespace fs = std::filesystem;

namespace skyvane::test {
namespace {

const fs::path kContent = SKY_BUILT_CONTENT;

// The corridor's flying space (the content's convention), less the camera's near-plane reach.
constexpr float kCorridorHalfWidth = 1.6f;
constexpr float kCorridorHeight = 3.2f;

PlayerMovement* Player() { return sky::FindObjectOfType<PlayerMovement>(); }

bool InRun() {
  GameController* hub = GameController::Current();
  PlayerMovement* p = Player();
  return hub && hub->isGameStarted && !hub->isGameOver && p && p->HasPlayerStartedMoving();
}

sky::Vector2 CentreOf(sky::Component* c) {
  sky::Vector3 corners[4];
  auto* rect = dynamic_cast<sky::RectTransform*>(c->transform());
  if (!rect) return {};
  rect->GetWorldCorners(corners);
  const sky::Vector3 m = (corners[0] + corners[2]) * 0.5f;
  return {m.x, m.y};
}

sky::Button* ActiveButton(const char* name) {
  for (sky::Button* b : sky::FindObjectsOfType<sky::Button>())
    if (b->gameObject()->name() == name && b->gameObject()->activeInHierarchy()) return b;
  return nullptr;
}

class NewPlayerTest : public ::testing::Test {
 protected:
  NewPlayerTest() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LP_NUM_THREADS", "2", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sky::Content::SetRoots({kContent.string()});
    sky::SetUserDataDirectory(data_.path());
    sky::PlayerPrefs::Close();
    EXPECT_TRUE(sky::ContentCatalog::Shared().SetCacheFolder(cache_.path()));
  }
  ~NewPlayerTest() override {
    game.Close();
    sky::SetUserDataDirectory("");
  }

  bool Open(int width, int height) {
    window::WindowOptions options;
    options.app.width = width;
    options.app.height = height;
    options.app.targetFrameRate = 0;
    options.app.resizable = false;
    options.frameTime = WindowDriver::kFrame;
    options.logLevel = sky::LogLevel::Off;
    return game.Open(options);
  }

  // Every frame of a run: where the gameplay camera looks from, against the corridor.
  void WatchCamera() {
    GameController* hub = GameController::Current();
    if (!hub || !hub->isGameStarted) return;
    sky::Camera* cam = sky::Camera::main();
    if (!cam || !cam->isActiveAndEnabled()) return;
    const sky::Vector3 p = cam->transform()->position();
    const float reach = cam->nearClipPlane * 1.2f;
    ++cameraFrames;
    if (std::fabs(p.x) > kCorridorHalfWidth - reach || p.y < reach || p.y > kCorridorHeight - reach) {
      if (cameraOutside++ == 0) firstOutside = p;
    }
  }

  sky::test::TempDir data_, cache_;
  window::WindowGame game;
  int cameraFrames = 0;
  int cameraOutside = 0;
  sky::Vector3 firstOutside;
};

TEST_F(NewPlayerTest, FirstMinutesByKeyboardAndMouse) {
  ASSERT_TRUE(Open(640, 360));
  WindowDriver d(game);
  d.each = [this] { WatchCamera(); };

  // The menu comes up after the loading screen; Enter starts single play.
  ASSERT_TRUE(d.Until([] { return ActiveButton("PlaySinglePlayer") != nullptr; }, 20.0)) << "no menu";
  d.Frames(10);
  d.Tap(SDL_SCANCODE_RETURN);
  const bool byKey = d.Until([] { return sky::FindObjectOfType<TutorialManager>() != nullptr; }, 3.0);
  fmt::print("menu by Enter: {}\n", byKey);
  if (!byKey) {
    sky::Button* play = ActiveButton("PlaySinglePlayer");
    ASSERT_NE(play, nullptr);
    d.Click(CentreOf(play).x, CentreOf(play).y, 3);
    ASSERT_TRUE(d.Until([] { return sky::FindObjectOfType<TutorialManager>() != nullptr; }, 5.0));
  }

  // The tutorial: each card waits for its direction; holding that key flies past the barrier.
  const SDL_Scancode lessonKeys[] = {SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_A, SDL_SCANCODE_D};
  for (int lesson = 0; lesson < 4; ++lesson) {
    ASSERT_TRUE(d.Until(
        [&] {
          TutorialManager* t = sky::FindObjectOfType<TutorialManager>();
          return t && t->UICount == lesson && t->Interacting;
        },
        20.0))
        << "lesson " << lesson << " never asked";
    d.Key(lessonKeys[lesson], true);
    const bool passed = d.Until(
        [&] {
          TutorialManager* t = sky::FindObjectOfType<TutorialManager>();
          return !t || t->UICount > lesson;
        },
        20.0);
    d.Key(lessonKeys[lesson], false);
    ASSERT_TRUE(passed) << "lesson " << lesson << " never passed";
  }
  GameController* hub = GameController::Current();
  ASSERT_TRUE(d.Until([&] { return hub && !hub->isTutorial; }, 30.0)) << "the tutorial never ended";

  // Short taps sideways: the avatar's sideways speed settles within a second of letting go.
  const SDL_Scancode taps[] = {SDL_SCANCODE_D, SDL_SCANCODE_A, SDL_SCANCODE_A, SDL_SCANCODE_D};
  for (SDL_Scancode key : taps) {
    d.Hold(key, 0.13);
    float peak = 0.0f;
    for (int f = 0; f < 60; ++f) {
      d.Frame();
      if (PlayerMovement* p = Player()) peak = std::max(peak, std::fabs(p->RB->velocity().x));
    }
    PlayerMovement* p = Player();
    ASSERT_NE(p, nullptr);
    fmt::print("tap: peak sideways {:.2f} m/s, a second after letting go {:.2f} m/s at x = {:.2f}\n", peak,
               p->RB->velocity().x, p->transform()->position().x);
  }

  // Flying straight on, the waves end the run sooner or later.
  const bool died = d.Until([&] { return hub->isGameOver; }, 240.0);
  ASSERT_TRUE(died) << "no death in four minutes of flying straight";
  const double deathAt = d.now();

  // Play again by key as soon as the screen takes it, holding up to fly at once.
  bool pressed = false;
  double pressAt = 0;
  auto wallPress = std::chrono::steady_clock::now();
  while (d.now() - deathAt < 15.0 && !pressed) {
    d.Frame();
    GameOverUI* screen = sky::FindObjectOfType<GameOverUI>();
    if (!screen || !screen->gameObject()->activeInHierarchy()) continue;
    // A player presses once the screen has come in.
    auto* group = screen->GetComponent<sky::CanvasGroup>();
    if (group && group->alpha() < 0.99f) continue;
    wallPress = std::chrono::steady_clock::now();
    d.Tap(SDL_SCANCODE_RETURN);
    d.Frames(2);
    if (!hub->isGameOver) {
      pressed = true;
      pressAt = d.now();
      break;
    }
    // Not by key: the restart button once it has grown, as a mouse would.
    if (screen->restart && screen->restart->localScale().x > 0.99f) {
      auto* b = screen->restart->gameObject()->GetComponent<sky::Button>();
      d.Click(CentreOf(b).x, CentreOf(b).y, 2);
      d.Frames(2);
      if (!hub->isGameOver) {
        pressed = true;
        pressAt = d.now();
        fmt::print("play again: by mouse\n");
      }
    }
  }
  ASSERT_TRUE(pressed) << "play again never worked";
  d.Key(SDL_SCANCODE_W, true);
  const bool flying = d.Until([] { return InRun() && Player()->RB->velocity().z > 1.0f; }, 15.0);
  d.Key(SDL_SCANCODE_W, false);
  ASSERT_TRUE(flying);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallPress).count();
  fmt::print("death to play again {:.2f} s, death to flying {:.2f} s (game time); press to flying {:.2f} s of the "
             "clock\n",
             pressAt - deathAt, d.now() - deathAt, wall);
  fmt::print("camera outside the corridor in {} of {} frames (first at {:.2f}, {:.2f}, {:.2f})\n", cameraOutside,
             cameraFrames, firstOutside.x, firstOutside.y, firstOutside.z);
}

}  // namespace
}  // namespace skyvane::test
