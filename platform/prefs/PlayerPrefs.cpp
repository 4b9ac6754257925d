/*
 * Forwards each static call to one process-wide store, which the first call opens if none was set.
 * g_mutex guards only the pointer to the store; guarding the values is left to the store itself.
 */
#include "platform/prefs/PlayerPrefs.h"

#include <mutex>

#include "platform/prefs/DefaultPrefsBackend.h"

namespace sky {

namespace {
std::mutex g_mutex;
std::unique_ptr<IPrefsBackend> g_backend;
}  // namespace

// Opening happens under the lock, so two first callers cannot open the store twice. The reference
// must not be kept across SetBackend, which destroys the old store.
IPrefsBackend& PlayerPrefs::Backend() {
  std::lock_guard lock(g_mutex);
  if (!g_backend) g_backend = OpenDefaultPrefsBackend();
  return *g_backend;
}

void PlayerPrefs::SetBackend(std::unique_ptr<IPrefsBackend> backend) {
  std::unique_ptr<IPrefsBackend> old;
  {
    std::lock_guard lock(g_mutex);
    old = std::move(g_backend);
    g_backend = std::move(backend);
  }
  // Saved outside the lock, so a slow disk does not hold up g_mutex. The old store is destroyed on
  // return.
  if (old) old->Save();
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) { return Backend().GetInt(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Backend().GetFloat(key, defaultValue); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Backend().GetString(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, int32_t value) { Backend().SetInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Backend().SetFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Backend().SetString(key, value); }
bool PlayerPrefs::HasKey(std::string_view key) { return Backend().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Backend().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Backend().DeleteAll(); }
bool PlayerPrefs::Save() { return Backend().Save(); }
void PlayerPrefs::SaveInBackground() { Backend().SaveInBackground(); }
bool PlayerPrefs::KeepsValues() { return Backend().KeepsValues(); }

}  // namespace sky
