#pragma once

#include "platform/input/Pointer.h"

namespace sky {

// A pen or stylus: position, tip contact, eraser, pressure and barrel buttons. Desktop backends do not create one
// (SDL reports pens as a mouse); it exists so pen bindings resolve and can be driven from tests.
class Pen : public Pointer {
 public:
  static constexpr const char* kLayout = "Pen";
  Pen();

  InputControl& tip() const { return *tip_; }
  InputControl& eraser() const { return *eraser_; }
  InputControl& pressure() const { return *pressure_; }
  InputControl& inRange() const { return *inRange_; }

 private:
  InputControl* tip_ = nullptr;
  InputControl* eraser_ = nullptr;
  InputControl* pressure_ = nullptr;
  InputControl* inRange_ = nullptr;
};

}  // namespace sky
