// Time, the seeded random generator, data assets by name, and field-only JSON of records.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Steps the engine by exact amounts and loads small files written on the spot, then compares
// counts, values and log messages. TuningAsset and Record name their fields in Fields(), and the
// JSON code visits these to match keys with members, so a member keeps its default when the text
// has no usable value for it. The fixture registers the asset types before a test loads any.
// Counter supplies handlers that change an event's list in the middle of a call.
class TuningAsset : public DataAsset {
 public:
  float speed = 1;
  std::string title;
  void Fields(FieldVisitor& v) override {
    v("speed", speed);
    v("title", title);
  }
};

// Exists to be the wrong type: it is registered and loads properly, but not as a TuningAsset.
class OtherAsset : public DataAsset {};

struct Record {
  int id = 0;
  double whole = 0;
  std::string name;
  std::vector<int> values;
  // The order of these calls is the order of the keys in the written JSON, which the round-trip
  // test compares as text.
  void Fields(FieldVisitor& v) {
    v("id", id);
    v("whole", whole);
    v("name", name);
    v("values", values);
  }
};

class DataTest : public test::EngineTest {
 protected:
  DataTest() {
    Resources::RegisterDataAsset<TuningAsset>();
    Resources::RegisterDataAsset<OtherAsset>();
  }
};

TEST_F(DataTest, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
  Step(1, 0.05);
  // The counts fit a fixed step of 0.02: 0.05 seconds give two steps with 0.01 left over, and the
  // next frame's 0.06 gives three more.
  EXPECT_EQ(Time::fixedStepCount(), 2);
  Step(1, 0.05);
  EXPECT_EQ(Time::fixedStepCount(), 5);
  Time::set_timeScale(0);
  Step(10, 0.05);
  EXPECT_EQ(Time::fixedStepCount(), 5);
  // Unscaled time goes on while the game stands still: 12 frames of 0.05 make 0.6, of which only
  // the first two count as game time.
  EXPECT_NEAR(Time::unscaledTime(), 0.6, 1e-6);
  EXPECT_NEAR(Time::time(), 0.1, 1e-6);
  Time::set_timeScale(2);
  Step(1, 0.02);
  // At double speed 0.02 seconds become 0.04 of game time, hence two more steps.
  EXPECT_EQ(Time::fixedStepCount(), 7);
  EXPECT_EQ(Time::frameCount(), 13);
}

TEST_F(DataTest, RandomRangesAndSeeds) {
  Random::InitState(7);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3) << "the integer maximum is exclusive";
    // Shows that the minimum can be drawn: in 2000 draws from three values, 0 has to turn up.
    sawMin |= v == 0;
    float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin);
  EXPECT_EQ(Random::Range(5, 5), 5);
  Random::InitState(42);
  // The range is wide so that two different sequences would hardly agree by chance.
  int a = Random::Range(0, 1000000);
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

TEST_F(DataTest, DataAssetsLoadByNameAndRefuseMissingOrWrongTypes) {
  WriteContent("resources/Tuning.json", R"({"type": "TuningAsset", "speed": 4.5, "title": "fast"})");
  WriteContent("resources/Wrong.json", R"({"type": "OtherAsset"})");
  WriteContent("resources/Bad.json", R"({"type": "TuningAsset", "speed": "quick"})");
  auto t = Resources::Load<TuningAsset>("Tuning");
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->speed, 4.5f);
  EXPECT_EQ(t->title, "fast");
  // A second load gives the same object, not an equal copy, so its users share one asset.
  EXPECT_EQ(Resources::Load<TuningAsset>("Tuning"), t);
  EXPECT_EQ(Resources::Load<TuningAsset>("Nope"), nullptr);
  EXPECT_EQ(Resources::Load<TuningAsset>("Wrong"), nullptr);
  EXPECT_TRUE(log.Contains("The resource 'Wrong' is a OtherAsset, not a TuningAsset"));
  // A value of the wrong type does not lose the asset: the field keeps its default of 1 and the
  // log names the file and the field.
  auto bad = Resources::Load<TuningAsset>("Bad");
  ASSERT_NE(bad, nullptr);
  EXPECT_FLOAT_EQ(bad->speed, 1.0f);
  EXPECT_TRUE(log.Contains("Bad.json: TuningAsset > speed: expected a number, got a string"));
  EXPECT_EQ(Resources::Load<TuningAsset>("../escape"), nullptr);
}

TEST_F(DataTest, RecordsRoundTripAsFieldOnlyJson) {
  Record r{3, 120.0, "coin", {1, 2}};
  std::string text = JsonUtility::ToJson(r);
  // The double keeps its ".0", so a whole number still reads as a floating one.
  EXPECT_EQ(text, R"({"id":3,"whole":120.0,"name":"coin","values":[1,2]})");
  auto back = JsonUtility::FromJson<Record>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->values, (std::vector<int>{1, 2}));
  auto partial = JsonUtility::FromJson<Record>(R"({"name": "x"})");
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(partial->id, 0);
  // Valid JSON is not enough, since a record needs an object at the top.
  EXPECT_FALSE(JsonUtility::FromJson<Record>("[1, 2]").has_value());
  EXPECT_FALSE(JsonUtility::FromJson<Record>("{broken").has_value());
  EXPECT_TRUE(log.Contains("expected a JSON object"));
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

class Counter : public Behaviour {
 public:
  int heard = 0;
  Event<>* event = nullptr;
  void Hear() { ++heard; }
  void HearAndLeave() {
    ++heard;
    event->Remove(this, &Counter::HearAndLeave);
  }
  void HearAndBringAnother() {
    ++heard;
    for (int i = 0; i < 64; ++i) event->Add([] {});  // enough to move a vector's storage
  }
};

TEST_F(DataTest, EventHandlersMayChangeTheListWhileItIsRaised) {
  Event<> e;
  auto* a = GameObject::Create("a")->AddComponent<Counter>();
  auto* b = GameObject::Create("b")->AddComponent<Counter>();
  auto* c = GameObject::Create("c")->AddComponent<Counter>();
  a->event = b->event = c->event = &e;
  // Handlers run in the order a, b, c. The first removes itself and the second makes the list
  // grow, yet the third must still be reached, so the three counts add up to 3.
  e.Add(a, &Counter::HearAndLeave);
  e.Add(b, &Counter::HearAndBringAnother);
  e.Add(c, &Counter::Hear);
  e.Invoke();
  EXPECT_EQ(a->heard + b->heard + c->heard, 3);
  EXPECT_FALSE(e.Contains(a, &Counter::HearAndLeave));
  e.Remove(b, &Counter::HearAndBringAnother);
  // Destroyed without a Remove(), so the event itself has to drop the handler of a component that
  // is gone.
  DestroyImmediate(c->gameObject());
  e.Invoke();
  EXPECT_EQ(a->heard, 1);
  EXPECT_EQ(b->heard, 1);
  // The 64 come from the first Invoke() alone. Had b not been removed before the second, there
  // would be 128 and b itself.
  EXPECT_EQ(e.size(), 64u) << "only the free handlers are left";
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

TEST_F(DataTest, TextResourcesLoadAsTheyAre) {
  WriteContent("resources/data/Avatars.json", R"([{"name": "ZOLI"}])");
  WriteContent("resources/notes/Hello.txt", "hello\n");
  auto list = Resources::Load<TextAsset>("data/Avatars");
  ASSERT_NE(list, nullptr);
  // The text comes back character for character, even from a .json file, and the name is given
  // without its extension.
  EXPECT_EQ(list->text(), R"([{"name": "ZOLI"}])");
  EXPECT_EQ(Resources::Load<TextAsset>("notes/Hello")->text(), "hello\n");
  EXPECT_EQ(Resources::Load<TextAsset>("notes/Missing"), nullptr);
}

}  // namespace
}  // namespace sky
