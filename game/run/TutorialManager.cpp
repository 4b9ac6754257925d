#include "game/run/TutorialManager.h"

#include "game/core/GameController.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "platform/anim/Animator.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/Button.h"
#include "platform/ui/OnScreenJoystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"

namespace skyvane {

namespace {
sky::RectTransform* RectOf(sky::GameObject* go) {
  return go ? dynamic_cast<sky::RectTransform*>(go->transform()) : nullptr;
}

// A card's layout puts it off-screen on one side, so the same move (to the negated x) brings it in and takes
// it out again.
sky::Tween Slide(sky::RectTransform* card, float seconds) {
  return sky::DOAnchorPosX(card, -card->anchoredPosition().x, seconds).SetEase(sky::Ease::InOutFlash);
}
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
  v("pauseButton", pauseButton);
  v("missHint", missHint);
  v("missHintText", missHintText);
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
  // A stretch may mark the last lesson's obstacle as passed too, before its end volume. Nothing is left to
  // teach then, and stopping the avatar here would leave it standing with no push that frees it.
  if (UICount >= kLessonCount) return;
  if (sky::GameObject* joystick = fixedJoystick.Get()) joystick->SetActive(true);
  if (sky::Button* pause = pauseButton.Get()) pause->set_interactable(false);
  if (sky::GameObject* card = Card(UICount)) {
    if (sky::RectTransform* rect = RectOf(card)) {
      sky::Ref<sky::GameObject> cardRef(card);
      Slide(rect, kStepSlideSeconds).OnComplete([cardRef] {
        sky::GameObject* go = cardRef.Get();
        // The card's animated hint.
        if (sky::Animator* hint = go ? go->GetComponentInChildren<sky::Animator>(true) : nullptr) {
          hint->gameObject()->SetActive(true);
          hint->set_enabled(true);
        }
      });
    }
    card->SetActive(true);
  }
  Interacting = true;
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
  if (UICount >= kLessonCount || !Interacting) return;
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
  // Past the last lesson no lesson card is up, and the next card is the closing one: it stays for the end.
  if (UICount >= kLessonCount) {
    if (PlayerMovement* movement = m_PlayerMovement.Get()) movement->ResumePlayer();
    return;
  }
  if (sky::GameObject* card = Card(UICount)) {
    if (sky::Animator* hint = card->GetComponentInChildren<sky::Animator>()) hint->gameObject()->SetActive(false);
    if (sky::RectTransform* rect = RectOf(card)) {
      // A slide still running (the card came in a moment ago) ends where it was going first.
      sky::DOComplete(rect);
      sky::Ref<sky::GameObject> cardRef(card);
      Slide(rect, kStepSlideSeconds).OnComplete([cardRef] {
        if (sky::GameObject* go = cardRef.Get()) go->SetActive(false);
      });
    } else {
      card->SetActive(false);
    }
  }
  ++UICount;
  if (PlayerMovement* movement = m_PlayerMovement.Get()) movement->ResumePlayer();
}

void TutorialManager::ShowMissHint() {
  sky::GameObject* notice = missHint.Get();
  if (!notice) return;
  // The card's own hint, as it reads now (it speaks of the device in use).
  std::string hint;
  if (sky::GameObject* card = Card(UICount))
    for (sky::Text* text : card->GetComponentsInChildren<sky::Text>())
      if (text->gameObject()->name() == "Hint") hint = text->text();
  if (sky::Text* text = missHintText.Get()) text->set_text(kMissHintPrefix + hint);
  notice->SetActive(true);
  sky::DOKill(notice->transform());
  notice->transform()->set_localScale(sky::Vector3::one() * 0.8f);
  sky::DOScale(notice->transform(), 1.0f, 0.2f).SetEase(sky::Ease::OutBack);
  sky::Ref<sky::GameObject> ref(notice);
  sky::DOVirtual::DelayedCall(kMissHintSeconds, [ref] {
    if (sky::GameObject* go = ref.Get()) go->SetActive(false);
  }).SetTarget(sky::TargetOf(notice->transform()));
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
  // The track switches this object off as soon as it hears the event; tweens are not this behaviour's, so the
  // closing card still comes and goes, and the object is switched off (again) at the end.
  sky::Ref<sky::GameObject> self(gameObject());
  auto finish = [self] {
    if (sky::GameObject* go = self.Get()) go->SetActive(false);
  };
  if (sky::RectTransform* rect = RectOf(closing)) {
    sky::Ref<sky::RectTransform> rectRef(rect);
    Slide(rect, kClosingSlideSeconds).OnComplete([rectRef, finish] {
      sky::RectTransform* r = rectRef.Get();
      if (!r) return;
      Slide(r, kClosingSlideSeconds).SetDelay(kClosingHoldSeconds).OnComplete(finish);
    });
  } else {
    sky::Ref<sky::GameObject> card(closing);
    sky::DOVirtual::DelayedCall(kClosingSlideSeconds * 2 + kClosingHoldSeconds, [card, finish] {
      if (sky::GameObject* go = card.Get()) go->SetActive(false);
      finish();
    });
  }
  if (sky::Button* pause = pauseButton.Get()) pause->set_interactable(true);
  if (sky::GameObject* joystick = fixedJoystick.Get()) joystick->SetActive(false);
  if (sky::GameObject* joystick = floatingJoystick.Get()) {
    joystick->SetActive(true);
    if (auto* floating = joystick->GetComponent<sky::FloatingJoystick>()) floating->set_enabled(true);
  }
}

}  // namespace skyvane
