#include "platform/tween/TweenSystem.h"

#include "platform/core/Time.h"
#include "platform/tween/TweenManager.h"

namespace sky {

void TweenSystem::OnAfterUpdate() { TweenManager::Instance().Update(Time::deltaTime(), Time::unscaledDeltaTime()); }

void TweenSystem::OnWorldShift(Vector3 delta) { TweenManager::Instance().ShiftWorld(delta); }

void TweenSystem::OnEngineShutdown() {
  // The engine is about to destroy every object: no tween may outlive it and reach into the next engine.
  TweenManager& m = TweenManager::Instance();
  m.Clear();
  m.attachedEngine_ = nullptr;
}

}  // namespace sky
