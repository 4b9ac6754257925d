/*
 * Gathers what happened in single-player runs by watching the avatar at the end of each frame.
 * While no avatar is held it searches for one, and each avatar found opens a new run at the back
 * of the list. Each frame then updates that run and looks through the stretch flown since the last
 * frame for obstacles and environments. Totals of obstacles, hits and powerups add up over the
 * whole session, while the lists that prevent double counting start fresh with each run. The
 * summary combines both.
 */
#include "game/bot/RunRecorder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/core/GameController.h"
#include "game/obstacles/BaseObstacle.h"
#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/powerups/BasePowerup.h"
#include "game/powerups/PowerupPickup.h"
#include "game/run/GameplayController.h"
#include "game/run/ScoreManager.h"
#include "game/track/ObjectsSpawner.h"
#include "platform/physics/Collider.h"

namespace skyvane::bot {

namespace {
constexpr int64_t kSearchEveryFrames = 15;
// The stretch just flown is looked at across the whole corridor and a little before and after.
constexpr float kLookHalfWidth = 4.0f;
constexpr float kLookHalfHeight = 4.0f;
constexpr float kLookSlack = 0.5f;
// A pooled obstacle met again this far from where it was last met is a new meeting.
constexpr float kSameMeetingMetres = 2.0f;
// What touches the avatar when it loses health is looked for this far around its centre.
constexpr float kHitReach = 0.8f;
constexpr const char* kUnknownHit = "unknown";
// A jump along z larger than this in one frame is a scripted move (the tutorial's slide back), not flight.
constexpr float kMaxFrameTravel = 20.0f;
}  // namespace

// The buffers are reserved ahead because they are reused frame after frame.
RunRecorder::RunRecorder() {
  overlaps_.reserve(256);
  powerupsSeen_.reserve(256);
}

RunRecorder::~RunRecorder() = default;

int RunRecorder::deaths() const {
  return static_cast<int>(std::count_if(runs_.begin(), runs_.end(), [](const RunRecord& r) { return r.died; }));
}

// Requires a movement component that exists; the other components may be missing, and their part
// of the record then stays at its defaults.
void RunRecorder::StartRecord(PlayerMovement* movement) {
  player_ = movement;
  score_ = movement->GetComponent<ScoreManager>();
  health_ = movement->GetComponent<HealthScript>();
  interactions_ = movement->GetComponent<PlayerInteractions>();
  controller_ = sky::FindObjectOfType<GameplayController>();
  runs_.emplace_back();
  met_.fill({});
  powerupsSeen_.clear();
  // Clearing the name makes each run note its first environment, even if the last run ended in the
  // same one.
  environment_.clear();
  // Starting from the current health keeps the first observed frame from counting as a loss.
  lastHealth_ = health_ ? health_->currentHealth : 0.0f;
  // Read once per session; if no spawner was there, the next run tries again.
  if (!offeredRead_) ReadOffered();
}

void RunRecorder::ReadOffered() {
  ObjectsSpawner* spawner = sky::FindObjectOfType<ObjectsSpawner>(true);
  if (!spawner) return;
  offeredRead_ = true;
  std::vector<BaseObstacle*> obstacles;
  for (const auto& t : spawner->totalObstacles) {
    sky::GameObject* go = t.Get();
    if (!go) continue;
    obstacles.clear();
    go->GetComponentsInChildren(obstacles, true);
    // The set makes a template count once per kind: one holding three obstacles of one type adds 1
    // to it, so the numbers are templates offering a kind, not obstacles.
    std::set<std::string> kinds;
    for (BaseObstacle* o : obstacles) kinds.insert(o->TypeName());
    for (const std::string& k : kinds) ++obstaclesOffered_[k];
  }
  for (const auto& t : spawner->totalPowerups) {
    sky::GameObject* go = t.Get();
    PowerupPickup* pickup = go ? go->GetComponentInChildren<PowerupPickup>(true) : nullptr;
    if (pickup && pickup->powerup) ++powerupsOffered_[std::string(PowerupTypeName(pickup->powerup->powerupType))];
  }
}

void RunRecorder::CountNewPowerups(PlayerInteractions& interactions) {
  for (const sky::Ref<IPlayerEffect>& entry : interactions.currentPowerupList) {
    auto* effect = dynamic_cast<BasePowerup*>(entry.Get());
    if (!effect || !effect->powerup) continue;
    const uint64_t id = effect->GetInstanceID();
    // An effect stays in the player's list for many frames, so its instance ID decides whether it
    // was already counted in this run.
    if (std::find(powerupsSeen_.begin(), powerupsSeen_.end(), id) != powerupsSeen_.end()) continue;
    powerupsSeen_.push_back(id);
    ++powerups_[std::string(PowerupTypeName(effect->powerup->powerupType))];
  }
}

// Looks at the whole stretch between two frames, not just the present place, so a thin obstacle is
// not skipped at high speed. Flying from 10 to 12 gives a box from 9.5 to 12.5, centred on 11 with
// a half depth of 1.5. Across, the box is centred on x = 0 and not on the avatar, so it covers the
// same lanes wherever the avatar flies.
void RunRecorder::LookAlong(sky::GameObject* avatar, float fromZ, float toZ, RunRecord& run) {
  const sky::Vector3 p = avatar->transform()->position();
  const float lo = std::min(fromZ, toZ) - kLookSlack;
  const float hi = std::max(fromZ, toZ) + kLookSlack;
  sky::Physics::OverlapBox({0.0f, p.y, 0.5f * (lo + hi)}, {kLookHalfWidth, kLookHalfHeight, 0.5f * (hi - lo)},
                           overlaps_, sky::Quaternion::identity(), sky::Physics::AllLayers,
                           sky::QueryTriggerInteraction::Collide);
  const sky::SceneData* home = avatar->sceneData();
  const sky::Collider* spanning = nullptr;
  float shortest = 1e30f;
  for (sky::Collider* c : overlaps_) {
    sky::GameObject* go = c->gameObject();
    bool own = false;
    // Walks up the parents to leave out the avatar's own colliders, however deep they sit below
    // it.
    for (const sky::Transform* t = go->transform(); t; t = t->parent()) {
      if (t->gameObject() == avatar) {
        own = true;
        break;
      }
    }
    if (own) continue;
    if (BaseObstacle* obstacle = go->GetComponentInParent<BaseObstacle>()) {
      const uint64_t id = obstacle->GetInstanceID();
      const float z = obstacle->transform()->position().z;
      bool known = false;
      for (Meeting& m : met_) {
        // The ID alone is not enough since pooled obstacles come back. One met at 40 and seen
        // again at 41 is the same meeting; the same ID at 90 is a new one.
        if (m.id == id && std::fabs(m.z - z) <= kSameMeetingMetres) {
          known = true;
          break;
        }
      }
      if (!known) {
        // A ring of fixed size: once it is full, the oldest meeting is overwritten.
        met_[metNext_] = {id, z};
        metNext_ = (metNext_ + 1) % kMeetingsKept;
        ++obstacles_[obstacle->TypeName()];
      }
      // Obstacle colliders never help to decide the environment, whether or not they were known.
      continue;
    }
    // The solid parts of the track that are not the gameplay scene's (floors, walls, ceilings) tell which
    // environment the avatar is flying through: the shortest one along z that spans where the avatar is, so
    // the floor of the patch it is over wins over a longer hall around it. Volumes are left out: a door's
    // opening volume reaches back into the environment before its own.
    if (c->isTrigger()) continue;
    const sky::SceneData* scene = go->sceneData();
    // Leaves out the avatar's own scene, objects kept across loads and template stores, so the
    // scene name left over can stand for an environment.
    if (!scene || scene == home || scene->isKeptAcrossLoads || scene->isTemplateStore) continue;
    const sky::Bounds b = c->bounds();
    if (toZ < b.min().z || toZ > b.max().z) continue;
    if (b.size().z < shortest) {
      shortest = b.size().z;
      spanning = c;
    }
  }
  // When nothing spans the avatar the last environment stays in force, so a gap in the floor does
  // not produce a second visit.
  if (spanning) {
    const std::string& name = spanning->gameObject()->sceneData()->name;
    // Only a change is recorded: A, A, B, A gives three visits.
    if (name != environment_) {
      environment_ = name;
      environments_.push_back({name, static_cast<int>(runs_.size()) - 1, run.seconds});
    }
  }
}

// Charges one hit to the first obstacle found around the avatar, or to the unknown entry if there
// is none, so each drop in health adds exactly one. It refills the same overlap buffer that the
// look along the track uses, so neither may rely on results from the other.
void RunRecorder::BlameHit(sky::GameObject* avatar) {
  const sky::Vector3 p = avatar->transform()->position();
  sky::Physics::OverlapBox(p, {kHitReach, kHitReach, kHitReach}, overlaps_, sky::Quaternion::identity(),
                           sky::Physics::AllLayers, sky::QueryTriggerInteraction::Collide);
  for (sky::Collider* c : overlaps_) {
    if (BaseObstacle* obstacle = c->gameObject()->GetComponentInParent<BaseObstacle>()) {
      ++hits_[obstacle->TypeName()];
      return;
    }
  }
  ++hits_[kUnknownHit];
}

// Every stored z must move with the world or differences would jump. With a start at 0 and the
// avatar at 1000, a shift of -1000 moves the start to -1000 and the avatar to 0, and the distance
// is still 1000.
void RunRecorder::OnWorldShift(sky::Vector3 delta) {
  for (RunRecord& run : runs_) run.startZ += delta.z;
  lastZ_ += delta.z;
  for (Meeting& m : met_) m.z += delta.z;
}

void RunRecorder::Observe(PlayerMovement& movement) {
  RunRecord& run = runs_.back();
  sky::GameObject* avatar = movement.gameObject();
  const float z = avatar->transform()->position().z;
  const double now = sky::Time::timeAsDouble();
  GameController* hub = GameController::Current();

  if (!run.started) {
    // Time and distance begin with the first movement, so waiting at the start is not counted.
    if (!movement.HasPlayerStartedMoving()) return;
    run.started = true;
    run.startTime = now;
    run.startZ = z;
    lastZ_ = z;
  }
  // A finished run stays as it was at death until a new avatar opens the next one.
  if (run.died) return;

  run.seconds = now - run.startTime;
  // Keeps the furthest point reached; being moved back does not shorten the run.
  run.distance = std::max(run.distance, z - run.startZ);
  if (ScoreManager* score = score_.Get()) {
    run.score = score->Score;
    run.coins = score->coinScore;
  }
  if (HealthScript* health = health_.Get()) {
    // Each drop is added and healing only raises the level compared with: 100, 70, 90, 80 makes 40
    // lost.
    if (health->currentHealth < lastHealth_) {
      run.healthLost += lastHealth_ - health->currentHealth;
      BlameHit(avatar);
    }
    lastHealth_ = health->currentHealth;
  }
  if (PlayerInteractions* interactions = interactions_.Get()) CountNewPowerups(*interactions);
  // A scripted jump is not searched, as it would count obstacles never flown past. The last
  // position is still updated below, so the next frame is normal again.
  if (avatar->activeInHierarchy() && std::fabs(z - lastZ_) < kMaxFrameTravel) LookAlong(avatar, lastZ_, z, run);
  lastZ_ = z;

  // Checked last so that the frame of the death still adds its distance, score and fatal hit.
  if (hub && hub->isGameOver) {
    run.died = true;
    if (GameplayController* controller = controller_.Get()) run.finalScore = controller->totalScore;
  }
}

void RunRecorder::OnEndOfFrame() {
  PlayerMovement* movement = player_.Get();
  if (!movement) {
    const int64_t frame = sky::Time::frameCount();
    if (frame - lastSearchFrame_ < kSearchEveryFrames) return;
    lastSearchFrame_ = frame;
    for (PlayerMovement* m : sky::FindObjectsOfType<PlayerMovement>()) {
      // Multiplayer avatars are passed over, so such races open no run here.
      if (m->isMultiplayer) continue;
      StartRecord(m);
      movement = m;
      break;
    }
    if (!movement) return;
  }
  Observe(*movement);
}

// Gives the highest number of different environments that one run entered in its first seconds.
// Runs are taken in order up to the first that lasted the whole time: for 60 seconds and runs of
// 20, 75 and 90, the third is not looked at.
int RunRecorder::EnvironmentsWithin(double seconds) const {
  int best = 0;
  for (size_t r = 0; r < runs_.size(); ++r) {
    std::set<std::string> names;
    for (const EnvironmentVisit& v : environments_) {
      if (v.run == static_cast<int>(r) && v.atSeconds <= seconds) names.insert(v.name);
    }
    best = std::max(best, static_cast<int>(names.size()));
    if (runs_[r].seconds >= seconds) break;
  }
  return best;
}

sky::Json RunRecorder::Summary() const {
  sky::Json s = sky::Json::object();
  double distance = 0.0, score = 0.0, coins = 0.0, finalScore = 0.0;
  sky::Json runs = sky::Json::array();
  for (const RunRecord& r : runs_) {
    distance += r.distance;
    score += r.score;
    coins += r.coins;
    finalScore += r.finalScore;
    runs.push_back({{"started", r.started},
                    {"died", r.died},
                    {"seconds", r.seconds},
                    {"distance", r.distance},
                    {"score", r.score},
                    {"coins", r.coins},
                    {"finalScore", r.finalScore},
                    {"healthLost", r.healthLost}});
  }
  s["distance"] = distance;
  s["score"] = score;
  s["finalScore"] = finalScore;
  s["coins"] = coins;
  s["deaths"] = deaths();
  s["powerups"] = powerups_;
  s["obstacles"] = obstacles_;
  s["hits"] = hits_;
  s["obstacleKindsOffered"] = obstaclesOffered_;
  s["powerupKindsOffered"] = powerupsOffered_;
  sky::Json envs = sky::Json::array();
  std::set<std::string> distinct;
  // The run number is an index from 0 into the array of runs, and the time counts from that run's
  // start.
  for (const EnvironmentVisit& v : environments_) {
    envs.push_back({{"name", v.name}, {"run", v.run}, {"at", v.atSeconds}});
    distinct.insert(v.name);
  }
  s["environments"] = envs;
  // Visits and names differ when an environment comes back: A, B, A is three entered and two
  // distinct.
  s["environmentsEntered"] = environments_.size();
  s["distinctEnvironments"] = distinct.size();
  s["environmentsInFirstMinute"] = EnvironmentsWithin(60.0);
  s["runs"] = runs;
  return s;
}

}  // namespace skyvane::bot
