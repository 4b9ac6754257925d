// Shared set-up for the UI tests: a headless engine with a 1920x1080 window, builders for canvases and elements,
// and injected mouse and touch input that the engine's frame delivers to the event system.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/InputTestDevices.h"
#include "platform/render/Screen.h"
#include "platform/ui/Ui.h"
#include "tests/support/EngineFixture.h"

namespace sky::test {

// Each axis is compared by itself, so the tolerance is a square and not a distance: with 1e-3, a
// point off by 0.0009 on both axes passes although it lies about 0.0013 away. A NaN on either side
// fails, since every comparison with it is false.
inline ::testing::AssertionResult Near(Vector2 a, Vector2 b, float tol = 1e-3f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// Counts the pointer events an object receives.
class PointerProbe : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
 public:
  // The counts only grow; a test that looks at one gesture among several has to compare against
  // the values before it.
  int enters = 0, exits = 0, downs = 0, ups = 0, clicks = 0;
  void OnPointerEnter(PointerEventData&) override { ++enters; }
  void OnPointerExit(PointerEventData&) override { ++exits; }
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerUp(PointerEventData&) override { ++ups; }
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// The screen size is static state that outlives a test, so the fixture sets it on the way in and
// puts 1280x720 back on the way out. The helpers that inject input also step the engine, so a test
// can check the result as soon as they return.
class UiTest : public EngineTest {
 protected:
  // The EngineTest base is built first, and the size is in place before a test body makes its
  // first canvas. It equals the canvas reference size, so one reference unit is one pixel.
  UiTest() { Screen::SetSize(1920, 1080); }
  ~UiTest() override { Screen::SetSize(1280, 720); }

  // A screen canvas scaled from 1920x1080, with a raycaster.
  GameObject* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* go = GameObject::CreateWithTransform(name, ComponentTypeOf<RectTransform>());
    go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    go->AddComponent<CanvasScaler>();
    go->AddComponent<GraphicRaycaster>();
    return go;
  }
  // A rectangle of `size` at `pos` from its parent's centre (anchors and pivot in the middle).
  GameObject* MakeRect(const std::string& name, GameObject* parent, Vector2 pos = {}, Vector2 size = {100, 100}) {
    GameObject* go = GameObject::CreateWithTransform(name, ComponentTypeOf<RectTransform>(),
                                                     parent ? parent->transform() : nullptr);
    auto* rt = Rt(go);
    rt->set_anchoredPosition(pos);
    rt->set_sizeDelta(size);
    return go;
  }
  Image* MakeImage(const std::string& name, GameObject* parent, Vector2 pos = {}, Vector2 size = {100, 100},
                   Color color = Color::white()) {
    auto* img = MakeRect(name, parent, pos, size)->AddComponent<Image>();
    img->set_color(color);
    return img;
  }
  Button* MakeButton(const std::string& name, GameObject* parent, Vector2 pos = {}, Vector2 size = {200, 80}) {
    Image* img = MakeImage(name, parent, pos, size);
    // The button sits on the image's own object, so the Image can still be reached through the
    // returned button's gameObject().
    return img->gameObject()->AddComponent<Button>();
  }
  static RectTransform* Rt(GameObject* go) { return RectTransform::Of(go->transform()); }
  static RectTransform* Rt(Component* c) { return RectTransform::Of(c->transform()); }

  // Screen centre of an element.
  static Vector2 CentreOf(Component* c) { return CentreOf(c->gameObject()); }
  // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre whatever the pivot. A
  // 100x100 element in the middle of the canvas has corners (910, 490) and (1010, 590), which
  // gives (960, 540).
  static Vector2 CentreOf(GameObject* go) {
    Vector3 corners[4];
    Rt(go)->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
  }

  // Each of these helpers steps one frame after its input, so the event system sees the move, the
  // press and the release in separate frames.
  void MouseTo(Vector2 p) {
    input.MoveMouseTo(p);
    Step();
  }
  // The button stays down until MouseUp, so MouseTo calls in between make a drag.
  void MouseDown() {
    input.Press(input.mouse().leftButton());
    Step();
  }
  void MouseUp() {
    input.Release(input.mouse().leftButton());
    Step();
  }
  // Takes three frames and leaves the pointer resting at the point, so the element there stays
  // hovered.
  void Click(Vector2 p) {
    MouseTo(p);
    MouseDown();
    MouseUp();
  }
  // The same id must begin and end the touch, as it ties the two halves together; another id makes
  // a separate finger.
  void Tap(Vector2 p, int touchId = 1) {
    input.BeginTouch(touchId, p);
    Step();
    input.EndTouch(touchId, p);
    Step();
  }
  // The parameter type is written sky::Key because inside this class the plain name means this
  // method.
  void Key(sky::Key k) {
    input.Press(k);
    Step();
    input.Release(k);
    Step();
  }

  // As a member it is built after the engine base and destroyed before it. Pointer position and
  // held buttons carry over from one helper call to the next within a test.
  InputTestDevices input;
};

}  // namespace sky::test
