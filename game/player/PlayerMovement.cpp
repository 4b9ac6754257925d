/*
 * Moves the player along the run. Update reads the input, starts the run and raises Velocity step
 * by step; FixedUpdate turns input and Velocity into acceleration and holds the body's speed to
 * Velocity. Obstacle pushes and the speed power-up change this for a while, then return to
 * LastSetVelocity. In a race the owner's device flies the avatar and sends its speed bonus to the
 * others, where the copy is kinematic. The rest plays animations and slides the front camera's
 * frame in and out, with isFrontCam allowing one showing at a time.
 */
#include "game/player/PlayerMovement.h"

#include <cstdlib>

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/player/IRaceController.h"
#include "game/player/ITrackManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/camera/FollowCamera.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tweening.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/RectTransform.h"

namespace skyvane {

namespace {
// Animation parameter ids, hashed once so the per-frame calls do no string work.
struct AnimIds {
  // The strings must match the animator's parameter names exactly, since only their hashes are
  // used later.
  int isMoving = sky::Animator::StringToHash("isMoving");
  int x = sky::Animator::StringToHash("X");
  int y = sky::Animator::StringToHash("Y");
  int isRolling = sky::Animator::StringToHash("isRolling");
  int isJump = sky::Animator::StringToHash("isJump");
  int isSlidingRight = sky::Animator::StringToHash("isSlidingRight");
  int isSlidingLeft = sky::Animator::StringToHash("isSlidingLeft");
  int isGrounded = sky::Animator::StringToHash("isGrounded");
  int wave = sky::Animator::StringToHash("Wave");
  int lookBack = sky::Animator::StringToHash("LookBack");
  int celebrations[3] = {sky::Animator::StringToHash("ThumbsUp"), sky::Animator::StringToHash("Dab"),
                         sky::Animator::StringToHash("BicepFlex")};
};
const AnimIds& Ids() {
  // Built on the first call and shared by the avatars from then on.
  static const AnimIds ids;
  return ids;
}

constexpr const char* kRollingStates[] = {"RollingPose", "RollLoop", "RollExit"};
constexpr const char* kGroundTag = "Ground";
constexpr float kSpeedBonus = 3.0f;
constexpr float kUpPushAcceleration = 500.0f;
constexpr float kSidePushAcceleration = 100.0f;
constexpr float kVerticalSteerFactor = 1.5f;
constexpr float kAnimBlendRate = 4.0f;
// The owner draws its bonus from this range and TakeSpeedBonus refuses values outside it, so the
// devices in a race must agree on both limits.
constexpr float kRaceSpeedBonusMin = 0.1f;
constexpr float kRaceSpeedBonusMax = 1.3f;
constexpr float kFrontCamSlideSeconds = 0.3f;
constexpr float kFrontCamHoldSeconds = 2.0f;
// HideFrontCamImmediate puts the frame back here. SlideFrame works by negating x, so this has to
// agree with where the frame rests in the layout.
const sky::Vector2 kFrontCamRestPosition{-239.0f, 0.0f};

// Unix time shifted to local time: an offset of 120 minutes adds 7,200,000 ms. GetTotalTime
// subtracts two such values, so an unchanged offset cancels out.
int64_t LocalNowMs() {
  const sky::IWallClock& clock = sky::Time::clock();
  return clock.NowUnixMs() + static_cast<int64_t>(clock.LocalOffsetMinutes()) * 60000;
}

GameModes SelectedMode() {
  GameController* hub = GameController::Current();
  return hub ? hub->selectedGameMode : GameModes::Endless;
}
}  // namespace

void PlayerMovement::Awake() {
  _hitTriggerNames = {sky::Animator::StringToHash("Hit1"), sky::Animator::StringToHash("Hit2")};
  // May find nothing this early; Start tries again.
  if (GameController* hub = GameController::Current()) controlsManager = hub->m_ControlsManager;
  _gameplayController = sky::FindObjectOfType<IRaceController>();
}

// Null without a controls manager, so callers have to check.
NimbrelSkyvane* PlayerMovement::Controls() const {
  ControlsManager* manager = controlsManager.Get();
  return manager ? &manager->SkyvaneControls() : nullptr;
}

// Subscribes by game mode and records what was subscribed. The mode could differ by the time
// OnDisable runs, so that method goes by the flags and not by the mode.
void PlayerMovement::OnEnable() {
  const GameModes mode = SelectedMode();
  if (mode == GameModes::Endless) {
    GameController* hub = GameController::Current();
    if (AchievementsManager* achievements = hub ? hub->_AchievementManager.Get() : nullptr) {
      achievements->OnAchievementComplete.Add(this, &PlayerMovement::PlayAcheivementCompleteAnims);
      subscribedAchievements_ = true;
    }
  } else if (mode == GameModes::Multiplayer) {
    EventManager::RaceEnded.Add(this, &PlayerMovement::OnRaceEnd);
    subscribedRaceEnded_ = true;
  }
  EventManager::OnGameOver.Add(this, &PlayerMovement::GameOver);
}

void PlayerMovement::OnDisable() {
  if (subscribedAchievements_) {
    GameController* hub = GameController::Current();
    // If the manager is already gone there is nothing to unsubscribe from, but the flag is still
    // cleared so the next OnEnable starts afresh.
    if (AchievementsManager* achievements = hub ? hub->_AchievementManager.Get() : nullptr) {
      achievements->OnAchievementComplete.Remove(this, &PlayerMovement::PlayAcheivementCompleteAnims);
    }
    subscribedAchievements_ = false;
  }
  if (subscribedRaceEnded_) {
    EventManager::RaceEnded.Remove(this, &PlayerMovement::OnRaceEnd);
    subscribedRaceEnded_ = false;
  }
  EventManager::OnGameOver.Remove(this, &PlayerMovement::GameOver);
}

// An avatar without a view counts as this device's own, so single-player runs pass this test.
bool PlayerMovement::LocallyOwned() const {
  // A remote call can reach the avatar before its first frame has fetched the view.
  const sky::NetworkView* view = PV ? PV.Get() : GetComponent<sky::NetworkView>();
  return !view || view->IsMine();
}

void PlayerMovement::Start() {
  PV = GetComponent<sky::NetworkView>();
  m_HealthScript = GetComponent<HealthScript>();
  // Keeps an animator that SetAnimator supplied before the first frame.
  if (!m_Anim) m_Anim = GetComponentInChildren<sky::Animator>();
  cameraFollow = sky::FindObjectOfType<sky::FollowCamera>();
  // The hub may have been registered after this object woke.
  if (!controlsManager) {
    if (GameController* hub = GameController::Current()) controlsManager = hub->m_ControlsManager;
  }
  if (!controlsManager) controlsManager = sky::FindObjectOfType<ControlsManager>();
  if (!RB) RB = GetComponent<sky::Rigidbody>();

  // The speed that EndPushAfter and SetSpeedMultiplier return to; SpeedStep moves it on with each
  // increase.
  LastSetVelocity = Velocity;

  if (isMultiplayer) {
    sky::NetworkView* view = PV.Get();
    if (view && view->IsMine()) {
      sky::FollowCamera* camera = cameraFollow.Get();
      // The camera follows the second child, so the avatar needs at least two children in that
      // order.
      if (camera && transform()->childCount() > 1) camera->SetFollow(transform()->GetChild(1));
    } else {
      // The opponent's copy goes where its owner's device says (the transform view moves it), so the body
      // only follows: kinematic, it still meets this device's triggers on the way. An avatar with no view
      // at all is this device's own and keeps flying itself.
      if (sky::Rigidbody* body = RB.Get(); body && view) body->set_isKinematic(true);
      // Keeps the opponent's copy out of environment scenes, which are unloaded as the race goes on.
      if (!transform()->parent()) {
        sky::Scene raceScene = sky::SceneManager::GetSceneByName(race::kRaceScene);
        if (raceScene.IsValid()) sky::SceneManager::MoveGameObjectToScene(gameObject(), raceScene);
      }
    }
    // Asked again instead of reusing the branch above, because an avatar without a view took the
    // else branch and is still the local player.
    if (LocallyOwned()) {
      if (ITrackManager* track = ITrackManager::RaceTrack()) track->SetLocalPlayer(gameObject());
    }
  }

  if (SelectedMode() == GameModes::Multiplayer && LocallyOwned()) {
    const float bonus = sky::Random::Range(kRaceSpeedBonusMin, kRaceSpeedBonusMax);
    // The same amount goes to the other devices, so their copies match: a Velocity of 10 with a
    // bonus of 0.7 becomes 10.7 here, and TakeSpeedBonus adds 0.7 there.
    Velocity += bonus;
    if (sky::NetworkView* view = PV.Get()) view->RPC(race::kSetSpeed, sky::RpcTarget::Others, {bonus});
  }
}

void PlayerMovement::StartRun() {
  // Opens the gate for FixedUpdate and the speed steps, which do nothing while firstTouch is set.
  // Update also stops calling StartRun from here on.
  firstTouch = false;
  if (sky::Animator* anim = m_Anim.Get()) {
    anim->SetBool(Ids().isMoving, true);
  } else if (!isMultiplayer) {
    sky::Log::Warning(fmt::format("'{}' started its run without an animator", gameObject()->name()));
  }
  PlayerHasMoved.Invoke();
  playStartTime = LocalNowMs();
}

void PlayerMovement::Update() {
  GameController* hub = GameController::Current();
  if (hub && hub->isGameOver) return;
  // The opponent's copy must not react to this device's input; its owner's device moves it.
  if (sky::NetworkView* view = PV.Get(); view && !view->IsMine()) return;

  ControlsManager* manager = controlsManager.Get();
  m_Input = manager ? manager->FetchMovementInput() : sky::Vector2{};

  const bool gameStarted = hub && hub->isGameStarted;
  if (firstTouch && gameStarted) {
    // A race starts for everyone once the game has started, without waiting for input; a
    // single-player run waits for the first steer or jump.
    if (isMultiplayer) {
      StartRun();
    } else {
      NimbrelSkyvane* controls = Controls();
      const bool jump = controls && controls->Player.Jump.IsPressed();
      // The limit is on the squared length, so it stands for a stick movement of 0.00001:
      // practically any input, but not rounding noise.
      if (m_Input.sqrMagnitude() >= 1e-10f || jump) StartRun();
    }
  }

  const float dt = sky::Time::deltaTime();
  if (sky::Animator* anim = m_Anim.Get()) {
    const AnimIds& ids = Ids();
    // Eases the blend towards the input: at 60 frames a second dt * 4 is about 0.067, so some 7%
    // of the remaining gap closes each frame.
    anim->SetFloat(ids.x, sky::Mathf::Lerp(anim->GetFloat(ids.x), m_Input.x, dt * kAnimBlendRate));
    anim->SetFloat(ids.y, sky::Mathf::Lerp(anim->GetFloat(ids.y), m_Input.y, dt * kAnimBlendRate));
  }

  // The cap is tested before a step, so the last one may end above it: with a cap of 30 and steps
  // of 0.5, 29.9 becomes 30.4 and then stays.
  if (!firstTouch && Velocity < MaxVelocityCap) SpeedStep(dt);
}

void PlayerMovement::SpeedStep(float dt) {
  // The countdown stands still during the speed power-up, which keeps LastSetVelocity at the speed
  // to return to.
  if (isSpeedPowerUp) return;
  speedTimer -= dt;
  if (speedTimer < 0.0f) {
    // speedTimer is the running countdown and SpeedTimer the configured interval. It restarts from
    // the full interval, without carrying over the overshoot.
    speedTimer = SpeedTimer;
    Velocity += IncreaseFactor;
    LastSetVelocity = Velocity;
  }
}

void PlayerMovement::FixedUpdate() {
  if (firstTouch) return;
  // StopPlayer's flag holds back single-player runs only; in a race the forces go on regardless.
  if (!isPlayerRunning && !isMultiplayer) return;
  sky::Rigidbody* body = RB.Get();
  if (!body) return;

  HealthScript* health = m_HealthScript.Get();
  const bool invincible = health && health->isInvincible;
  const float steerX = StrafeSpeed * m_Input.x;
  const float steerY = StrafeSpeed * m_Input.y * kVerticalSteerFactor;
  // Invincibility cancels the effect of a push at once, even one already under way, and normal
  // steering returns.
  if (!_allowObstacleEffect || invincible) {
    // Velocity serves twice: as the forward acceleration here and as the speed limit at the end of
    // this method.
    body->AddForce({steerX, steerY, Velocity}, sky::ForceMode::Acceleration);
  } else {
    // A push replaces steering on its own axis and leaves the other: Up overrides vertical input,
    // Left and Right override sideways input. Forward drive continues except for Back.
    switch (_currDir) {
      case PushDirection::Up:
        body->AddForce({steerX, kUpPushAcceleration, Velocity}, sky::ForceMode::Acceleration);
        break;
      case PushDirection::Left:
        body->AddForce({-kSidePushAcceleration, steerY, Velocity}, sky::ForceMode::Acceleration);
        break;
      case PushDirection::Right:
        body->AddForce({kSidePushAcceleration, steerY, Velocity}, sky::ForceMode::Acceleration);
        break;
      case PushDirection::Back:
        // Coasting: the body keeps the velocity it has (and falls, if gravity is on).
        break;
    }
  }

  const sky::Vector3 v = body->velocity();
  // Limits the whole vector, so sideways and vertical speed use up part of the forward speed. With
  // Velocity 4, a body at (3, 0, 4) has length 5 and is scaled to (2.4, 0, 3.2). Comparing squares
  // avoids a root when no limiting is needed.
  if (v.sqrMagnitude() > Velocity * Velocity) body->set_velocity(v.normalized() * Velocity);
}

void PlayerMovement::AddForce(float duration, PushDirection dir) {
  _currDir = dir;
  _allowObstacleEffect = true;
  // The latest push wins and gets its full time. Without stopping the old timer, a 2 s push at 0 s
  // followed by another at 1 s would end at 2 s instead of 3 s.
  if (endPush_.IsValid()) StopCoroutine(endPush_);
  endPush_ = StartCoroutine(EndPushAfter(duration));
}

sky::Routine PlayerMovement::EndPushAfter(float duration) {
  co_await sky::WaitForSeconds(duration);
  _allowObstacleEffect = false;
  Velocity = LastSetVelocity;
  // Clears the handle so the next AddForce does not try to stop a finished coroutine.
  endPush_ = {};
}

// False starts the speed power-up and true ends it. The end restores LastSetVelocity instead of
// subtracting the bonus, so one end undoes several starts: from 12, two starts give 18 and the end
// gives 12 again.
void PlayerMovement::SetSpeedMultiplier(bool Destroy) {
  sky::Animator* anim = m_Anim.Get();
  const AnimIds& ids = Ids();
  if (!Destroy) {
    isSpeedPowerUp = true;
    Velocity += kSpeedBonus;
    if (anim) anim->SetBool(ids.isRolling, true);
    // The roll takes over the animator, and the front camera methods refuse to start during it, so
    // a showing already under way is cut short too.
    HideFrontCamImmediate();
  } else {
    if (anim) {
      // A trigger stays set until a transition uses it, so moves requested during the roll are
      // cleared or they would play late, after it ends.
      anim->ResetTrigger(ids.isJump);
      anim->ResetTrigger(ids.isSlidingRight);
      anim->ResetTrigger(ids.isSlidingLeft);
      anim->SetBool(ids.isRolling, false);
    }
    isSpeedPowerUp = false;
    Velocity = LastSetVelocity;
  }
}

void PlayerMovement::StopPlayer() {
  isPlayerRunning = false;
  if (sky::Rigidbody* body = RB.Get()) body->set_velocity(sky::Vector3::zero());
}

void PlayerMovement::ResumePlayer() {
  // Clears whatever speed the body gathered while stopped, such as from falling, so the run
  // resumes from rest.
  if (sky::Rigidbody* body = RB.Get()) body->set_velocity(sky::Vector3::zero());
  isPlayerRunning = true;
}

void PlayerMovement::MovePlayerBack(float Offset) {
  if (sky::ParticleSystem* particles = ReverseMovementParticles.Get()) {
    particles->gameObject()->SetActive(true);
    particles->Play();
  }
  // Must come before the tween: otherwise FixedUpdate would keep driving a single-player body
  // forward against it.
  StopPlayer();
  sky::Ref<PlayerMovement> self(this);
  // Takes one second: from z = 50 with an Offset of 7 the player slides to z = 43, then
  // ResumePlayer lets it run again. The Ref covers a player destroyed in the meantime.
  sky::DOMoveZ(transform(), transform()->position().z - Offset, 1.0f).OnComplete([self] {
    PlayerMovement* movement = self.Get();
    if (!movement) return;
    if (sky::ParticleSystem* particles = movement->ReverseMovementParticles.Get()) {
      particles->Stop();
      particles->gameObject()->SetActive(false);
    }
    movement->ResumePlayer();
  });
}

void PlayerMovement::ToggleGravity(bool state) {
  // Can be called before Start has fetched the body, so it fetches it itself.
  if (!RB) RB = GetComponent<sky::Rigidbody>();
  if (sky::Rigidbody* body = RB.Get()) body->set_useGravity(state);
}

void PlayerMovement::SetAnimator(sky::Animator* _animator) { m_Anim = _animator; }

void PlayerMovement::PlayHitAnimation() {
  sky::Animator* anim = m_Anim.Get();
  if (!anim) return;
  // The upper bound has to be exclusive: 0 or 1 picks one of the two hit triggers set in Awake.
  anim->SetTrigger(_hitTriggerNames[static_cast<size_t>(sky::Random::Range(0, 2))]);
}

bool PlayerMovement::IsRolling() const {
  sky::Animator* anim = m_Anim.Get();
  if (!anim || anim->layerCount() == 0) return false;
  // Asks the animator's first layer rather than isSpeedPowerUp, so the roll's exit still counts
  // after the power-up has ended.
  const sky::AnimatorStateInfo state = anim->GetCurrentAnimatorStateInfo(0);
  for (const char* name : kRollingStates) {
    if (state.IsName(name)) return true;
  }
  return false;
}

// As in the next two methods, the gesture is skipped during a roll. If the front camera is already
// showing, the trigger still plays and only the second showing is refused.
void PlayerMovement::LookBack() {
  sky::Animator* anim = m_Anim.Get();
  if (!anim || IsRolling()) return;
  anim->SetTrigger(Ids().lookBack);
  ShowFrontCamera();
}

void PlayerMovement::OnEnvironmentExit() {
  sky::Animator* anim = m_Anim.Get();
  if (!anim || IsRolling()) return;
  anim->SetTrigger(Ids().wave);
  ShowFrontCamera();
}

void PlayerMovement::PlayAcheivementCompleteAnims() {
  sky::Animator* anim = m_Anim.Get();
  if (!anim || IsRolling()) return;
  anim->SetTrigger(Ids().celebrations[sky::Random::Range(0, 3)]);
  ShowFrontCamera();
}

namespace {
// The frame rests off-screen; sliding to its negated x brings it in, and negating again takes it out.
sky::Tween SlideFrame(sky::RectTransform* frame) {
  // The getter and setter run on later frames, so they hold a Ref; with the frame gone they read
  // zero and write nothing.
  sky::Ref<sky::RectTransform> ref(frame);
  auto get = [ref] {
    sky::RectTransform* f = ref.Get();
    return f ? f->anchoredPosition() : sky::Vector2{};
  };
  auto set = [ref](sky::Vector2 p) {
    if (sky::RectTransform* f = ref.Get()) f->set_anchoredPosition(p);
  };
  // The goal is fixed when this is called, from the frame's position at that moment: -239 slides
  // to 239, and a second call from there slides back to -239.
  return sky::ui_tween::AnchorPosAxis(sky::TargetOf(frame), 0, get, set, -frame->anchoredPosition().x,
                                      kFrontCamSlideSeconds)
      .SetEase(sky::Ease::InOutFlash);
}
}  // namespace

void PlayerMovement::ShowFrontCamera() {
  // A second start in mid-slide would negate a halfway position, for example aim for 100 from
  // -100, and the frame would no longer return to its rest.
  if (isFrontCam) return;
  isFrontCam = true;
  if (sky::GameObject* camera = FrontCamera.Get()) camera->SetActive(true);

  sky::Ref<PlayerMovement> self(this);
  sky::RectTransform* frame = FrontCameraUI.Get();
  // The wait is 0.3 * 2 + 2 = 2.6 s. The call is tagged with the address of isFrontCam, which is
  // how HideFrontCamImmediate finds and kills it.
  if (!frame) {
    // Without its on-screen frame the picture still shows for as long as the frame would have.
    sky::DOVirtual::DelayedCall(kFrontCamSlideSeconds * 2.0f + kFrontCamHoldSeconds,
                                [self] {
                                  if (PlayerMovement* m = self.Get()) m->FinishFrontCamera();
                                })
        .SetTarget(sky::TweenTarget(&isFrontCam, [self] { return bool(self); }));
    return;
  }
  SlideFrame(frame).OnComplete([self] {
    PlayerMovement* m = self.Get();
    sky::RectTransform* f = m ? m->FrontCameraUI.Get() : nullptr;
    // If the frame vanished during the first slide, the showing ends now; otherwise isFrontCam
    // would stay set and block later ones.
    if (!f) {
      if (m) m->FinishFrontCamera();
      return;
    }
    // Created only once the first slide is done, because SlideFrame reads the position when
    // called; made earlier, it would aim for the wrong side.
    SlideFrame(f).SetDelay(kFrontCamHoldSeconds).OnComplete([self] {
      if (PlayerMovement* done = self.Get()) done->FinishFrontCamera();
    });
  });
}

void PlayerMovement::FinishFrontCamera() {
  if (sky::GameObject* camera = FrontCamera.Get()) camera->SetActive(false);
  isFrontCam = false;
}

void PlayerMovement::HideFrontCamImmediate() {
  if (!isFrontCam) return;
  // Two kills for the two ways of showing: this one stops the delayed call used without a frame,
  // DOKill below stops the slides. The position is set after the slides are stopped, so they
  // cannot move the frame again.
  sky::DOTween::Kill(&isFrontCam);
  if (sky::RectTransform* frame = FrontCameraUI.Get()) {
    sky::DOKill(frame);
    frame->set_anchoredPosition(kFrontCamRestPosition);
  }
  // Killed tweens do not reach their completion callback, so the work of FinishFrontCamera is done
  // here.
  if (sky::GameObject* camera = FrontCamera.Get()) camera->SetActive(false);
  isFrontCam = false;
}

void PlayerMovement::GameOver() { HideFrontCamImmediate(); }

void PlayerMovement::OnRaceEnd() { playEndTime = LocalNowMs(); }

std::string PlayerMovement::GetTotalTime() const {
  // An end before the start (no end recorded) shows as no time rather than a negative one.
  const int64_t elapsedMs = playEndTime > playStartTime ? playEndTime - playStartTime : 0;
  const int64_t totalSeconds = elapsedMs / 1000;
  // Hours wrap at a day, so 25 hours show as 01. For example 3,725,900 ms is 3725 s, which gives
  // 01:02:05.
  const int64_t hours = (totalSeconds / 3600) % 24;
  const int64_t minutes = (totalSeconds / 60) % 60;
  const int64_t seconds = totalSeconds % 60;
  return fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
}

// Tells the other devices only; their OnRpc answers by showing the game-over screen. Without a
// view nothing is sent.
void PlayerMovement::CallDisconnectRPC() {
  if (sky::NetworkView* view = PV ? PV.Get() : GetComponent<sky::NetworkView>()) {
    view->RPC(race::kDisconnectRpc, sky::RpcTarget::Others);
  }
}

void PlayerMovement::OnCollisionEnter(const sky::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag(kGroundTag)) return;
  isGrounded = true;
  if (sky::Animator* anim = m_Anim.Get()) anim->SetBool(Ids().isGrounded, true);
}

bool PlayerMovement::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  if (method == race::kSetSpeed) {
    // A missing argument reads as -1, which lies below the allowed range, so TakeSpeedBonus
    // refuses it.
    TakeSpeedBonus(sky::RpcArgFloat(args, 0, -1.0f));
    return true;
  }
  if (method == race::kDisconnectRpc) {
    IRaceController* race = _gameplayController.Get();
    // Awake may have run before the race controller existed, so it is looked up again here.
    if (!race) race = sky::FindObjectOfType<IRaceController>();
    if (race) race->ShowGameoverScreen();
    return true;
  }
  return false;
}

void PlayerMovement::TakeSpeedBonus(float bonus) {
  const sky::RpcInfo& info = sky::NetworkView::CurrentCallInfo();
  const sky::NetworkView* view = PV ? PV.Get() : GetComponent<sky::NetworkView>();
  // The bonus is the owner's word for its own avatar, once; anything else would let a peer speed up or slow
  // down a racer on this device.
  const char* why = nullptr;
  // The first reason that applies is the one logged. The range test is written as a negated
  // "inside", so a NaN, which fails every comparison, is refused as well.
  if (LocallyOwned()) why = "this device's own avatar takes no bonus from elsewhere";
  else if (info.Sender != 0 && view && view->OwnerActorNr != 0 && info.Sender != view->OwnerActorNr)
    why = "the avatar is not theirs";
  else if (speedBonusTaken_) why = "the avatar has its bonus";
  else if (!(bonus >= kRaceSpeedBonusMin && bonus <= kRaceSpeedBonusMax)) why = "the bonus is out of range";
  if (why) {
    sky::Log::Warning(fmt::format("Ignored \"{}\"({}) for '{}' from player {}: {}", race::kSetSpeed, bonus,
                                  gameObject()->name(), info.Sender, why));
    return;
  }
  // Set only when a bonus is accepted, so a refused call does not use up the avatar's one bonus.
  speedBonusTaken_ = true;
  Velocity += bonus;
}

// LastSetVelocity is not among the fields: Start derives it from the configured Velocity.
void PlayerMovement::Fields(sky::FieldVisitor& v) {
  v("Velocity", Velocity);
  v("StrafeSpeed", StrafeSpeed);
  v("IncreaseFactor", IncreaseFactor);
  v("SpeedTimer", SpeedTimer);
  v("MaxVelocityCap", MaxVelocityCap);
  v("isPlayerRunning", isPlayerRunning);
  v("isMultiplayer", isMultiplayer);
  v("RB", RB);
  v("ReverseMovementParticles", ReverseMovementParticles);
  v("FrontCamera", FrontCamera);
  v("FrontCameraUI", FrontCameraUI);
}

}  // namespace skyvane
