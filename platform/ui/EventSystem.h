// The event system: once a frame, after the input update, it turns the mouse and touches into pointer events
// (enter, exit, down, up, click, drag, drop, scroll) on what the graphic raycasters find under each pointer,
// keeps the selected object, and turns keyboard and gamepad input into navigation (move with repeat, submit,
// cancel) sent to the selection. Mouse and touch both drive pointers: the mouse is pointer -1, touches are
// pointers 0.. by contact slot. On-screen widgets' virtual pads do not navigate, so steering with the
// on-screen stick never moves the selection.
//
// Keyboard and gamepad work whatever panel is up: navigation acts on the topmost canvas that has navigable
// controls. A selection elsewhere (a panel underneath, a control switched off) gives way to that canvas's
// default (its DefaultSelectable, else its first control in reading order), so Enter, Space or the gamepad's
// A press it at once. Tab and Shift+Tab step through that canvas's controls in reading order.
#pragma once

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/EventData.h"

namespace sky {

class GraphicRaycaster;
class Selectable;

class EventSystem : public EngineSystem {
 public:
  // The running engine's event system, created on first use; null when no engine runs.
  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  // Deselects the old object and selects the new one (their ISelect/IDeselect handlers run). Selecting from
  // inside a select or deselect handler is refused with a log line.
  void SetSelectedGameObject(GameObject* go);
  void SetSelectedGameObject(GameObject* go, BaseEventData& eventData);
  bool alreadySelecting() const { return selecting_; }

  // Selected when navigation starts with nothing selected.
  Ref<GameObject> firstSelectedGameObject;
  bool sendNavigationEvents = true;
  // Pixels a pointer moves from its press before a drag begins.
  int pixelDragThreshold = 10;
  float moveRepeatDelay = 0.5f;
  float moveRepeatRate = 0.1f;
  // Stick deflection below which there is no navigation.
  float moveDeadzone = 0.6f;
  // Two presses on the same object within this many seconds count as one multi-click.
  float multiClickTime = 0.3f;
  // Off: the UI ignores the input devices (tests drive it through Process* directly).
  bool readInputDevices = true;

  // Every graphic under the point, topmost first.
  void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results);
  bool IsPointerOverGameObject(int pointerId = -1) const;
  const PointerEventData* GetPointerData(int pointerId) const;

  // One pointer's state for this frame, as the device reading does it. `touch` pointers enter on press and leave
  // on release; the mouse hovers.
  void ProcessPointer(int pointerId, Vector2 position, bool pressedThisFrame, bool releasedThisFrame,
                      Vector2 scrollDelta, bool touch);
  // Navigation input for this frame: a move vector, whether submit or cancel went down, and Tab (+1) or
  // Shift+Tab (-1).
  void ProcessNavigation(Vector2 move, bool submit, bool cancel, int tab = 0);
  // The control keyboard and gamepad act on now: the selection when it is a live, navigable control on the
  // topmost canvas that has any, otherwise that canvas's default. Null when no canvas offers a control.
  Selectable* NavigationTarget();

  // Enabled raycasters; GraphicRaycaster registers itself.
  static std::vector<GraphicRaycaster*>& raycasters();

  void OnFrameStart() override;
  void OnEngineShutdown() override;
  // Right after the input update.
  int Order() const override { return -900; }

 private:
  struct Pointer {
    int id;
    PointerEventData data;
    bool seen = false;
    bool down = false;
  };
  Pointer& PointerFor(int id);
  void ReadDevices();
  void ProcessPress(PointerEventData& d, GameObject* over, bool touch);
  void ProcessRelease(PointerEventData& d, GameObject* over, bool touch);
  void ProcessDrag(PointerEventData& d);
  void HandlePointerExitAndEnter(PointerEventData& d, GameObject* newEnter);
  void SetPointerPress(PointerEventData& d, GameObject* go);
  void DeselectIfSelectionChanged(GameObject* over, BaseEventData& d);
  // The navigable controls of the topmost canvas that has any, in reading order (top row first, left to right).
  void CollectTopControls();
  Selectable* StepThroughTopControls(Selectable* from, int step);

  std::vector<Pointer> pointers_;
  std::vector<RaycastResult> hits_;
  std::vector<Selectable*> topControls_;
  Ref<GameObject> selected_;
  bool selecting_ = false;
  BaseEventData baseEvent_;
  MoveDirection lastMoveDir_ = MoveDirection::None;
  double nextMoveTime_ = 0;
  int consecutiveMoves_ = 0;
};

}  // namespace sky
