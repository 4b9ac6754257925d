// The browser's preferences store: IndexedDB (database "skyvane", object store "prefs"), with every value also
// held in memory for reads. The page opens the database and reads it whole before the game starts
// (IndexedDbPrefs.pre.js), since IndexedDB only answers asynchronously.
//
// Durability: each change is queued to the page at once and written in one transaction at the end of the
// current script turn, so the game's next frame has it on its way; Save() starts that transaction straight away,
// and the page writes what is queued when it is hidden or closed. The page also asks the browser to keep the
// store persistent (not evicted under storage pressure). Without IndexedDB (some private windows) the store
// says so once and plays on from memory for this visit.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/prefs/PrefsBackend.h"

namespace sky {

class IndexedDbPrefsBackend final : public IPrefsBackend {
 public:
  // Reads the page's snapshot; never null.
  static std::unique_ptr<IndexedDbPrefsBackend> Open();

  int32_t GetInt(std::string_view key, int32_t defaultValue) override;
  float GetFloat(std::string_view key, float defaultValue) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Save() override;

  // False when the page has no IndexedDB and nothing will outlive this visit.
  bool persistent() const { return persistent_; }
  // Reads a snapshot in the page's form ({"key": ["i"|"f"|"s", value], ...}); what does not fit is skipped with
  // one line. Public for the tests, which check it without a browser.
  size_t LoadSnapshot(const std::string& json);

 private:
  using Value = std::variant<int32_t, float, std::string>;
  IndexedDbPrefsBackend() = default;
  void Store(std::string_view key, Value value);
  template <typename T>
  T GetTyped(std::string_view key, T defaultValue, const char* kindName);

  std::map<std::string, Value, std::less<>> values_;
  bool persistent_ = false;
};

}  // namespace sky
