/*
 * Keeps root canvases matched to the window and feeds them to the renderer. Each render phase fits
 * the roots, rebuilds their layout and sorts the canvases into drawOrder_, which both the
 * overlay's drawing and pointer events then rely on. The window size and canvas count of the last
 * full update are remembered, so that event handling can tell whether it needs another.
 */
#include "platform/ui/UiSystem.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/Selectable.h"

namespace sky {

UiSystem& UiSystem::Get() { return Engine::Current().GetOrAddSystem<UiSystem>(); }

void UiSystem::FitRootCanvas(Canvas* canvas) {
  RectTransform* rt = canvas->rectTransform();
  if (!rt || canvas->renderMode == RenderMode::WorldSpace) return;
  const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  auto* scaler = canvas->GetComponent<CanvasScaler>();
  // The scaler runs first because the size and scale below are both derived from this factor.
  if (scaler && scaler->enabled()) canvas->set_scaleFactor(scaler->ComputeScaleFactor(screen));
  const float s = canvas->scaleFactor();
  // Only write what differs, so a steady canvas does not mark its tree as moved every frame.
  if (rt->anchorMin() != Vector2() || rt->anchorMax() != Vector2()) {
    rt->set_anchorMin({});
    rt->set_anchorMax({});
  }
  if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->set_pivot({0.5f, 0.5f});
  // A 1920 by 1080 window at factor 1.5 gives a canvas of 1280 by 720 units, which the scale of
  // 1.5 below brings back to the full window.
  Vector2 size = screen / s;
  if (rt->sizeDelta().x != size.x || rt->sizeDelta().y != size.y) rt->set_sizeDelta(size);
  Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
  if (!rt->parent()) {
    Vector2 a = rt->anchoredPosition();
    // With both anchors at the zero corner, the anchored position is the screen position itself.
    if (a.x != centre.x || a.y != centre.y) rt->set_anchoredPosition({centre.x, centre.y});
    if (rt->localRotation() != Quaternion::identity()) rt->set_localRotation(Quaternion::identity());
    Vector3 ls = rt->localScale();
    if (ls.x != s || ls.y != s || ls.z != 1) rt->set_localScale({s, s, 1});
  } else {
    // Under a plain object: place it in world space all the same.
    if ((rt->position() - centre).sqrMagnitude() > 1e-8f) rt->set_position(centre);
    if (rt->rotation() != Quaternion::identity()) rt->set_rotation(Quaternion::identity());
    Vector3 ps = rt->parent()->lossyScale();
    // Divides out the parent's scale: a factor of 1.5 under a parent scaled by 2 needs a local
    // 0.75. A zero parent axis cannot be divided out, so the plain value is used.
    Vector3 want{ps.x != 0 ? s / ps.x : s, ps.y != 0 ? s / ps.y : s, ps.z != 0 ? 1 / ps.z : 1};
    Vector3 ls = rt->localScale();
    if (ls != want) rt->set_localScale(want);
  }
}

void UiSystem::SortDrawOrder() {
  drawOrder_.clear();
  for (Canvas* c : Canvas::allCanvases()) {
    if (c->renderMode == RenderMode::WorldSpace || !c->rectTransform()) continue;
    if (c->drawsOnItsOwn()) drawOrder_.push_back(c);
  }
  // Few canvases: an insertion sort keeps equal orders in the order they were enabled, and allocates nothing.
  for (size_t i = 1; i < drawOrder_.size(); ++i) {
    Canvas* c = drawOrder_[i];
    int key = c->effectiveSortingOrder();
    size_t j = i;
    // The strict comparison keeps equals in place: with orders 0, 5, 0 the last canvas passes the
    // 5 and stops behind the first 0.
    while (j > 0 && drawOrder_[j - 1]->effectiveSortingOrder() > key) {
      drawOrder_[j] = drawOrder_[j - 1];
      --j;
    }
    drawOrder_[j] = c;
  }
}

void UiSystem::UpdateCanvases() {
  for (Canvas* c : Canvas::allCanvases()) {
    if (!c->isRootCanvas()) continue;
    // Fitting comes before layout, because the layout works from the size set here.
    FitRootCanvas(c);
    LayoutRebuilder::ForceRebuildLayoutImmediate(c->rectTransform());
  }
  SortDrawOrder();
  lastWidth_ = Screen::width();
  lastHeight_ = Screen::height();
  lastCanvasCount_ = Canvas::allCanvases().size();
}

void UiSystem::PrepareForEvents() {
  // The remembered size starts at -1, so the first call does a full update.
  if (Screen::width() != lastWidth_ || Screen::height() != lastHeight_ ||
      Canvas::allCanvases().size() != lastCanvasCount_) {
    UpdateCanvases();
  } else {
    // Sorting orders can change without a new window size or canvas, so the order is rebuilt even
    // here.
    SortDrawOrder();
  }
}

void UiSystem::Draw(Batch2D& batch) { renderer_.Draw(batch, drawOrder_); }

void UiSystem::OnAfterUpdate() {
  Graphic::StepFades(Time::deltaTime(), Time::unscaledDeltaTime());
  Selectable::RefreshStates();
}

void UiSystem::OnRender() {
  // Must precede drawing, since the overlay draws whatever drawOrder_ holds.
  UpdateCanvases();
  // Registers the overlay once. If there is no render system yet, the next frame tries again.
  if (!overlayOwner_) {
    if (auto* rs = Engine::Current().GetSystem<RenderSystem>()) {
      overlayOwner_ = rs;
      overlayToken_ = rs->AddOverlay([this](Batch2D& batch) { Draw(batch); });
    }
  }
}

void UiSystem::OnEngineShutdown() {
  // The overlay's callback captures this object, so it is removed before the owner is forgotten.
  if (overlayOwner_) overlayOwner_->RemoveOverlay(overlayToken_);
  overlayOwner_ = nullptr;
  overlayToken_ = 0;
}

}  // namespace sky
