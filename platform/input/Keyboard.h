// The keyboard: one button per physical key (named by position on a US layout: "w", "upArrow", "digit1"),
// plus the synthetic "anyKey", "shift", "ctrl" and "alt".
#pragma once

#include "platform/input/InputDevice.h"

namespace sky {

// X-macro so the enum and the control names cannot drift apart.
#define SKY_INPUT_KEYS(X)                                                                                       \
  X(Space, "space") X(Enter, "enter") X(Tab, "tab") X(Backquote, "backquote") X(Quote, "quote")                \
  X(Semicolon, "semicolon") X(Comma, "comma") X(Period, "period") X(Slash, "slash") X(Backslash, "backslash")  \
  X(LeftBracket, "leftBracket") X(RightBracket, "rightBracket") X(Minus, "minus") X(Equals, "equals")          \
  X(A, "a") X(B, "b") X(C, "c") X(D, "d") X(E, "e") X(F, "f") X(G, "g") X(H, "h") X(I, "i") X(J, "j")          \
  X(K, "k") X(L, "l") X(M, "m") X(N, "n") X(O, "o") X(P, "p") X(Q, "q") X(R, "r") X(S, "s") X(T, "t")          \
  X(U, "u") X(V, "v") X(W, "w") X(X, "x") X(Y, "y") X(Z, "z")                                                  \
  X(Digit1, "digit1") X(Digit2, "digit2") X(Digit3, "digit3") X(Digit4, "digit4") X(Digit5, "digit5")          \
  X(Digit6, "digit6") X(Digit7, "digit7") X(Digit8, "digit8") X(Digit9, "digit9") X(Digit0, "digit0")          \
  X(LeftShift, "leftShift") X(RightShift, "rightShift") X(LeftAlt, "leftAlt") X(RightAlt, "rightAlt")          \
  X(LeftCtrl, "leftCtrl") X(RightCtrl, "rightCtrl") X(LeftMeta, "leftMeta") X(RightMeta, "rightMeta")          \
  X(ContextMenu, "contextMenu") X(Escape, "escape") X(LeftArrow, "leftArrow") X(RightArrow, "rightArrow")      \
  X(UpArrow, "upArrow") X(DownArrow, "downArrow") X(Backspace, "backspace") X(PageDown, "pageDown")            \
  X(PageUp, "pageUp") X(Home, "home") X(End, "end") X(Insert, "insert") X(Delete, "delete")                    \
  X(CapsLock, "capsLock") X(NumLock, "numLock") X(PrintScreen, "printScreen") X(ScrollLock, "scrollLock")      \
  X(Pause, "pause") X(NumpadEnter, "numpadEnter") X(NumpadDivide, "numpadDivide")                              \
  X(NumpadMultiply, "numpadMultiply") X(NumpadPlus, "numpadPlus") X(NumpadMinus, "numpadMinus")                \
  X(NumpadPeriod, "numpadPeriod") X(NumpadEquals, "numpadEquals") X(Numpad0, "numpad0") X(Numpad1, "numpad1")  \
  X(Numpad2, "numpad2") X(Numpad3, "numpad3") X(Numpad4, "numpad4") X(Numpad5, "numpad5")                      \
  X(Numpad6, "numpad6") X(Numpad7, "numpad7") X(Numpad8, "numpad8") X(Numpad9, "numpad9") X(F1, "f1")          \
  X(F2, "f2") X(F3, "f3") X(F4, "f4") X(F5, "f5") X(F6, "f6") X(F7, "f7") X(F8, "f8") X(F9, "f9")              \
  X(F10, "f10") X(F11, "f11") X(F12, "f12")

// Values run from 0 without gaps in list order, so Space is 0, Enter is 1 and Count, coming last,
// equals the number of keys. They are used directly as array indices, so no entry may be given an
// explicit value. Inserting a key in the middle of the list renumbers those after it, which
// matters to anything that stores the number.
enum class Key : int32_t {
#define SKY_KEY_ENUM(id, text) id,
  // Each entry keeps only its identifier and a comma, so the list runs straight on into Count.
  SKY_INPUT_KEYS(SKY_KEY_ENUM)
#undef SKY_KEY_ENUM
      Count
};

// Gives an empty string, not null, for Count or a number outside the enum.
const char* KeyControlName(Key key);

// The constructor fills every pointer and nothing here changes them later, which is why the
// accessors dereference without a null check.
class Keyboard : public InputDevice {
 public:
  static constexpr const char* kLayout = "Keyboard";
  Keyboard();

  // There is no range check, unlike in KeyControlName: k must be a real key, since Count would
  // index one past the end of the array.
  InputControl& key(Key k) const { return *keys_[static_cast<int>(k)]; }
  InputControl& operator[](Key k) const { return key(k); }
  InputControl& anyKey() const { return *anyKey_; }
  InputControl& shift() const { return *shift_; }
  InputControl& ctrl() const { return *ctrl_; }
  InputControl& alt() const { return *alt_; }

 private:
  // Indexed by Key, so keys_[1] is Enter. The size comes from Count, so the array grows with the
  // key list.
  InputControl* keys_[static_cast<int>(Key::Count)] = {};
  InputControl* anyKey_ = nullptr;
  InputControl* shift_ = nullptr;
  InputControl* ctrl_ = nullptr;
  InputControl* alt_ = nullptr;
};

}  // namespace sky
