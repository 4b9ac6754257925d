#include "game/run/TutorialManager.h"

#include "game/core/GameController.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(TutorialManager);

namespace {
// How long the closing card stays: in over 1 s, held 1.5 s, out over 1 s.
constexpr float kClosingCardSeconds = 1.0f + 1.5f + 1.0f;
}  // namespace

void TutorialManager::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("m_PlayerMovement", m_PlayerMovement);
  v("m_ControlsManager", m_ControlsManager);
  v("HealthController", HealthController);
  v("MobileTutorials", MobileTutorials);
  v("Obstacles", Obstacles);
  v("fixedJoystick", fixedJoystick);
  v("floatingJoystick", floatingJoystick);
}

sky::GameObject* TutorialManager::Card(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(TutorialsUI.size())) return nullptr;
  return TutorialsUI[static_cast<size_t>(index)].Get();
}

void TutorialManager::Start() {
  UICount = 0;
  ObstacleCount = 0;
  Interacting = true;
  if (HealthScript* health = HealthController.Get()) health->isInvincible = true;
  StartCoroutine(FirstStepAfterDelay());
  if (GameController* hub = GameController::Current()) hub->isTutorial = true;
  TutorialsUI = MobileTutorials;
}

sky::Routine TutorialManager::FirstStepAfterDelay() {
  co_await sky::WaitForSeconds(kFirstStepDelay);
  TutorialInteraction();
}

void TutorialManager::TutorialInteraction() {
  if (sky::GameObject* joystick = fixedJoystick.Get()) joystick->SetActive(true);
  Interacting = true;
  if (sky::GameObject* card = Card(UICount)) card->SetActive(true);
  if (PlayerMovement* movement = m_PlayerMovement.Get()) movement->StopPlayer();
  if (ObstacleCount <= static_cast<int32_t>(Obstacles.size()) - 1) {
    if (sky::GameObject* obstacle = Obstacles[static_cast<size_t>(ObstacleCount)].Get()) obstacle->SetActive(true);
    ++ObstacleCount;
  }
  ControlsManager* controls = m_ControlsManager.Get();
  if (!controls) return;
  using State = ControlsManager::InputStatesEnum;
  switch (UICount) {
    case 0: controls->ChangeControlsState(State::OnlyUp); break;
    case 1:
      controls->ChangeControlsState(State::OnlyDown);
      // Taught to dive, the avatar floats until the player pushes down.
      if (PlayerMovement* movement = m_PlayerMovement.Get()) movement->ToggleGravity(false);
      break;
    case 2: controls->ChangeControlsState(State::OnlyLeft); break;
    case 3: controls->ChangeControlsState(State::OnlyRight); break;
    default: break;
  }
}

void TutorialManager::Update() {
  if (UICount > 3 || !Interacting) return;
  ControlsManager* controls = m_ControlsManager.Get();
  if (!controls) return;
  const sky::Vector2 input = controls->FetchMovementInput();
  bool resume = false;
  switch (UICount) {
    case 0: resume = input.y > 0.0f; break;
    case 1: resume = input.y < 0.0f; break;
    case 2: resume = input.x < 0.0f; break;
    case 3: resume = input.x > 0.0f; break;
    default: break;
  }
  if (!resume) return;
  Interacting = false;
  PlayerMovement* movement = m_PlayerMovement.Get();
  if (!movement) return;
  if (UICount == 1) movement->ToggleGravity(true);
  movement->ResumePlayer();
}

void TutorialManager::ReturnUI() {
  Interacting = false;
  if (sky::GameObject* card = Card(UICount)) card->SetActive(false);
  ++UICount;
  if (PlayerMovement* movement = m_PlayerMovement.Get()) movement->ResumePlayer();
}

void TutorialManager::TutorialComplete() {
  if (HealthScript* health = HealthController.Get()) health->isInvincible = false;
  if (GameController* hub = GameController::Current()) hub->isTutorial = false;
  ReturnUI();
  if (ControlsManager* controls = m_ControlsManager.Get())
    controls->ChangeControlsState(ControlsManager::InputStatesEnum::All);
  sky::GameObject* closing = Card(UICount);
  if (closing) closing->SetActive(true);
  OnTutorialComplete.Invoke();
  // The track switches this object off as soon as it hears the event, so the closing card's exit is timed
  // by the tween system rather than by a routine of this (then inactive) behaviour.
  sky::Ref<sky::GameObject> card(closing);
  sky::Ref<sky::GameObject> self(gameObject());
  sky::DOVirtual::DelayedCall(kClosingCardSeconds, [card, self] {
    if (sky::GameObject* go = card.Get()) go->SetActive(false);
    if (sky::GameObject* go = self.Get()) go->SetActive(false);
  });
  if (sky::GameObject* joystick = fixedJoystick.Get()) joystick->SetActive(false);
  if (sky::GameObject* joystick = floatingJoystick.Get()) joystick->SetActive(true);
}

}  // namespace skyvane
