// Two engines in one process, stepped in turns: each keeps its own objects, scenes, resources, random and
// engine-local statics, and the one that stays carries on when the other ends.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Core.h"
#include "platform/core/SceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Runs two engines side by side and checks that neither sees the other's state. A World writes a
// content folder with one data asset and one scene, makes an engine over it and asks for the
// scene; the Ticker in that scene then records its wake-up in engine-local statics and counts its
// updates. Statics, resources, random draws and object searches go to whichever engine is current,
// so the tests pick one with EngineScope before reading. The fixture derives from plain
// ::testing::Test, which leaves the Worlds as the engines under test.
class Speed : public DataAsset {
 public:
  float value = 0;
  void Fields(FieldVisitor& v) override { v("value", value); }
};

// Counts its own updates, and tells through an engine-local static which instance woke last in its engine.
class Ticker : public Behaviour {
 public:
  // Declared once for the class but read per engine: the same expression gives a different Ticker
  // inside each EngineScope.
  static inline EngineRef<Ticker> Last;
  static inline EngineLocal<int> woken;
  int updates = 0;
  void Awake() override {
    Last = this;
    woken = woken + 1;
  }
  void Update() override { ++updates; }
};

struct World {
  // Declared before the engine so that it is destroyed after it; the folder outlives the engine
  // that reads from it.
  test::TempDir content;
  std::unique_ptr<Engine> engine;

  // The files are written before the engine is made over them. LoadScene names no engine and acts
  // on the current one, which is the engine just made.
  World(float speed, uint32_t seed) {
    content.Write("resources/Speed.json", R"({"type": "Speed", "value": )" + std::to_string(speed) + "}");
    content.Write("scenes/Level.json", R"({"objects": [{"name": "Ticker", "components": [{"type": "Ticker"}]}]})");
    EngineOptions options;
    options.seed = seed;
    options.contentRoots = {content.path().string()};
    engine = std::make_unique<Engine>(options);
    SceneManager::LoadScene("Level");
  }
};

class TwoEnginesTest : public ::testing::Test {
 protected:
  // Both types are registered before a World exists, because its JSON refers to them by name.
  TwoEnginesTest() {
    Resources::RegisterDataAsset<Speed>();
    ComponentRegistry::Register<Ticker>();
  }
  LogCapture log;
};

TEST_F(TwoEnginesTest, EachKeepsItsOwnObjectsScenesResourcesRandomAndStatics) {
  World a(3.0f, 7);
  World b(5.0f, 7);
  EXPECT_EQ(&Engine::Current(), b.engine.get()) << "the newer engine is current";

  for (int frame = 0; frame < 10; ++frame) {
    a.engine->Step(1.0 / 60);
    b.engine->Step(1.0 / 60);
  }
  {
    EngineScope scope(*a.engine);
    b.engine->Step(1.0 / 60);  // an engine steps as itself whatever is current around it
    EXPECT_EQ(&Engine::Current(), a.engine.get()) << "stepping another engine gives the current one back";
  }

  Ticker* inA = nullptr;
  Ticker* inB = nullptr;
  uint32_t drawsA[4], drawsB[4];
  {
    EngineScope scope(*a.engine);
    inA = FindObjectOfType<Ticker>();
    ASSERT_NE(inA, nullptr);
    EXPECT_EQ(Ticker::Last.Get(), inA);
    EXPECT_EQ(static_cast<int>(Ticker::woken), 1);
    EXPECT_EQ(inA->updates, 10);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
    EXPECT_FLOAT_EQ(Resources::Load<Speed>("Speed")->value, 3.0f);
    for (uint32_t& d : drawsA) d = Random::Generator().NextU32();
  }
  {
    EngineScope scope(*b.engine);
    inB = FindObjectOfType<Ticker>();
    ASSERT_NE(inB, nullptr);
    EXPECT_NE(inA, inB);
    EXPECT_EQ(Ticker::Last.Get(), inB);
    EXPECT_EQ(static_cast<int>(Ticker::woken), 1) << "each engine counts its own wake-ups";
    // Ten steps in the loop and one more inside the other engine's scope, where a's count stayed
    // at 10.
    EXPECT_EQ(inB->updates, 11);
    EXPECT_FLOAT_EQ(Resources::Load<Speed>("Speed")->value, 5.0f) << "each engine reads its own content";
    for (uint32_t& d : drawsB) d = Random::Generator().NextU32();
  }
  // Engine b has stepped once more than a, so this also shows that stepping this scene takes
  // nothing from the generator.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drawsA[i], drawsB[i]) << "equal seeds draw alike, side by side";
  EXPECT_EQ(a.engine->objectCount(), b.engine->objectCount());
  // A handle reads the same whichever engine is current.
  Ref<Ticker> handle(inA);
  // Both scopes have closed, so b is current here while the handle points into a.
  EXPECT_EQ(handle.Get(), inA);
}

TEST_F(TwoEnginesTest, WhenOneEndsTheOtherCarriesOnAndANewOneStartsFresh) {
  auto a = std::make_unique<World>(3.0f, 1);
  auto b = std::make_unique<World>(5.0f, 2);
  a->engine->Step(1.0 / 60);
  b->engine->Step(1.0 / 60);
  Ref<Ticker> inA;
  {
    EngineScope scope(*a->engine);
    inA = Ticker::Last.Get();
  }
  ASSERT_TRUE(inA);

  // The engine of b was made last and is the current one, so ending it forces a handover.
  b.reset();
  ASSERT_TRUE(Engine::HasCurrent());
  EXPECT_EQ(&Engine::Current(), a->engine.get()) << "the engine left takes over";
  a->engine->Step(1.0 / 60);
  EXPECT_TRUE(inA) << "the other engine's end destroys none of this one's objects";
  EXPECT_EQ(inA->updates, 2);
  // Read without an EngineScope, so it also proves that engine-local statics follow the handover.
  EXPECT_EQ(Ticker::Last.Get(), inA.Get());

  a.reset();
  EXPECT_FALSE(Engine::HasCurrent());
  EXPECT_FALSE(inA);
  World c(4.0f, 3);
  // The scene has been asked for but nothing in it has woken yet; its Ticker wakes during the
  // first Step, which brings the count to 1.
  EXPECT_EQ(static_cast<int>(Ticker::woken), 0) << "a new engine starts with its statics fresh";
  c.engine->Step(1.0 / 60);
  EXPECT_EQ(static_cast<int>(Ticker::woken), 1);
  EXPECT_FLOAT_EQ(Resources::Load<Speed>("Speed")->value, 4.0f);
}

}  // namespace
}  // namespace sky
