// A new player's first minutes in the window app, driven through SDL with the keyboard: the menu by keyboard,
// the tutorial by keyboard (its cards speak of keys), a pause and a resume by Escape, a lost window focus that
// holds the run, a run steered with short taps that settles when the key is let go, a death and play again by
// key. Every frame the gameplay camera's view point must lie inside the corridor's flying space, and death to
// flying again must take at most two seconds of game time (it also prints the clock's time for the reload).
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
#include "platform/ui/Text.h"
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

// The hint text of a tutorial card as the player reads it now.
std::string CardHint(int card) {
  for (sky::Text* text : sky::FindObjectsOfType<sky::Text>()) {
    sky::Transform* parent = text->transform()->parent();
    if (text->gameObject()->name() == "Hint" && parent &&
        parent->gameObject()->name() == fmt::format("Tutorial Card {}", card))
      return text->text();
  }
  return {};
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
  ASSERT_TRUE(d.Until([] { return sky::FindObjectOfType<TutorialManager>() != nullptr; }, 3.0))
      << "Enter did not start single play";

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
    d.Frames(20);  // the card slides in
    EXPECT_NE(CardHint(lesson).find(SDL_GetScancodeName(lessonKeys[lesson])), std::string::npos)
        << "lesson " << lesson << " says: " << CardHint(lesson);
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

  // Escape holds the run and brings the pause menu; Escape again flies on.
  d.Seconds(2.5);
  d.Tap(SDL_SCANCODE_ESCAPE);
  d.Frames(2);
  EXPECT_EQ(sky::Time::timeScale(), 0.0f) << "Escape did not pause";
  EXPECT_NE(ActiveButton("Resume"), nullptr) << "no pause menu";
  d.Tap(SDL_SCANCODE_ESCAPE);
  d.Frames(2);
  EXPECT_EQ(sky::Time::timeScale(), 1.0f) << "Escape did not resume";
  EXPECT_EQ(ActiveButton("Resume"), nullptr);

  // Switching to another program holds the run behind the pause menu, which is still there on coming back.
  d.Focus(false);
  d.Frames(2);
  EXPECT_EQ(sky::Time::timeScale(), 0.0f) << "a lost focus did not pause";
  EXPECT_NE(ActiveButton("Resume"), nullptr) << "no pause menu after a lost focus";
  d.Focus(true);
  d.Frames(2);
  EXPECT_EQ(sky::Time::timeScale(), 0.0f) << "the focus coming back resumed behind the player's back";
  d.Tap(SDL_SCANCODE_ESCAPE);
  d.Frames(2);
  EXPECT_EQ(sky::Time::timeScale(), 1.0f) << "Escape did not resume after a lost focus";

  // Short taps sideways: the avatar's sideways speed settles within a second of letting go. The waves do not
  // wait for the test, so a tap whose second includes an obstacle's push does not count.
  const SDL_Scancode taps[] = {SDL_SCANCODE_D, SDL_SCANCODE_A, SDL_SCANCODE_A, SDL_SCANCODE_D,
                               SDL_SCANCODE_D, SDL_SCANCODE_A};
  int settledTaps = 0;
  for (SDL_Scancode key : taps) {
    PlayerMovement* p = Player();
    ASSERT_NE(p, nullptr);
    const float healthBefore = p->m_HealthScript->currentHealth;
    d.Hold(key, 0.13);
    float peak = 0.0f;
    bool pushed = false;
    for (int f = 0; f < 60; ++f) {
      d.Frame();
      peak = std::max(peak, std::fabs(p->RB->velocity().x));
      pushed = pushed || p->_allowObstacleEffect;
    }
    pushed = pushed || p->m_HealthScript->currentHealth != healthBefore;
    fmt::print("tap: peak sideways {:.2f} m/s, a second after letting go {:.2f} m/s at x = {:.2f}{}\n", peak,
               p->RB->velocity().x, p->transform()->position().x, pushed ? " (pushed by an obstacle)" : "");
    if (pushed) continue;
    ++settledTaps;
    EXPECT_LT(std::fabs(p->RB->velocity().x), 0.3f) << "the sideways drift has not settled a second after a tap";
    EXPECT_LT(std::fabs(p->transform()->position().x), 1.4f) << "a short tap carried the avatar to the wall";
  }
  EXPECT_GE(settledTaps, 3);

  // Flying straight on, the waves end the run sooner or later.
  const bool died = d.Until([&] { return hub->isGameOver; }, 240.0);
  ASSERT_TRUE(died) << "no death in four minutes of flying straight";
  const double deathAt = d.now();

  // Play again by key once the screen has come in, holding up to fly at once.
  ASSERT_TRUE(d.Until(
      [] {
        GameOverUI* screen = sky::FindObjectOfType<GameOverUI>();
        auto* group = screen && screen->gameObject()->activeInHierarchy() ? screen->GetComponent<sky::CanvasGroup>()
                                                                          : nullptr;
        return group && group->alpha() >= 0.99f;
      },
      5.0))
      << "no game-over screen";
  const auto wallPress = std::chrono::steady_clock::now();
  d.Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(d.Until([&] { return !hub->isGameOver; }, 2.0)) << "Enter did not play again";
  const double pressAt = d.now();
  d.Key(SDL_SCANCODE_W, true);
  const bool flying = d.Until([] { return InRun() && Player()->RB->velocity().z > 1.0f; }, 15.0);
  d.Key(SDL_SCANCODE_W, false);
  ASSERT_TRUE(flying);
  EXPECT_LE(d.now() - deathAt, 2.0) << "death to flying again took too long";
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallPress).count();
  fmt::print("death to play again {:.2f} s, death to flying {:.2f} s (game time); press to flying {:.2f} s of the "
             "clock\n",
             pressAt - deathAt, d.now() - deathAt, wall);
  EXPECT_EQ(cameraOutside, 0) << "the camera left the corridor, first at (" << firstOutside.x << ", "
                              << firstOutside.y << ", " << firstOutside.z << ")";
  EXPECT_GT(cameraFrames, 600);
}

}  // namespace
}  // namespace skyvane::test
