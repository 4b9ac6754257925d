// Keeps the score of an autoplay session, run by run: how far the avatar flew, its distance score and coins,
// the power-ups it picked up by kind, the obstacle kinds it met (passed or hit), the environments it flew
// into and when, and how each run ended. It only watches: at the end of every frame it reads the avatar, its
// score and contacts, and one box query along the stretch the avatar has just flown.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/physics/Physics.h"

namespace sky {
class Collider;
}

namespace skyvane {
class GameplayController;
class HealthScript;
class PlayerInteractions;
class PlayerMovement;
class ScoreManager;
}  // namespace skyvane

namespace skyvane::bot {

struct RunRecord {
  bool started = false;
  bool died = false;
  double startTime = 0.0;  // game time when the run started
  double seconds = 0.0;    // of running, until death or the end of the session
  float startZ = 0.0f;
  float distance = 0.0f;  // metres along the corridor from where the run started
  float score = 0.0f;     // the distance score
  float coins = 0.0f;
  float finalScore = 0.0f;  // what the game-over flow computed
  float healthLost = 0.0f;
};

struct EnvironmentVisit {
  std::string name;
  int run = 0;
  double atSeconds = 0.0;  // of running in that run
};

class RunRecorder : public sky::EngineSystem {
 public:
  RunRecorder();
  ~RunRecorder() override;

  void OnEndOfFrame() override;
  // Places along the corridor kept from before move with the world.
  void OnWorldShift(sky::Vector3 delta) override;

  const std::vector<RunRecord>& runs() const { return runs_; }
  int deaths() const;
  const std::map<std::string, int>& powerupsByKind() const { return powerups_; }
  const std::map<std::string, int>& obstaclesByKind() const { return obstacles_; }
  // Hits that took health, by the kind of obstacle touching the avatar when it happened.
  const std::map<std::string, int>& hitsByKind() const { return hits_; }
  const std::vector<EnvironmentVisit>& environments() const { return environments_; }
  // What the spawner could hand out: its obstacle kinds and power-up kinds, gathered from its templates.
  const std::map<std::string, int>& obstacleKindsOffered() const { return obstaclesOffered_; }
  const std::map<std::string, int>& powerupKindsOffered() const { return powerupsOffered_; }
  // Distinct environments entered within the first `seconds` of the first run that lasted that long (or of
  // the longest run).
  int EnvironmentsWithin(double seconds) const;

  // The session as JSON: totals, by-kind counts, environments and the runs.
  sky::Json Summary() const;

 private:
  void StartRecord(PlayerMovement* movement);
  void Observe(PlayerMovement& movement);
  void LookAlong(sky::GameObject* avatar, float fromZ, float toZ, RunRecord& run);
  void CountNewPowerups(PlayerInteractions& interactions);
  void BlameHit(sky::GameObject* avatar);
  void ReadOffered();

  sky::Ref<PlayerMovement> player_;
  sky::Ref<ScoreManager> score_;
  sky::Ref<HealthScript> health_;
  sky::Ref<PlayerInteractions> interactions_;
  sky::Ref<GameplayController> controller_;
  std::vector<RunRecord> runs_;
  std::map<std::string, int> powerups_;
  std::map<std::string, int> obstacles_;
  std::map<std::string, int> hits_;
  std::map<std::string, int> obstaclesOffered_;
  std::map<std::string, int> powerupsOffered_;
  std::vector<EnvironmentVisit> environments_;
  std::string environment_;
  // The obstacles met lately (component id, and z where met): one stays in the look for a few frames, and a
  // pooled obstacle met again elsewhere counts again. A ring, so a long session allocates nothing for it.
  struct Meeting {
    uint64_t id = 0;
    float z = 0.0f;
  };
  static constexpr size_t kMeetingsKept = 128;
  std::array<Meeting, kMeetingsKept> met_{};
  size_t metNext_ = 0;
  // Effects already counted in this run.
  std::vector<uint64_t> powerupsSeen_;
  std::vector<sky::Collider*> overlaps_;
  float lastZ_ = 0.0f;
  float lastHealth_ = 0.0f;
  bool offeredRead_ = false;
  int64_t lastSearchFrame_ = -1000;
};

}  // namespace skyvane::bot
