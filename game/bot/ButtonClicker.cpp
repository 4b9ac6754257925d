/*
 * Splits a click on a test mouse over two calls: Click moves the pointer and presses, Release lets
 * go, and down_ carries the pressed state between them.
 */
#include "game/bot/ButtonClicker.h"

#include "platform/input/InputTestDevices.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::bot {

ButtonClicker::ButtonClicker() : devices_(std::make_unique<sky::InputTestDevices>()) {}

ButtonClicker::~ButtonClicker() = default;

void ButtonClicker::Reset() { devices_.reset(); }

void ButtonClicker::Click(sky::Button& button) {
  if (!devices_) return;
  // Clicking the same button again adds no second listener.
  if (watched_.Get() != &button) {
    watched_ = &button;
    button.onClick.AddListener([this] { landed_ = true; });
  }
  landed_ = false;
  if (auto* rect = dynamic_cast<sky::RectTransform*>(button.transform())) {
    sky::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    // Opposite corners average to the middle: x of 100 and 300 gives 200.
    const sky::Vector3 c = (corners[0] + corners[2]) * 0.5f;
    devices_->MoveMouseTo({c.x, c.y});
  }
  devices_->Press(devices_->mouse().leftButton());
  down_ = true;
}

bool ButtonClicker::Release() {
  if (!down_ || !devices_) return false;
  devices_->Release(devices_->mouse().leftButton());
  down_ = false;
  return true;
}

}  // namespace skyvane::bot
