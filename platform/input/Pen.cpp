/*
 * Builds a pen's controls, with the pointer's press mirroring the tip so that generic pointer
 * bindings react to tip contact.
 */
#include "platform/input/Pen.h"

namespace sky {

Pen::Pen() : Pointer(kLayout) {
  position_ = &AddVector2("position");
  SetUsages(*position_, {"Point"});
  delta_ = &AddVector2("delta", nullptr, true);
  tip_ = &AddButton("tip");
  SetUsages(*tip_, {"PrimaryAction"});
  eraser_ = &AddButton("eraser");
  SetUsages(*eraser_, {"Eraser"});
  AddButton("firstBarrelButton");
  AddButton("secondBarrelButton");
  pressure_ = &AddAxis("pressure");
  SetUsages(*pressure_, {"Pressure"});
  inRange_ = &AddButton("inRange");
  AddVector2("tilt");
  AddAxis("twist");
  // The mirror takes the tip control itself, so the tip must be added first.
  press_ = &AddMirror("press", *tip_);
}

}  // namespace sky
