// Steps every enabled animator and particle system once a frame, in the engine's after-update phase (after
// tweens, before LateUpdate). Animators all advance first; their animation events are delivered afterwards,
// so a handler that changes another animator never sees it half-updated.
#pragma once

#include <vector>

#include "platform/core/Engine.h"

namespace sky {

class Animator;
class ParticleSystem;

class AnimationSystem : public EngineSystem {
 public:
  void OnAfterUpdate() override;
  int Order() const override { return 0; }
  void OnEngineShutdown() override;

  void Add(Animator* a);
  void Remove(Animator* a);
  void Add(ParticleSystem* p);
  void Remove(ParticleSystem* p);
  size_t animatorCount() const { return animators_.items.size(); }
  size_t particleSystemCount() const { return particles_.items.size(); }

  // The current engine's system, or null when none has been made yet.
  static AnimationSystem* Find();
  static AnimationSystem& Get();

 private:
  // Removal while the list is being walked leaves a hole that is closed after the walk.
  template <class T>
  struct List {
    std::vector<T*> items;
    int walking = 0;
    bool holes = false;
  };
  template <class T>
  static void AddTo(List<T>& list, T* item);
  template <class T>
  static void RemoveFrom(List<T>& list, T* item);
  template <class T>
  static void Compact(List<T>& list);

  List<Animator> animators_;
  List<ParticleSystem> particles_;
};

}  // namespace sky
