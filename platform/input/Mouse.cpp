/*
 * Builds the mouse's controls on top of Pointer and tags most of them with usages, so that they
 * can be found by purpose as well as by name.
 */
#include "platform/input/Mouse.h"

namespace sky {

Mouse::Mouse() : Pointer(kLayout) {
  position_ = &AddVector2("position");
  SetUsages(*position_, {"Point"});
  delta_ = &AddVector2("delta", nullptr, true);
  SetUsages(*delta_, {"Secondary2DMotion"});
  scroll_ = &AddVector2("scroll", nullptr, true);
  SetUsages(*scroll_, {"ScrollHorizontal", "ScrollVertical"});
  leftButton_ = &AddButton("leftButton");
  SetUsages(*leftButton_, {"PrimaryAction"});
  rightButton_ = &AddButton("rightButton");
  SetUsages(*rightButton_, {"SecondaryAction"});
  middleButton_ = &AddButton("middleButton");
  forwardButton_ = &AddButton("forwardButton");
  SetUsages(*forwardButton_, {"Forward"});
  backButton_ = &AddButton("backButton");
  SetUsages(*backButton_, {"Back"});
  // Mirrors the left button, so it has to be added after leftButton_ is set.
  press_ = &AddMirror("press", *leftButton_);
}

}  // namespace sky
