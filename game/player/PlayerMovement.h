// Flies the avatar down the corridor: a constant forward acceleration plus steering from the gated movement
// input, with the body's speed capped at the current speed value, which steps up at intervals to a cap.
// Obstacles, power-ups, the tutorial and the race change the flight through the operations below. The same
// component moves the race avatars; on the opponent's copy it only takes remote calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/player/PushDirection.h"
#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"

namespace sky {
class Animator;
class FollowCamera;
class ParticleSystem;
class Rigidbody;
class RectTransform;
}  // namespace sky

namespace skyvane {

class ControlsManager;
class IRaceController;
class NimbrelSkyvane;
class HealthScript;

class PlayerMovement : public sky::Behaviour, public sky::IRpcReceiver {
 public:
  // ---- configured on the player object ----
  float Velocity = 0.0f;  // starting speed; also the forward acceleration and the speed cap
  float StrafeSpeed = 0.0f;
  float IncreaseFactor = 0.0f;
  float SpeedTimer = 0.0f;
  float MaxVelocityCap = 0.0f;
  bool isPlayerRunning = true;
  bool isMultiplayer = false;
  sky::Ref<sky::Rigidbody> RB;
  sky::Ref<sky::ParticleSystem> ReverseMovementParticles;
  sky::Ref<sky::GameObject> FrontCamera;
  sky::Ref<sky::RectTransform> FrontCameraUI;

  // ---- run-time state ----
  float LastSetVelocity = 0.0f;
  float speedTimer = 0.0f;
  bool isSpeedPowerUp = false;
  bool firstTouch = true;
  sky::Vector2 m_Input;
  bool _allowObstacleEffect = false;
  PushDirection _currDir = PushDirection::Up;
  bool isGrounded = false;
  bool isFrontCam = false;
  // Local date and time, milliseconds since the epoch in the local zone.
  int64_t playStartTime = 0;
  int64_t playEndTime = 0;
  std::array<int, 2> _hitTriggerNames{};
  // Raised once, when the run starts.
  sky::Event<> PlayerHasMoved;
  sky::Ref<sky::NetworkView> PV;
  sky::Ref<HealthScript> m_HealthScript;
  sky::Ref<sky::Animator> m_Anim;
  sky::Ref<ControlsManager> controlsManager;
  sky::Ref<IRaceController> _gameplayController;
  sky::Ref<sky::FollowCamera> cameraFollow;

  // The controls manager's input-actions instance, or nullptr while there is no controls manager.
  NimbrelSkyvane* Controls() const;

  // ---- operations ----
  // Starts or replaces a push for `duration` seconds of game time.
  void AddForce(float duration, PushDirection dir);
  // The speed bonus: false switches it on (+3), true switches it off.
  void SetSpeedMultiplier(bool Destroy);
  void StopPlayer();
  void ResumePlayer();
  // Slides the avatar back by `Offset` along z over one second, then lets it fly on.
  void MovePlayerBack(float Offset);
  void ToggleGravity(bool state);
  void SetAnimator(sky::Animator* _animator);
  void PlayHitAnimation();
  void LookBack();
  void OnEnvironmentExit();
  void PlayAcheivementCompleteAnims();
  // playEndTime - playStartTime as "HH:MM:SS".
  std::string GetTotalTime() const;
  bool HasPlayerStartedMoving() const { return !firstTouch; }
  void CallDisconnectRPC();
  void HideFrontCamImmediate();
  void ShowFrontCamera();

  // ---- engine calls ----
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const sky::Collision& collision) override;
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;


 private:
  void GameOver();
  void FinishFrontCamera();
  void OnRaceEnd();
  void StartRun();
  void SpeedStep(float dt);
  bool IsRolling() const;
  bool LocallyOwned() const;
  sky::Routine EndPushAfter(float duration);
  // "SetSpeed" on the opponent's copy: its owner's bonus, checked.
  void TakeSpeedBonus(float bonus);

  sky::RoutineHandle endPush_;
  bool subscribedAchievements_ = false;
  bool subscribedRaceEnded_ = false;
  bool speedBonusTaken_ = false;
};

}  // namespace skyvane
