// The first-run tutorial as far as the track and the player drive it: each step stops the avatar, slides its
// card in, narrows the input to the taught direction and switches on the step's obstacle; only a push that way
// lets the avatar fly on. The end of the stretch completes it and hands back to normal play.
#include <gtest/gtest.h>

#include "game/core/GameController.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "game/run/TutorialManager.h"
#include "platform/anim/Animator.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Button.h"
#include "platform/ui/OnScreenJoystick.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

using State = ControlsManager::InputStatesEnum;

// Builds a hub, a player and a stand-alone tutorial in code, then plays the tutorial by calling
// its step methods directly and pushing a simulated gamepad stick. SetUp wires the tutorial while
// its object is inactive and activates it last, so each test begins with the first step already
// started. ReturnUI followed by TutorialInteraction moves on one step, and UICount tells which
// step is current. The checks read the input state, the avatar, the cards and the obstacles after
// enough frames for the slides to finish.
class TutorialTest : public sky::test::EngineTest {
 protected:
  void SetUp() override {
    hub = GameController::Instance();
    Step();
    controls = sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
    sky::GameObject* p = sky::GameObject::Create("Player");
    body = p->AddComponent<sky::Rigidbody>();
    health = p->AddComponent<HealthScript>();
    movement = p->AddComponent<PlayerMovement>();
    // Five cards for four steps: cards 0 to 3 teach up, down, left and right, and card 4 closes
    // the tutorial.
    for (int i = 0; i < 5; ++i) {
      sky::GameObject* card = sky::GameObject::CreateWithTransform(fmt::format("Card{}", i),
                                                                   sky::ComponentTypeOf<sky::RectTransform>());
      // Cards wait at x = 400 and are shown at x = -400, so the sign of CardX tells whether a card
      // is in or out.
      static_cast<sky::RectTransform*>(card->transform())->set_anchoredPosition({400, 0});
      sky::GameObject* hint = sky::GameObject::Create("Hint", card->transform());
      hint->AddComponent<sky::Animator>();
      // Hints and cards start switched off, so finding one active proves that the tutorial
      // switched it on.
      hint->SetActive(false);
      card->SetActive(false);
      cards.push_back(card);
    }
    for (int i = 0; i < 4; ++i) {
      obstacles.push_back(sky::GameObject::Create(fmt::format("Obstacle{}", i)));
      obstacles.back()->SetActive(false);
    }
    fixedStick = sky::GameObject::Create("FixedJoystick");
    fixedStick->SetActive(false);
    floatingStick = sky::GameObject::CreateWithTransform("FloatingJoystick", sky::ComponentTypeOf<sky::RectTransform>());
    // Both the component and its object are off; completing the tutorial has to turn on each of
    // them.
    floatingStick->AddComponent<sky::FloatingJoystick>()->set_enabled(false);
    floatingStick->SetActive(false);
    pause = sky::GameObject::CreateWithTransform("Pause", sky::ComponentTypeOf<sky::RectTransform>())
                ->AddComponent<sky::Button>();

    sky::GameObject* holder = sky::GameObject::Create("Tutorial");
    // An inactive object keeps the tutorial from starting before the references below are filled
    // in.
    holder->SetActive(false);
    tutorial = holder->AddComponent<TutorialManager>();
    tutorial->m_PlayerMovement = movement;
    tutorial->m_ControlsManager = controls;
    tutorial->HealthController = health;
    for (auto* c : cards) tutorial->MobileTutorials.emplace_back(c);
    for (auto* o : obstacles) tutorial->Obstacles.emplace_back(o);
    tutorial->fixedJoystick = fixedStick;
    tutorial->floatingJoystick = floatingStick;
    tutorial->pauseButton = pause;
    holder->SetActive(true);  // as the track does on a first run
    Step();
  }

  // The stick stays where it was put until the next push, and two frames pass so that the game can
  // react to it.
  void Push(sky::Vector2 stick) {
    devices.Set(devices.gamepad().leftStick(), stick);
    Step(2);
  }
  float CardX(int i) const { return static_cast<sky::RectTransform*>(cards[i]->transform())->anchoredPosition().x; }
  void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }

  sky::InputTestDevices devices;
  GameController* hub = nullptr;
  ControlsManager* controls = nullptr;
  sky::Rigidbody* body = nullptr;
  HealthScript* health = nullptr;
  PlayerMovement* movement = nullptr;
  std::vector<sky::GameObject*> cards, obstacles;
  sky::GameObject* fixedStick = nullptr;
  sky::GameObject* floatingStick = nullptr;
  sky::Button* pause = nullptr;
  TutorialManager* tutorial = nullptr;
};

TEST_F(TutorialTest, TheFirstStepStopsTheAvatarUntilThePlayerPushesUp) {
  EXPECT_TRUE(health->isInvincible);
  EXPECT_TRUE(hub->isTutorial);
  // The step is already in force after 0.3 s, while the card may still be moving; its end position
  // is checked at 0.6 s.
  Seconds(0.3);
  EXPECT_TRUE(cards[0]->activeSelf());
  EXPECT_TRUE(obstacles[0]->activeSelf());
  EXPECT_FALSE(obstacles[1]->activeSelf());
  EXPECT_EQ(controls->InputStates, State::OnlyUp);
  EXPECT_FALSE(movement->isPlayerRunning);
  EXPECT_TRUE(fixedStick->activeSelf());
  EXPECT_FALSE(pause->interactable());
  Seconds(0.3);
  EXPECT_FLOAT_EQ(CardX(0), -400) << "slid in from the side";
  EXPECT_TRUE(cards[0]->transform()->Find("Hint")->gameObject()->activeSelf()) << "the animated hint starts";

  // Right, left and down are each refused, and the avatar stays stopped between them.
  for (sky::Vector2 wrongWay : {sky::Vector2(1, 0), sky::Vector2(-1, 0), sky::Vector2(0, -1)}) {
    Push(wrongWay);
    EXPECT_TRUE(tutorial->Interacting);
    EXPECT_FALSE(movement->isPlayerRunning);
  }
  Push({0, 1});
  EXPECT_FALSE(tutorial->Interacting);
  EXPECT_TRUE(movement->isPlayerRunning);
}

TEST_F(TutorialTest, PassingAnObstacleMovesOnAndTheDiveStepFloatsUntilThePlayerPushesDown) {
  // Waits until the first card has fully slid in before the push is made.
  Seconds(0.6);
  Push({0, 1});
  // What the player's contacts do when the avatar passes the step's obstacle.
  tutorial->ReturnUI();
  // ReturnUI sends the passed card away and this call starts the next step, taking UICount from 0
  // to 1.
  tutorial->TutorialInteraction();
  EXPECT_EQ(tutorial->UICount, 1);
  EXPECT_EQ(controls->InputStates, State::OnlyDown);
  // Gravity is off so that the avatar hovers while it waits for the push.
  EXPECT_FALSE(body->useGravity());
  EXPECT_TRUE(obstacles[1]->activeSelf());
  Seconds(0.3);
  EXPECT_FALSE(cards[0]->activeSelf()) << "the passed step's card slid out";
  EXPECT_FLOAT_EQ(CardX(0), 400);
  // Up was right in the first step but is wrong now, so the avatar must go on floating.
  Push({0, 1});
  EXPECT_FALSE(body->useGravity());
  Push({0, -1});
  EXPECT_TRUE(body->useGravity());
  EXPECT_TRUE(movement->isPlayerRunning);
}

TEST_F(TutorialTest, CompletingHandsBackEveryDirectionAndNormalPlay) {
  int completions = 0;
  // The callback holds the local counter by reference, so the counter has to outlive any
  // completion that the tutorial reports.
  tutorial->OnTutorialComplete.Add([&] { ++completions; });
  Seconds(0.6);
  // Past the obstacles of the up, down and left steps; the right step ends at the end of the stretch.
  for (int step = 0; step < 3; ++step) {
    // Three rounds take UICount from 0 to 3, the right step. No stick is pushed, so moving on
    // doesn't depend on the player having answered.
    tutorial->ReturnUI();
    tutorial->TutorialInteraction();
  }
  ASSERT_EQ(tutorial->UICount, 3);
  tutorial->TutorialComplete();
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(health->isInvincible);
  EXPECT_FALSE(hub->isTutorial);
  EXPECT_EQ(controls->InputStates, State::All);
  EXPECT_TRUE(cards[4]->activeSelf()) << "the closing card";
  EXPECT_TRUE(pause->interactable());
  // The fixed stick of the lessons gives way to the floating one used in normal play.
  EXPECT_FALSE(fixedStick->activeSelf());
  EXPECT_TRUE(floatingStick->activeSelf());
  EXPECT_TRUE(floatingStick->GetComponent<sky::FloatingJoystick>()->enabled());
  Seconds(1.1);
  EXPECT_FLOAT_EQ(CardX(4), -400);
  // That makes 2.5 s in all, the end of 1 s in and 1.5 s held, so the tutorial object must still
  // be active for the slide out.
  Seconds(1.4);
  EXPECT_TRUE(tutorial->gameObject()->activeSelf());
  // At 3.7 s the whole 3.5 s sequence is over, and the tutorial has switched its own object off.
  Seconds(1.2);
  EXPECT_FLOAT_EQ(CardX(4), 400) << "in over 1 s, held 1.5 s, out over 1 s";
  EXPECT_FALSE(tutorial->gameObject()->activeSelf());
}

}  // namespace
}  // namespace skyvane
