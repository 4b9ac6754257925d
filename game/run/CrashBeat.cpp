/*
 * While enabled, answers the game-over event by taking one position and using it for both the
 * debris copy and the camera impulse, then hides the screen's group and starts its delayed fade.
 * Each reference is tested on its own, so a scene that lacks one still gets the rest.
 */
#include "game/run/CrashBeat.h"

#include "game/core/EventManager.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiTweens.h"

namespace skyvane {


void CrashBeat::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("player", player);
  v("crashEffect", crashEffect);
  v("shake", shake);
  v("shakeVelocity", shakeVelocity);
  v("screen", screen);
  v("screenDelay", screenDelay);
  v("screenFade", screenFade);
}

void CrashBeat::OnEnable() { EventManager::OnGameOver.Add(this, &CrashBeat::Crash); }

void CrashBeat::OnDisable() { EventManager::OnGameOver.Remove(this, &CrashBeat::Crash); }

// Runs with the game-over event, before the player object is switched off and the screen switched on.
void CrashBeat::Crash() {
  sky::Transform* avatar = player.Get();
  const sky::Vector3 at = avatar ? avatar->position() : transform()->position();
  if (sky::GameObject* effect = crashEffect.Get()) {
    if (sky::GameObject* copy = sky::Instantiate(effect, at, sky::Quaternion::identity())) copy->SetActive(true);
  }
  if (sky::CameraImpulseSource* source = shake.Get()) source->GenerateImpulseAt(at, shakeVelocity);
  if (sky::CanvasGroup* group = screen.Get()) {
    // A fade left over from an earlier call would keep writing alpha over the reset below, so it
    // is killed first.
    sky::DOKill(group);
    group->set_alpha(0.0f);
    sky::DOFade(group, 1.0f, screenFade).SetDelay(screenDelay);
  }
}

}  // namespace skyvane
