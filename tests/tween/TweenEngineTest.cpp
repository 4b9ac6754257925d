// Tweens inside the engine's frame: transform shortcuts, game time versus real time, dying with their
// objects, and the prepared tween component loaded from a prefab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tween/Tweening.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

constexpr double kFrame = 0.1;

// Records where its object is during Update and LateUpdate, to show when in the frame tweens move it.
class ZProbe : public Behaviour {
 public:
  std::vector<float> atUpdate, atLateUpdate;
  void Update() override { atUpdate.push_back(transform()->position().z); }
  void LateUpdate() override { atLateUpdate.push_back(transform()->position().z); }
};

class TweenEngine : public test::EngineTest {
 protected:
  static bool Near(Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-3f; }
};

TEST_F(TweenEngine, TweensMoveObjectsBetweenUpdateAndLateUpdateOnGameTime) {
  auto* go = GameObject::Create("player");
  go->transform()->set_position({0, 0, 10});
  auto* probe = go->AddComponent<ZProbe>();
  Step(1, kFrame);  // the probe starts
  // Slide back 1 over 1 s with the default ease, as the player does when pushed back.
  bool done = false;
  DOMoveZ(go->transform(), 9.0f, 1.0f).OnComplete([&] { done = true; });
  Step(1, kFrame);
  EXPECT_FLOAT_EQ(probe->atUpdate.back(), 10.0f);
  EXPECT_NEAR(probe->atLateUpdate.back(), 10.0f - EaseEvaluate(Ease::OutQuad, 0.1f), 1e-4f);

  // Paused game: the move holds; a real-time tween keeps going.
  auto* hud = GameObject::Create("hud");
  DOLocalMoveX(hud->transform(), 5.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  Time::set_timeScale(0.0f);
  Step(5, kFrame);
  EXPECT_NEAR(go->transform()->position().z, 10.0f - EaseEvaluate(Ease::OutQuad, 0.1f), 1e-4f);
  EXPECT_NEAR(hud->transform()->localPosition().x, 2.5f, 1e-4f);
  Time::set_timeScale(1.0f);
  Step(9, kFrame);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(go->transform()->position().z, 9.0f);
}

TEST_F(TweenEngine, CoinFliesOnTwoAxesAndShrinksThenHides) {
  auto* counter = GameObject::Create("coinCounter");
  counter->transform()->set_position({3, 4, 0});
  auto* coin = GameObject::Create("coin");
  coin->transform()->set_localPosition({0, 0, 20});
  Transform* t = coin->transform();
  DOLocalMoveX(t, counter->transform()->position().x, 0.5f);
  DOLocalMoveY(t, counter->transform()->position().y, 0.5f);
  DOScale(t, 0.1f, 0.6f).OnComplete([coin] { coin->SetActive(false); });
  Step(5, kFrame);
  EXPECT_TRUE(Near(t->localPosition(), {3, 4, 20}));
  EXPECT_TRUE(coin->activeSelf());
  Step(1, kFrame);
  EXPECT_TRUE(Near(t->localScale(), {0.1f, 0.1f, 0.1f}));
  EXPECT_FALSE(coin->activeSelf());
}

TEST_F(TweenEngine, KillByTransformStopsOnlyItsTweens) {
  auto* a = GameObject::Create("pulser");
  auto* b = GameObject::Create("blade");
  DOMoveY(a->transform(), 5.0f, 1.0f).SetLoops(-1, LoopType::Yoyo);
  DOScale(a->transform(), 2.0f, 1.0f);
  DOMove(b->transform(), {1, 1, 1}, 1.0f);
  Step(2, kFrame);
  EXPECT_EQ(DOKill(a->transform()), 2);
  const Vector3 held = a->transform()->position();
  Step(2, kFrame);
  EXPECT_EQ(a->transform()->position(), held);
  EXPECT_TRUE(DOTween::IsTweening(b->transform()));
}

TEST_F(TweenEngine, TweenOfADestroyedObjectEndsSilently) {
  auto* bullet = GameObject::Create("cannonBall");
  int callbacks = 0;
  DOMove(bullet->transform(), {0, 0, 50}, 1.0f)
      .SetEase(Ease::InOutQuad)
      .OnUpdate([&] { ++callbacks; })
      .OnComplete([&] { ++callbacks; })
      .OnKill([&] { ++callbacks; });
  Step(2, kFrame);
  EXPECT_EQ(callbacks, 2);
  Destroy(bullet);  // gone at the end of this frame
  Step(1, kFrame);
  const int before = callbacks;
  log.Clear();
  Step(12, kFrame);
  EXPECT_EQ(callbacks, before);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning) + log.CountLevel(LogLevel::Error), 0);
}

TEST_F(TweenEngine, WinnerRunsThePathAndLoserTurnsAround) {
  auto* winner = GameObject::Create("winner");
  winner->transform()->set_position({0, 0, 560});
  const std::vector<Vector3> waypoints = {{0, 0, 570}, {2, 0, 575}, {2, 0, 585}};
  bool ended = false;
  DOPath(winner->transform(), waypoints, 2.0f, PathType::Linear, PathMode::Full3D, 10).OnComplete([&] {
    ended = true;
  });
  Step(10, kFrame);
  EXPECT_FALSE(ended);
  EXPECT_GT(winner->transform()->position().z, 570.0f);
  Step(10, kFrame);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(Near(winner->transform()->position(), {2, 0, 585}));

  // The camera target of the loser: local move and a half turn at once, then a slow pull back.
  auto* avatar = GameObject::Create("loser");
  auto* target = GameObject::Create("cameraTarget", avatar->transform());
  Transform* ct = target->transform();
  ct->set_localPosition({0, 0.5f, 2});
  const Vector3 turned = ct->eulerAngles() + Vector3{0, 180, 0};
  DOLocalMove(ct, {0, 0.26f, -ct->localPosition().z}, 1.0f);
  bool pulledBack = false;
  DOLocalRotate(ct, turned, 1.0f).OnComplete([&] {
    DOLocalMoveZ(ct, ct->localPosition().z - 0.4f, 4.0f).OnComplete([&] { pulledBack = true; });
  });
  Step(10, kFrame);
  EXPECT_TRUE(Near(ct->localPosition(), {0, 0.26f, -2}));
  EXPECT_LT(Quaternion::Angle(ct->localRotation(), Quaternion::Euler(turned)), 0.1f);
  Step(41, kFrame);
  EXPECT_TRUE(pulledBack);
  EXPECT_NEAR(ct->localPosition().z, -2.4f, 1e-4f);
}

TEST_F(TweenEngine, NullTransformIsLoggedAndGivesAnInactiveTween) {
  Tween t = DOMove(nullptr, {1, 1, 1}, 1.0f).OnComplete([] { FAIL(); });
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(log.Contains("DOMove was given no transform; no tween was made"));
  Step(12, kFrame);
}

TEST_F(TweenEngine, PreparedTweenFromAPrefabPlaysOnDemand) {
  // A door leaf that swings open when the door plays it, and a sign that bobs by itself from its first frame.
  WriteContent("prefabs/DoorSet.json", R"({
    "name": "DoorSet",
    "children": [
      {"name": "Leaf", "rotation": [0, 0, 0], "components": [{"type": "TweenAnimation",
        "animationType": 3, "endValueV3": [0, 90, 0], "duration": 1.0, "easeType": 1, "autoPlay": false}]},
      {"name": "Sign", "position": [0, 2, 0], "components": [{"type": "TweenAnimation",
        "animationType": 0, "endValueV3": [0, 1, 0], "isRelative": true, "duration": 0.5, "easeType": 1,
        "loops": -1, "loopType": 1}]},
      {"name": "Broken", "components": [{"type": "TweenAnimation", "animationType": 42, "autoPlay": true}]}
    ]})");
  GameObject* prefab = Resources::LoadPrefab("DoorSet");
  ASSERT_NE(prefab, nullptr);
  GameObject* set = Instantiate(prefab);
  Transform* leaf = set->transform()->Find("Leaf");
  Transform* sign = set->transform()->Find("Sign");
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(sign, nullptr);
  auto* door = leaf->GetComponent<TweenAnimation>();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->animationType, TweenAnimationType::LocalRotate);

  Step(5, kFrame);
  EXPECT_EQ(leaf->localRotation(), Quaternion::identity());  // waits to be played
  EXPECT_NEAR(sign->position().y, 3.0f, 1e-4f);             // 0.5 s: the top of its first swing
  EXPECT_TRUE(log.Contains("TweenAnimation on 'Broken': kind 42 is unknown"));

  bool opened = false;
  door->onComplete = [&] { opened = true; };
  door->DOPlay();
  Step(5, kFrame);
  EXPECT_LT(Quaternion::Angle(leaf->localRotation(), Quaternion::Euler(0, 45, 0)), 0.1f);
  Step(5, kFrame);
  EXPECT_TRUE(opened);
  EXPECT_LT(Quaternion::Angle(leaf->localRotation(), Quaternion::Euler(0, 90, 0)), 0.1f);
  // Auto-killed when done; playing again makes a fresh tween from where the leaf is now.
  EXPECT_FALSE(door->tween().IsActive());
  door->DORestart();
  EXPECT_TRUE(door->tween().IsActive());

  // Destroying the set ends its tweens with it.
  Destroy(set);
  Step(2, kFrame);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(TweenEngine, ShuttingTheEngineDownDropsEveryTween) {
  int calls = 0;
  auto* go = GameObject::Create("a");
  DOMoveX(go->transform(), 1.0f, 1.0f).OnKill([&] { ++calls; });
  DOVirtual::Float(0.0f, 1.0f, 1.0f, [&](float) { ++calls; });
  Step(1, kFrame);
  const int before = calls;
  engine.reset();
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
  EXPECT_EQ(calls, before);
  engine = std::make_unique<Engine>();
  // The next engine steps new tweens again.
  float v = 0.0f;
  DOVirtual::Float(0.0f, 1.0f, 0.2f, [&](float x) { v = x; });
  Step(2, kFrame);
  EXPECT_EQ(v, 1.0f);
}

}  // namespace
}  // namespace sky
