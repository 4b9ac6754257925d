/*
 * Builds the controller's controls on top of "TrackedDevice". The header's accessors dereference
 * the stored pointers unchecked, so the constructor must set each of them; isTracked,
 * trackingState, gripPressed and secondaryButton are added without keeping a pointer, so no
 * accessor returns them.
 */
#include "platform/input/XRController.h"

namespace sky {

XRController::XRController() : InputDevice(kLayout, {"TrackedDevice"}) {
  devicePosition_ = &AddVector3("devicePosition");
  deviceRotation_ = &AddQuaternion("deviceRotation");
  AddButton("isTracked");
  AddInteger("trackingState");
  primary2DAxis_ = &AddVector2("primary2DAxis");
  SetUsages(*primary2DAxis_, {"Primary2DAxis"});
  trigger_ = &AddAxis("trigger");
  SetUsages(*trigger_, {"Trigger"});
  triggerPressed_ = &AddButton("triggerPressed");
  SetUsages(*triggerPressed_, {"PrimaryAction", "TriggerButton"});
  grip_ = &AddAxis("grip");
  SetUsages(*grip_, {"Grip"});
  AddButton("gripPressed");
  primaryButton_ = &AddButton("primaryButton");
  SetUsages(*primaryButton_, {"PrimaryButton"});
  AddButton("secondaryButton");
}

}  // namespace sky
