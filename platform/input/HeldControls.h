// Letting go of whatever is held, for the device backends: a window or page that loses focus never hears the
// key-up or button-up that happens elsewhere, so each held key and mouse button is queued as released.
#pragma once

namespace sky {

class InputSystem;
class Keyboard;
class Mouse;

void ReleaseHeldControls(InputSystem& system, Keyboard& keyboard, Mouse& mouse);

}  // namespace sky
