// Keeps achievement progress across program runs in the preferences store. On the first run the store is
// created from the authored list; afterwards every save rewrites the whole stored map. The manager reads the
// stored text itself when it starts; this component is how it writes.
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
  // Copies the achievement's progress and state into its record, when it has one, and writes the whole map to
  // disk.
  void SaveAchievement(const Achievements& achievement);

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // Adds a record for each authored definition whose key the map lacks; true when one was added.
  bool AddMissingDefinitions();
  void Write(bool toDisk);
};

}  // namespace skyvane
