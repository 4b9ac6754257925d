// Where an element sits in a window taller than it is wide, for the few elements whose landscape place does not
// carry over (a title between two corner cards that a narrow canvas pushes together). The landscape place is the
// one the scene gives the rectangle; this swaps the two whenever the window turns.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace sky {

class RectTransform;

class PortraitPlacement : public Behaviour {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  void Awake() override;
  void OnEnable() override { Apply(); }
  // Windows turn rarely: a comparison a frame, and a write only when the orientation changed.
  void Update() override { Apply(); }

  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  PortraitPlacement() = default;

 private:
  struct Place {
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  };
  void Apply();
  static void Put(RectTransform* rt, const Place& p);

  Place landscape_{};
  bool captured_ = false;
  // -1 before the first placement, then 0 for landscape and 1 for portrait.
  int shown_ = -1;
};

}  // namespace sky
