/*
 * Registers what scene, prefab and resource files need by name from the UI: the sprite loader, the
 * built-in callable methods, the tween kinds and the component types. It is one function that does
 * its work once per process, and it has to run before such files are loaded.
 */
#include "platform/ui/UiModule.h"

#include "platform/core/Registration.h"
#include "platform/render/RenderModule.h"
#include "platform/tween/TweenModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonShortcut.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/DefaultSelectable.h"
#include "platform/ui/PortraitPlacement.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Mask.h"
#include "platform/ui/OnScreenButton.h"
#include "platform/ui/OnScreenJoystick.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiEvent.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace sky {

void RegisterUiModule() {
  static bool registered = false;
  // The flag is set before the work starts, so a repeated call, or one made from within the
  // registrations below, returns at once.
  if (std::exchange(registered, true)) return;
  // The render and tween modules are registered from here, so a caller that wants the UI need not
  // name them.
  RegisterRenderModule();
  RegisterTweenModule();
  Sprite::RegisterLoader();
  // Without this, a scene call to SetActive finds no function and ends in the "no such method is
  // registered" error.
  UiMethods::RegisterBuiltins();
  RegisterUiTweenKinds();
  // A new UI component needs its own line in this list, along with its include above.
  ComponentRegistry::Register<Button>();
  ComponentRegistry::Register<ButtonShortcut>();
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<CanvasGroup>();
  ComponentRegistry::Register<CanvasScaler>();
  ComponentRegistry::Register<RectMask2D>();
  ComponentRegistry::Register<Mask>();
  ComponentRegistry::Register<GraphicRaycaster>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<LayoutElement>();
  ComponentRegistry::Register<HorizontalLayoutGroup>();
  ComponentRegistry::Register<VerticalLayoutGroup>();
  ComponentRegistry::Register<ContentSizeFitter>();
  ComponentRegistry::Register<DefaultSelectable>();
  ComponentRegistry::Register<PortraitPlacement>();
  ComponentRegistry::Register<OnScreenButton>();
  ComponentRegistry::Register<FixedJoystick>();
  ComponentRegistry::Register<FloatingJoystick>();
  ComponentRegistry::Register<RawImage>();
  ComponentRegistry::Register<RectTransform>();
  ComponentRegistry::Register<ScrollRect>();
  ComponentRegistry::Register<Slider>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Toggle>();
  ComponentRegistry::Register<ToggleGroup>();
}

}  // namespace sky
