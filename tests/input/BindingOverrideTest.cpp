// Remapping through binding overrides on the game's definition: an override takes the place of the authored
// path until it is removed, survives a save and a load into a fresh copy, and saved text that does not fit is
// skipped with one line while the rest applies.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/core/Log.h"
#include "platform/input/InputActionMap.h"

namespace sky {

using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;

constexpr const char* kLeftA = "683fbe85-208e-5f84-9ab2-a10a48957d0a";  // Move/left on A
constexpr const char* kWasd = "224aa9be-8c29-530b-8f31-4019e7760834";   // the WASD composite itself

class Overrides : public ::testing::Test {
 protected:
  void SetUp() override {
    d.keyboard();
    c.Player.Enable();
    d.Update();
  }
  // The steering while `key` is held.
  Vector2 Steer(NimbrelSkyvane& controls, Key key) {
    d.Press(key);
    d.Update();
    const Vector2 v = controls.Player.Move.ReadValue<Vector2>();
    d.Release(key);
    d.Update();
    return v;
  }
  InputActionMap& Player() { return c.Player.Get(); }

  InputSystem system;
  InputTestDevices d{system};
  NimbrelSkyvane c{system};
};

TEST_F(Overrides, AnOverrideReplacesTheAuthoredKeyUntilRemovedAndSurvivesSaving) {
  const int left = Player().FindBindingIndex(kLeftA);
  ASSERT_GE(left, 0);
  ASSERT_TRUE(Player().ApplyBindingOverride(left, "<Keyboard>/j"));
  EXPECT_TRUE(Near(Steer(c, Key::J), {-1, 0}));
  EXPECT_TRUE(Near(Steer(c, Key::A), {0, 0})) << "the authored key no longer steers";
  EXPECT_TRUE(Near(Steer(c, Key::LeftArrow), {-1, 0})) << "the direction's other keys stay";
  EXPECT_EQ(Player().bindings()[left].path, "<Keyboard>/a") << "the authored path is kept";

  const std::string saved = c.asset().SaveBindingOverridesAsJson();
  NimbrelSkyvane fresh{system};
  fresh.Player.Enable();
  ASSERT_TRUE(fresh.asset().LoadBindingOverridesFromJson(saved));
  EXPECT_TRUE(Near(Steer(fresh, Key::J), {-1, 0}));
  EXPECT_TRUE(Near(Steer(fresh, Key::A), {0, 0}));

  Player().RemoveBindingOverride(left);
  EXPECT_TRUE(Near(Steer(c, Key::A), {-1, 0}));
  EXPECT_TRUE(Near(Steer(c, Key::J), {0, 0}));
  EXPECT_EQ(c.asset().SaveBindingOverridesAsJson(), R"({"bindings":[]})");
}

TEST_F(Overrides, OverridesThatDoNotFitAreRefusedOrSkippedWithOneLine) {
  EXPECT_FALSE(Player().ApplyBindingOverride(Player().FindBindingIndex(kWasd), "<Keyboard>/j")) << "a composite";
  EXPECT_FALSE(Player().ApplyBindingOverride(999, "<Keyboard>/j"));

  struct Case {
    const char* name;
    std::string json;
    bool clean;
    Key steersLeft;  // what steers left afterwards
  };
  const std::string good = std::string(R"({"action":"Player/Move","id":")") + kLeftA + R"(","path":"<Keyboard>/k"})";
  const Case cases[] = {
      {"empty text: nothing to apply", "", true, Key::A},
      {"not a record", "{oops", false, Key::A},
      {"an unknown binding beside a good one", R"({"bindings":[{"id":"nope","path":"<Keyboard>/j"},)" + good + "]}", false,
       Key::K},
      {"an entry without its path", std::string(R"({"bindings":[{"id":")") + kLeftA + R"("}]})", false, Key::A},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogCapture log;
    EXPECT_EQ(c.asset().LoadBindingOverridesFromJson(k.json, "Saved controls"), k.clean);
    EXPECT_EQ(log.Count("Saved controls"), k.clean ? 0 : 1) << "one line for the whole text";
    EXPECT_TRUE(Near(Steer(c, k.steersLeft), {-1, 0}));
  }
}

}  // namespace
}  // namespace sky
