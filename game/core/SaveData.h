// Keeps the save record (coins, gems, best score) in the preferences store as JSON text under a key set on
// the object. A long-lived service: the first one registers in the game controller and stays across scene
// loads. It reads the record once, on its first frame, and writes it on every save.
#pragma once

#include <optional>
#include <string>

#include "game/core/SaveModel.h"
#include "platform/core/Core.h"

namespace skyvane {

class SaveData : public sky::Behaviour {
 public:
  static inline sky::EngineLocal<bool> isCreated;
  // Used when the object sets no key, or one the game keeps something else under.
  static constexpr const char* kDefaultKey = "SaveData";
  // An unreadable record is moved to "<key>.unreadable" (then ".unreadable.1", ...) before a new one starts.
  static constexpr const char* kUnreadableSuffix = ".unreadable";

  std::string savedDataString = kDefaultKey;
  std::optional<SaveModel> savedState;

  // Adds the run's coins and gems to the record, keeps the better score, and stores the record. With no
  // record in memory yet it starts an all-zero one instead, and the passed record is not added.
  void SaveGameData(const std::optional<SaveModel>& _savedData);
  // Reads the stored record into memory, when there is one.
  void LoadGameData();

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // The first-frame load; also run by a save that comes before the first frame, so such a save adds to the
  // stored record instead of replacing it with zeros.
  void EnsureLoaded();
  const std::string& Key();
  void Write();

  bool loaded_ = false;
};

}  // namespace skyvane
