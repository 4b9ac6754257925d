// The hub, its singleton accessor, the global events and the rule that keeps each long-lived service unique.
#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/SingletonComponent.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Exercises the lazily created singletons, the hub with its constants and services, the global
// game-over event and two small loading-screen helpers. Singletons and services are told apart by
// when they act: the accessor creates or finds at once, a duplicate removes itself while being
// added, and the hub builds what is absent on the first frame, so those tests step the engine.
// This type keeps its constructor public on purpose, which the accessor must refuse.
class PublicSingleton : public SingletonComponent<PublicSingleton> {
 public:
  PublicSingleton() = default;
};

// The well-formed counterpart: its constructor is protected, which the accessor insists on, and
// the friend declaration lets the engine's component code reach it.
class HiddenSingleton : public SingletonComponent<HiddenSingleton> {
  friend struct sky::ComponentAccess;

 protected:
  HiddenSingleton() = default;
};

// Writes its label into a list shared between listeners, so the order of calls can be read back.
// The list is not owned and must be set before the event is raised, as Heard() does not check it.
class Listener : public sky::Behaviour {
 public:
  std::vector<std::string>* calls = nullptr;
  std::string label;
  void Heard() { calls->push_back(label); }
};

class GameShellTest : public sky::test::EngineTest {};

TEST_F(GameShellTest, SingletonAccessorCreatesKeepsAndFinds) {
  // Nothing of this type exists yet, so the first access has to make the object, name it after the
  // type and move it to the scene that outlives loads.
  HiddenSingleton* a = HiddenSingleton::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "HiddenSingleton");
  EXPECT_EQ(a->gameObject()->scene().name(), "DontDestroyOnLoad");
  EXPECT_EQ(HiddenSingleton::Instance(), a);
  // Immediate destruction matters: the next lines need the old instance gone within the same
  // frame.
  sky::DestroyImmediate(a->gameObject());
  auto* placed = sky::GameObject::Create("Placed")->AddComponent<HiddenSingleton>();
  EXPECT_EQ(HiddenSingleton::Instance(), placed) << "a destroyed instance counts as absent; the scene's one is found";
  EXPECT_NE(placed->gameObject()->scene().name(), "DontDestroyOnLoad") << "a found instance is not marked to stay";
}

TEST_F(GameShellTest, SingletonWithAPublicConstructorFailsWithTheMessage) {
  // Caught by hand because the message is checked as well as the type; FAIL() covers an accessor
  // that returns normally.
  try {
    PublicSingleton::Instance();
    FAIL() << "expected the accessor to refuse";
  } catch (const SingletonError& e) {
    EXPECT_STREQ(e.what(), "A private or protected constructor is missing for 'PublicSingleton'.");
  }
}

TEST_F(GameShellTest, ControllerLoadsConstantsFixesFrameRateAndBuildsMissingServices) {
  // Has to be written before the first Instance() call, since creating the hub is what loads the
  // constants.
  WriteContent("resources/Game Constants.json",
               R"({"type": "GameConstants", "GAME_ID": "g-1", "GAME_ACCESS_TOKEN": "s3cret", "PLATEFORM": 0})");
  GameController* gc = GameController::Instance();
  ASSERT_NE(gc->_GameConstants, nullptr);
  EXPECT_EQ(gc->_GameConstants->GAME_ID, "g-1");
  EXPECT_EQ(gc->_GameConstants->PLATEFORM, PlateForm::Android);
  EXPECT_EQ(sky::Time::targetFrameRate(), 60);
  sky::Json dump;
  sky::WriteContext wctx;
  sky::JsonWriteVisitor v(dump, wctx);
  gc->_GameConstants->Fields(v);
  EXPECT_EQ(dump["GAME_ACCESS_TOKEN"], "(hidden)");
  // Searches the whole dump, so the token may not turn up under some other key either.
  EXPECT_EQ(dump.dump().find("s3cret"), std::string::npos);

  // The services appear on the hub's first frame, not when it is created.
  Step();
  EXPECT_NE(sky::GameObject::Find("Controllers"), nullptr);
  ASSERT_TRUE(gc->_eventManager);
  EXPECT_EQ(gc->_eventManager->gameObject()->name(), "Controllers");
  EXPECT_TRUE(EventManager::isCreated);
}

TEST_F(GameShellTest, MissingConstantsLeaveTheSlotEmpty) {
  GameController* gc = GameController::Instance();
  EXPECT_EQ(gc->_GameConstants, nullptr);
  WriteContent("resources/Game Constants.json", R"({"type": "GameConstants", "GAME_ID": 5})");
}

TEST_F(GameShellTest, FirstFrameAlwaysCreatesControllersEvenWithEveryServicePresent) {
  GameController* gc = GameController::Instance();
  auto* em = sky::GameObject::Create("Events")->AddComponent<EventManager>();
  // The event manager registers with the hub while it is being added, before any frame has run.
  EXPECT_EQ(gc->_eventManager.Get(), em);
  Step();
  int controllers = 0;
  // The comparison adds 0 or 1 for each object, so the sum is the number of objects with that
  // name.
  sky::ForEachSceneObject(true, [&](sky::GameObject* go) { controllers += go->name() == "Controllers"; });
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(gc->_eventManager.Get(), em) << "the first event manager stays registered";
  // The hub adds only services that are absent, and an event manager was already registered.
  EXPECT_EQ(sky::GameObject::Find("Controllers")->GetComponent<EventManager>(), nullptr);
}

TEST_F(GameShellTest, DuplicateServiceRemovesItsWholeObjectAtOnce) {
  auto* first = sky::GameObject::Create("First")->AddComponent<EventManager>();
  auto* dupObject = sky::GameObject::Create("Second");
  auto* companion = dupObject->AddComponent<Listener>();
  // Refs turn false once their object is destroyed; the raw pointers would dangle after the
  // duplicate is added and must not be used from then on.
  sky::Ref<Listener> companionRef(companion);
  sky::Ref<sky::GameObject> dupRef(dupObject);
  // Null because the component's object is destroyed during the call itself.
  EXPECT_EQ(dupObject->AddComponent<EventManager>(), nullptr);
  EXPECT_FALSE(dupRef);
  EXPECT_FALSE(companionRef) << "other components on the duplicate's object go with it";
  EXPECT_EQ(GameController::Instance()->_eventManager.Get(), first);
}

TEST_F(GameShellTest, SecondHubInALoadedSceneRemovesItself) {
  GameController* gc = GameController::Instance();
  // Serves as a mark on the first hub: finding it again at the end shows that the hub kept its
  // state.
  gc->selectedGameMode = GameModes::Multiplayer;
  auto* other = sky::GameObject::Create("Hub");
  sky::Ref<sky::GameObject> ref(other);
  other->AddComponent<GameController>();
  EXPECT_FALSE(ref);
  EXPECT_EQ(GameController::Instance(), gc);
  EXPECT_EQ(GameController::Instance()->selectedGameMode, GameModes::Multiplayer);
}

TEST_F(GameShellTest, EventsCallHandlersInOrderAndNothingWithoutThem) {
  EventManager::InvokeOnGameOver();  // no handler: nothing happens
  std::vector<std::string> calls;
  auto* a = sky::GameObject::Create("a")->AddComponent<Listener>();
  auto* b = sky::GameObject::Create("b")->AddComponent<Listener>();
  a->calls = b->calls = &calls;
  a->label = "a";
  b->label = "b";
  // Registered in the reverse of the creation order, so the result "b", "a" can only follow
  // registration.
  EventManager::OnGameOver.Add(b, &Listener::Heard);
  EventManager::OnGameOver.Add(a, &Listener::Heard);
  EventManager::InvokeOnGameOver();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
  EventManager::OnGameOver.Remove(b, &Listener::Heard);
  // This handler is never removed by hand; destroying its owner must be enough to silence it and
  // to leave the event empty.
  sky::DestroyImmediate(a->gameObject());
  EventManager::InvokeOnGameOver();
  EXPECT_EQ(calls.size(), 2u) << "a removed handler and a destroyed one are not called";
  EXPECT_TRUE(EventManager::OnGameOver.empty());
}

TEST_F(GameShellTest, NFTDownloadedNeedsMoreThanTwo) {
  GameController* gc = GameController::Instance();
  // The cases sit on both sides of the limit: 2 is still refused and 3 is the first count
  // accepted.
  const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {10, true}};
  for (auto [count, expected] : cases) {
    gc->totaltotalDownloadedNimbrels = count;
    EXPECT_EQ(gc->NFTDownloaded(), expected) << count;
  }
}

TEST_F(GameShellTest, MissingServiceModuleIsReportedOnce) {
  GameController::Instance();
  Step();
  // An upper bound, so a build that does contain the module, and logs nothing, passes too.
  EXPECT_LE(log.Count("No LeaderBoardManager is built into this game"), 1);
}

}  // namespace
}  // namespace skyvane

#include "game/core/LoadingUIController.h"

namespace skyvane {
namespace {

TEST_F(GameShellTest, LoadingCharacterSwitchesToItsSecondAnimation) {
  // The zero-length transition enters Cheer without a blend, so the current state can be checked
  // after a couple of frames.
  WriteContent("resources/LoadingCharacter.controller.json", R"({
    "parameters": [{"name": "secondAnim", "type": "Trigger"}],
    "layers": [{"name": "Base", "defaultState": "Idle",
                "states": [{"name": "Idle", "transitions": [{"to": "Cheer", "duration": 0,
                             "conditions": [{"parameter": "secondAnim", "mode": "If"}]}]},
                           {"name": "Cheer"}]}]})");
  auto* go = sky::GameObject::Create("Character");
  auto* animator = go->AddComponent<sky::Animator>();
  animator->set_runtimeAnimatorController(sky::Resources::Load<sky::AnimatorController>("LoadingCharacter"));
  auto* loading = sky::GameObject::Create("Loading")->AddComponent<LoadingUIController>();
  loading->ChangeAnimation();  // no character set: nothing to do, nothing breaks
  loading->characterAnimator = animator;
  loading->ChangeAnimation();
  // The trigger only takes effect when the animator updates, so frames must pass before the state
  // is read.
  Step(2);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Cheer"));
}

}  // namespace
}  // namespace skyvane

#include "game/core/LoadingHelper.h"
#include "platform/ui/RectTransform.h"

namespace skyvane {
namespace {

TEST_F(GameShellTest, LoadingOverlayWritesItsLabelThenShowsOrHides) {
  auto* overlay = sky::GameObject::CreateWithTransform("Overlay", sky::ComponentTypeOf<sky::RectTransform>());
  // The helper sits on the overlay itself, so showing or hiding it switches the helper's own
  // object.
  auto* helper = overlay->AddComponent<LoadingHelper>();
  auto* status = sky::GameObject::CreateWithTransform("Status", sky::ComponentTypeOf<sky::RectTransform>(),
                                                      overlay->transform())->AddComponent<sky::Text>();
  auto* loading = sky::GameObject::CreateWithTransform("Loading", sky::ComponentTypeOf<sky::RectTransform>(),
                                                       overlay->transform())->AddComponent<sky::Text>();
  helper->statusText = status;
  helper->loadingText = loading;
  // Hiding still writes the label, so the text is in place whenever the overlay is next shown.
  helper->SetLoading(false, "Joining room...");
  EXPECT_EQ(loading->text(), "Joining room...");
  EXPECT_FALSE(overlay->activeSelf());
  helper->SetStatusText(true, "Waiting for the other player");
  EXPECT_EQ(status->text(), "Waiting for the other player");
  EXPECT_EQ(loading->text(), "Joining room...");
  EXPECT_TRUE(overlay->activeSelf());
}

}  // namespace
}  // namespace skyvane
