/*
 * Creates one button per Key in enum order, then the synthetic controls that combine them. The
 * names and the enum expand from the same list, so one index serves both.
 */
#include "platform/input/Keyboard.h"

namespace sky {

namespace {
constexpr const char* kKeyNames[] = {
#define SKY_KEY_NAME(id, text) text,
    SKY_INPUT_KEYS(SKY_KEY_NAME)
#undef SKY_KEY_NAME
};
}  // namespace

const char* KeyControlName(Key key) {
  int i = static_cast<int>(key);
  return i >= 0 && i < static_cast<int>(Key::Count) ? kKeyNames[i] : "";
}

Keyboard::Keyboard() : InputDevice(kLayout, {}) {
  for (int i = 0; i < static_cast<int>(Key::Count); ++i) keys_[i] = &AddButton(kKeyNames[i]);
  // Menus ask for "submit" and "cancel" by purpose rather than by key.
  SetUsages(key(Key::Enter), {"Submit"});
  SetUsages(key(Key::NumpadEnter), {"Submit"});
  SetUsages(key(Key::Escape), {"Back", "Cancel"});
  SetAliases(key(Key::LeftMeta), {"leftWindows", "leftApple", "leftCommand"});
  SetAliases(key(Key::RightMeta), {"rightWindows", "rightApple", "rightCommand"});
  SetAliases(key(Key::RightAlt), {"altGr"});
  SetAliases(key(Key::Enter), {"return"});
  // The range is given as the first key's offset plus a count, so it relies on the loop above
  // adding the keys back to back, with no other control in between.
  anyKey_ = &AddMaxOfRange("anyKey", OffsetOf(key(static_cast<Key>(0))), static_cast<int>(Key::Count));
  shift_ = &AddMaxOfPair("shift", key(Key::LeftShift), key(Key::RightShift));
  ctrl_ = &AddMaxOfPair("ctrl", key(Key::LeftCtrl), key(Key::RightCtrl));
  alt_ = &AddMaxOfPair("alt", key(Key::LeftAlt), key(Key::RightAlt));
}

}  // namespace sky
