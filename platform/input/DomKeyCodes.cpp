/*
 * Translates a KeyboardEvent.code string into a Key. Letters, digits, keypad digits and function
 * keys are computed as an offset from the first Key of their run, which needs those enumerators to
 * be consecutive in Keyboard.h; other codes are looked up in a table. The output is written only
 * when the function returns true.
 */
#include "platform/input/DomKeyCodes.h"

namespace sky {

namespace {

struct CodeKey {
  std::string_view code;
  Key key;
};

// Searched from front to back, after the computed families have been tried. A code of two or three
// characters starting with 'F' never gets this far.
constexpr CodeKey kCodes[] = {
    {"Space", Key::Space}, {"Enter", Key::Enter}, {"Tab", Key::Tab}, {"Backquote", Key::Backquote},
    {"Quote", Key::Quote}, {"Semicolon", Key::Semicolon}, {"Comma", Key::Comma}, {"Period", Key::Period},
    {"Slash", Key::Slash}, {"Backslash", Key::Backslash}, {"BracketLeft", Key::LeftBracket},
    {"BracketRight", Key::RightBracket}, {"Minus", Key::Minus}, {"Equal", Key::Equals},
    {"ShiftLeft", Key::LeftShift}, {"ShiftRight", Key::RightShift}, {"AltLeft", Key::LeftAlt},
    {"AltRight", Key::RightAlt}, {"ControlLeft", Key::LeftCtrl}, {"ControlRight", Key::RightCtrl},
    // Older browsers call the meta keys "OSLeft" and "OSRight".
    {"MetaLeft", Key::LeftMeta}, {"MetaRight", Key::RightMeta}, {"OSLeft", Key::LeftMeta}, {"OSRight", Key::RightMeta},
    {"ContextMenu", Key::ContextMenu}, {"Escape", Key::Escape}, {"ArrowLeft", Key::LeftArrow},
    {"ArrowRight", Key::RightArrow}, {"ArrowUp", Key::UpArrow}, {"ArrowDown", Key::DownArrow},
    {"Backspace", Key::Backspace}, {"PageDown", Key::PageDown}, {"PageUp", Key::PageUp}, {"Home", Key::Home},
    {"End", Key::End}, {"Insert", Key::Insert}, {"Delete", Key::Delete}, {"CapsLock", Key::CapsLock},
    {"NumLock", Key::NumLock}, {"PrintScreen", Key::PrintScreen}, {"ScrollLock", Key::ScrollLock},
    {"Pause", Key::Pause}, {"NumpadEnter", Key::NumpadEnter}, {"NumpadDivide", Key::NumpadDivide},
    {"NumpadMultiply", Key::NumpadMultiply}, {"NumpadAdd", Key::NumpadPlus}, {"NumpadSubtract", Key::NumpadMinus},
    {"NumpadDecimal", Key::NumpadPeriod}, {"NumpadEqual", Key::NumpadEquals},
};

// "<prefix><one character between first and last>" as the index of that character, else -1.
int Suffix(std::string_view code, std::string_view prefix, char first, char last) {
  // The exact length keeps "NumpadAdd" out of the keypad digits, so that it falls through to the
  // table.
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
  const char c = code.back();
  return c >= first && c <= last ? c - first : -1;
}

}  // namespace

bool DomCodeToKey(std::string_view code, Key& out) {
  if (int i = Suffix(code, "Key", 'A', 'Z'); i >= 0) {
    out = static_cast<Key>(static_cast<int>(Key::A) + i);
    return true;
  }
  // "Digit7" gives i = 7 and so Digit1 + 6; "Digit0" needs its own case because it sits after 9.
  if (int i = Suffix(code, "Digit", '0', '9'); i >= 0) {
    // Our digits run 1..9 then 0, as a keyboard's top row does.
    out = i == 0 ? Key::Digit0 : static_cast<Key>(static_cast<int>(Key::Digit1) + i - 1);
    return true;
  }
  // The keypad digits run from 0 upwards, so "Numpad7" is simply Numpad0 + 7.
  if (int i = Suffix(code, "Numpad", '0', '9'); i >= 0) {
    out = static_cast<Key>(static_cast<int>(Key::Numpad0) + i);
    return true;
  }
  // "F12" gives n = 12 and so F1 + 11. "F0" and "F13" are refused by the range check, and the
  // length limit keeps n below 100.
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (char c : code.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12) return false;
    out = static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
    return true;
  }
  for (const CodeKey& entry : kCodes) {
    if (entry.code == code) {
      out = entry.key;
      return true;
    }
  }
  return false;
}

}  // namespace sky
