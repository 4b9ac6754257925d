#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/Time.h"

namespace sky {

AnimationSystem* AnimationSystem::Find() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<AnimationSystem>() : nullptr;
}

AnimationSystem& AnimationSystem::Get() { return Engine::Current().GetOrAddSystem<AnimationSystem>(); }

template <class T>
void AnimationSystem::AddTo(List<T>& list, T* item) {
  if (item->systemIndex_ >= 0) return;
  item->systemIndex_ = int(list.items.size());
  list.items.push_back(item);
}

template <class T>
void AnimationSystem::RemoveFrom(List<T>& list, T* item) {
  const int i = item->systemIndex_;
  if (i < 0 || size_t(i) >= list.items.size() || list.items[size_t(i)] != item) return;
  item->systemIndex_ = -1;
  if (list.walking > 0) {
    list.items[size_t(i)] = nullptr;
    list.holes = true;
    return;
  }
  // The last one moves into the gap, unless it is the one leaving: writing its index back would make it look
  // still listed, and its next Add would be skipped (a pooled effect that never plays again).
  T* last = list.items.back();
  list.items.pop_back();
  if (last == item) return;
  list.items[size_t(i)] = last;
  if (last) last->systemIndex_ = i;
}

template <class T>
void AnimationSystem::Compact(List<T>& list) {
  if (list.walking > 0 || !list.holes) return;
  size_t out = 0;
  for (T* item : list.items) {
    if (!item) continue;
    item->systemIndex_ = int(out);
    list.items[out++] = item;
  }
  list.items.resize(out);
  list.holes = false;
}

void AnimationSystem::Add(Animator* a) { AddTo(animators_, a); }
void AnimationSystem::Remove(Animator* a) { RemoveFrom(animators_, a); }
void AnimationSystem::Add(ParticleSystem* p) { AddTo(particles_, p); }
void AnimationSystem::Remove(ParticleSystem* p) { RemoveFrom(particles_, p); }

void AnimationSystem::OnAfterUpdate() {
  Engine& engine = Engine::Current();
  const float dt = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();

  // Walked up to the length they had at the start: what joins during the walk runs from the next frame.
  ++animators_.walking;
  const size_t animatorCount = animators_.items.size();
  for (size_t i = 0; i < animatorCount; ++i) {
    Animator* a = animators_.items[i];
    if (!a) continue;
    const float step = a->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaled : dt;
    // A paused game holds its animators still.
    if (step <= 0.0f) continue;
    engine.Invoke(a, "the animator update", [&] { a->Step(step); });
  }
  for (size_t i = 0; i < animatorCount; ++i) {
    Animator* a = animators_.items[i];
    if (a && a->HasPendingEvents()) a->DeliverEvents();
  }
  --animators_.walking;
  Compact(animators_);

  ++particles_.walking;
  const size_t particleCount = particles_.items.size();
  for (size_t i = 0; i < particleCount; ++i) {
    ParticleSystem* p = particles_.items[i];
    if (!p) continue;
    const float step = p->main().useUnscaledTime ? unscaled : dt;
    if (step <= 0.0f) continue;
    engine.Invoke(p, "the particle system update", [&] { p->Advance(step); });
  }
  --particles_.walking;
  Compact(particles_);
}

void AnimationSystem::OnEngineShutdown() {
  for (Animator* a : animators_.items)
    if (a) a->systemIndex_ = -1;
  for (ParticleSystem* p : particles_.items)
    if (p) p->systemIndex_ = -1;
  animators_.items.clear();
  particles_.items.clear();
}

}  // namespace sky
