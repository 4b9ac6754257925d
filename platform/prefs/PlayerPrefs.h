// The game's preferences: one process-wide store reached through static calls, as game code expects.
// The store behind it is the SQLite file in the user's data folder unless a test or platform sets another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/prefs/PrefsBackend.h"

namespace sky {

class PlayerPrefs {
 public:
  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static bool Save();
  static void SaveInBackground();
  // False when this run's changes will not be kept (see IPrefsBackend::KeepsValues).
  static bool KeepsValues();

  // Replaces the store (the old one is saved and closed). With nullptr, the next call opens the default store
  // again, which is how a test that moved the data folder makes the game pick the new place up.
  static void SetBackend(std::unique_ptr<IPrefsBackend> backend);
  // Saves and closes the store; called at shutdown.
  static void Close() { SetBackend(nullptr); }
  static IPrefsBackend& Backend();
};

}  // namespace sky
