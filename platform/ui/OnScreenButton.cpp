/*
 * Passes presses, releases, enabling and disabling on to a feed that is created when first needed.
 */
#include "platform/ui/OnScreenButton.h"

namespace sky {

OnScreenButtonFeed& OnScreenButton::feed() {
  if (!feed_) feed_ = std::make_unique<OnScreenButtonFeed>();
  // Compared at each access, so a changed controlPath takes effect at the next press or enable.
  if (feedPath_ != controlPath) {
    feedPath_ = controlPath;
    feed_->output().SetControlPath(controlPath);
  }
  return *feed_;
}

void OnScreenButton::OnEnable() { feed().Enable(); }

void OnScreenButton::OnDisable() {
  if (feed_) feed_->Disable();
}

void OnScreenButton::OnPointerDown(PointerEventData&) { feed().OnPointerDown(); }

void OnScreenButton::OnPointerUp(PointerEventData&) {
  if (feed_) feed_->OnPointerUp();
}

}  // namespace sky
