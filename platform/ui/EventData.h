// What the event system hands to handlers: the pointer (position, movement, press, drag, what it is over and
// what it pressed), a navigation move, or just the event system's selection.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace sky {

class Canvas;
class Graphic;

enum class PointerButton : int32_t { Left = 0, Right = 1, Middle = 2 };
enum class MoveDirection : int32_t { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

struct RaycastResult {
  Ref<GameObject> gameObject;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  int sortingOrder = 0;
  int drawOrder = 0;  // the canvas's place among canvases drawn on their own (higher draws later)
  int depth = 0;      // the graphic's place in its canvas's drawing order
  Vector2 screenPosition;
  bool isValid() const { return gameObject.Get() != nullptr; }
  void Clear() { *this = RaycastResult(); }
};

class BaseEventData {
 public:
  virtual ~BaseEventData() = default;
  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }
  // The event system's selected object.
  GameObject* selectedObject() const;

 private:
  bool used_ = false;
};

class PointerEventData : public BaseEventData {
 public:
  // -1, -2, -3 for the mouse's left, right and middle buttons; the contact slot (0..) for touches.
  int pointerId = -1;
  PointerButton button = PointerButton::Left;
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  // Wheel notches this frame (y up is away from the player).
  Vector2 scrollDelta;
  int clickCount = 0;
  double clickTime = -1e9;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;

  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  // Every object the pointer is inside, from the one under it up to the common parents.
  std::vector<Ref<GameObject>> hovered;

  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0.0f; }
};

class AxisEventData : public BaseEventData {
 public:
  Vector2 moveVector;
  MoveDirection moveDir = MoveDirection::None;
};

}  // namespace sky
