/*
 * Checks the translation of browser key code strings into engine keys, once with a table of names
 * that must map and once with names that must be refused.
 */
#include <gtest/gtest.h>

#include "platform/input/DomKeyCodes.h"

namespace sky {
namespace {

TEST(DomKeyCodes, PhysicalKeyNamesMapByPosition) {
  struct Case {
    const char* code;
    Key key;
  } cases[] = {
      {"KeyA", Key::A},           {"KeyW", Key::W},         {"KeyZ", Key::Z},          {"Digit1", Key::Digit1},
      {"Digit9", Key::Digit9},    {"Digit0", Key::Digit0},  {"Numpad0", Key::Numpad0}, {"Numpad7", Key::Numpad7},
      {"F1", Key::F1},            {"F12", Key::F12},        {"Space", Key::Space},     {"ArrowLeft", Key::LeftArrow},
      {"ArrowUp", Key::UpArrow},  {"Escape", Key::Escape},  {"Enter", Key::Enter},     {"Equal", Key::Equals},
      {"NumpadAdd", Key::NumpadPlus}, {"OSLeft", Key::LeftMeta}, {"BracketRight", Key::RightBracket},
  };
  for (const Case& c : cases) {
    // Starting from Key::Count, which no row expects, exposes a call that reports success without
    // writing the key.
    Key key = Key::Count;
    ASSERT_TRUE(DomCodeToKey(c.code, key)) << c.code;
    EXPECT_EQ(key, c.key) << c.code;
  }
}

TEST(DomKeyCodes, NamesWithoutAKeyAreRefused) {
  // Mostly near misses: F0 and F13 lie just outside F1 to F12, "Keya" has the wrong case, and
  // "KeyAA" and "F1x" carry one character too many.
  for (const char* code : {"", "Key", "KeyAA", "Keya", "F0", "F13", "F1x", "Digit", "MediaPlayPause", "Lang1"}) {
    Key key = Key::Count;
    EXPECT_FALSE(DomCodeToKey(code, key)) << code;
  }
}

}  // namespace
}  // namespace sky
