// An on-screen button for touch play: held while a pointer holds it, fed into a device control through the input
// module's on-screen button feed ("<Keyboard>/f" by default: the fire button, which "Shoot" is bound to).
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/input/OnScreenButtonFeed.h"
#include "platform/ui/EventInterfaces.h"

namespace sky {

class OnScreenButton : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  static constexpr const char* kDefaultControlPath = "<Keyboard>/f";
  std::string controlPath = kDefaultControlPath;

  bool pressed() const { return feed_ && feed_->pressed(); }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override { v("controlPath", controlPath); }

 protected:
  friend struct ComponentAccess;
  OnScreenButton() = default;

 private:
  OnScreenButtonFeed& feed();
  std::unique_ptr<OnScreenButtonFeed> feed_;
  std::string feedPath_;
};

}  // namespace sky
