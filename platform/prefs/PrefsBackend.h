// The contract every preferences store fulfils: typed values under text keys that outlive the process.
// A key holds one kind of value at a time; reading it as another kind gives the caller's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sky {

class IPrefsBackend {
 public:
  virtual ~IPrefsBackend() = default;

  virtual int32_t GetInt(std::string_view key, int32_t defaultValue) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  // Forces everything written so far onto stable storage. Returns false when that could not be done.
  virtual bool Save() = 0;
  // Asks for everything written so far to reach stable storage without waiting for it: the caller's frame never
  // waits for the disk. Stores with nothing slow to do simply save.
  virtual void SaveInBackground() { Save(); }
  // False while what is set will not outlive this run: the store could not be written when it opened (it plays
  // on from memory) or its writes are failing now. The player is told; nothing else changes.
  virtual bool KeepsValues() { return true; }
};

}  // namespace sky
