// A canvas: the root of a tree of interface elements drawn over the 3D view. A root canvas covers the window: its
// rectangle is the window size divided by its scale factor (set by a CanvasScaler next to it), so elements laid
// out for the reference resolution keep their proportions on any window. Canvases draw in ascending sort order;
// a canvas nested in another draws with its parent unless it overrides the sorting.
//
// Screen-space-camera canvases are drawn like overlays (on top of the 3D view, not depth-tested against it);
// world-space canvases are not drawn. The object needs a RectTransform; pointer events reach the canvas only
// through a GraphicRaycaster on the same object.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

namespace sky {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  // For a nested canvas: draw at its own sortingOrder instead of inside its parent canvas.
  bool overrideSorting = false;
  Ref<Camera> worldCamera;
  float planeDistance = 100;

  // Window pixels per canvas unit. A CanvasScaler sets it every frame; without one it stays as set.
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float s);

  RectTransform* rectTransform() const { return RectTransform::Of(transform()); }
  // True when no enabled canvas sits above this one.
  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // Draws on its own (a root, or a nested canvas that overrides sorting).
  bool drawsOnItsOwn() const { return isRootCanvas() || overrideSorting; }
  // Order key for drawing and raycasts: root canvases by sortingOrder; a nested canvas without override takes
  // its root's.
  int effectiveSortingOrder();

  // Fits root canvases to the window, rebuilds layouts and brings every rectangle up to date now.
  static void ForceUpdateCanvases();
  // Enabled canvases on active objects, in the order they were enabled.
  static const std::vector<Canvas*>& allCanvases();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  Canvas() = default;

 private:
  float scaleFactor_ = 1.0f;
  bool warnedTransform_ = false;
};

}  // namespace sky
