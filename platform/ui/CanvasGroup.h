// Settings shared by everything under an object: an alpha that multiplies theirs, whether their controls take
// input, and whether they stop pointer rays. Groups nest: alphas multiply and either switch turned off anywhere
// above wins, unless a group ignores the groups above it.
#pragma once

#include "platform/core/Component.h"

namespace sky {

class GameObject;

class CanvasGroup : public Behaviour {
 public:
  float alpha() const { return alpha_; }
  void set_alpha(float a) { alpha_ = Mathf::Clamp01(a); }
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // What the groups on `go` and above it say, for one object.
  static float EffectiveAlpha(const GameObject* go);
  static bool AllowsInteraction(const GameObject* go);
  static bool BlocksRaycasts(const GameObject* go);

  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  CanvasGroup() = default;

 private:
  float alpha_ = 1.0f;
};

}  // namespace sky
