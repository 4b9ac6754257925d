#pragma once

#include "platform/input/Pointer.h"

namespace sky {

// A mouse: pointer position and delta, five buttons and a scroll wheel (in wheel notches, both axes).
class Mouse : public Pointer {
 public:
  static constexpr const char* kLayout = "Mouse";
  Mouse();

  InputControl& scroll() const { return *scroll_; }
  InputControl& leftButton() const { return *leftButton_; }
  InputControl& rightButton() const { return *rightButton_; }
  InputControl& middleButton() const { return *middleButton_; }
  InputControl& forwardButton() const { return *forwardButton_; }
  InputControl& backButton() const { return *backButton_; }

 private:
  InputControl* scroll_ = nullptr;
  InputControl* leftButton_ = nullptr;
  InputControl* rightButton_ = nullptr;
  InputControl* middleButton_ = nullptr;
  InputControl* forwardButton_ = nullptr;
  InputControl* backButton_ = nullptr;
};

}  // namespace sky
