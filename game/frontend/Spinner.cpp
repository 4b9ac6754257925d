/*
 * Turns its element about the z axis at each update, by an angle in proportion to unscaled time.
 */
#include "game/frontend/Spinner.h"

namespace skyvane {


void Spinner::Update() {
  // At 240 degrees per second, a 0.05-second frame turns it by -12 degrees.
  transform()->Rotate(sky::Vector3{0.0f, 0.0f, -degreesPerSecond * sky::Time::unscaledDeltaTime()});
}

void Spinner::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("degreesPerSecond", degreesPerSecond);
}

}  // namespace skyvane
