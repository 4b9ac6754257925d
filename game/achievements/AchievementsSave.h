// Keeps achievement progress across program runs in the preferences store. On the first run the store is
// created from the authored list; afterwards every write rewrites the whole stored map. The manager reads the
// stored text itself when it starts; this component is how it writes.
//
// Progress reports come many times a second in play, so they only change the map in memory. The map is written
// at the moments that matter: a completion or claim (at once), the end of a run, a pause (the game holds time),
// focus loss, the app's pause and quit, and when this component leaves its scene. Each write reaches the store
// before it returns, so a kill of the game after it keeps it; making it durable against power loss is left to
// the store's background save, so the frame never waits for the disk.
#pragma once

#include <string>
#include <vector>

#include "game/achievements/Achievements.h"
#include "game/achievements/AchievementsModel.h"
#include "platform/core/Core.h"

namespace skyvane {

class AchievementsManager;

class AchievementsSave : public sky::Behaviour {
 public:
  std::string achievementsSaveKey;
  // Set in the scene: the definitions the store is created from.
  std::vector<std::shared_ptr<Achievements>> achievements;
  sky::Ref<AchievementsManager> achievementsManager;
  // The store's content in memory.
  AchievementsModelMap totalSavedAchievements;

  AchievementsSave();

  // Reads the store, or creates it when there is none, then registers with the game's achievements manager.
  void Init();
  // Records every authored definition not yet in the map (the first definition of a key wins), writes the map
  // (to the log too) without forcing it to disk, and reads it back.
  void SaveCurrentData();
  // Replaces the map with what the store holds.
  void GetAchievements();
  // Copies the achievement's progress and state into its record, when it has one. A changed state (completed,
  // claimed) writes the whole map at once; progress waits for the next moment that matters.
  void SaveAchievement(const Achievements& achievement);
  // Writes the map when something is waiting to be written.
  void Flush();
  bool HasUnsavedProgress() const { return dirty_; }

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // Adds a record for each authored definition whose key the map lacks; true when one was added.
  bool AddMissingDefinitions();
  void Write(bool toDisk);
  void OnGameOver() { Flush(); }

  bool dirty_ = false;
};

}  // namespace skyvane
