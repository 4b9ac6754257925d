/*
 * Serves preferences from a map in memory and passes each change to the page's script, which does
 * the storing. Open fills the map once from the page's JSON snapshot; after that the getters read
 * only the map, while Store, DeleteKey and DeleteAll change it and queue the same change on the
 * page. The EM_JS functions are the bridge to that script; in other builds do-nothing versions
 * replace them, so the same class runs from memory.
 */
#include "platform/prefs/IndexedDbPrefsBackend.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/prefs/DefaultPrefsBackend.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page side lives in IndexedDbPrefs.pre.js (Module.skyvanePrefs).
EM_JS(char*, sky_prefs_snapshot, (), {
  const prefs = Module["skyvanePrefs"];
  if (!prefs || !prefs.available) return 0;
  const text = JSON.stringify(prefs.snapshot || {});
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// Values cross as text so that one signature serves all three types. Number turns "i" and "f" back
// into numbers, giving pairs in the form LoadSnapshot reads.
EM_JS(void, sky_prefs_put, (const char* key, const char* type, const char* value), {
  const prefs = Module["skyvanePrefs"];
  if (!prefs) return;
  const t = UTF8ToString(type);
  const text = UTF8ToString(value);
  prefs.queue(UTF8ToString(key), t === "s" ? [t, text] : [t, Number(text)]);
});
EM_JS(void, sky_prefs_delete, (const char* key), {
  const prefs = Module["skyvanePrefs"];
  if (prefs) prefs.queue(UTF8ToString(key), null);
});
EM_JS(void, sky_prefs_clear, (), {
  const prefs = Module["skyvanePrefs"];
  if (prefs) prefs.clearAll();
});
// Gives 0 without a page store or when its flush reports failure, and Save passes that on as
// false.
EM_JS(int, sky_prefs_flush, (), {
  const prefs = Module["skyvanePrefs"];
  return prefs && prefs.flush() ? 1 : 0;
});
#endif

namespace sky {

namespace {

std::string Printable(std::string_view key) {
  std::string out;
  // The byte is unsigned, so values from 0x80 up are kept rather than taken for negative control
  // codes. A line break becomes ?, so a key cannot split a log line.
  for (unsigned char c : key.substr(0, 64)) out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
  return key.size() > 64 ? out + "..." : out;
}

#ifndef __EMSCRIPTEN__
// Outside the browser there is no page: the store is memory only (the tests' case).
char* sky_prefs_snapshot() { return nullptr; }
void sky_prefs_put(const char*, const char*, const char*) {}
void sky_prefs_delete(const char*) {}
void sky_prefs_clear() {}
int sky_prefs_flush() { return 0; }
#endif

}  // namespace

std::unique_ptr<IndexedDbPrefsBackend> IndexedDbPrefsBackend::Open() {
  std::unique_ptr<IndexedDbPrefsBackend> store(new IndexedDbPrefsBackend());
  char* snapshot = sky_prefs_snapshot();
  if (snapshot == nullptr) {
    Log::Warning("IndexedDB is not available in this page: preferences last for this visit only");
    return store;
  }
  // A snapshot, even one that cannot be read, means the page has a store, so later changes are
  // still worth flushing.
  store->persistent_ = true;
  store->LoadSnapshot(snapshot);
  // The text was allocated with _malloc in the page's script and belongs to this side.
  // LoadSnapshot works on a std::string copy, so it can be freed right after.
  std::free(snapshot);
  return store;
}

size_t IndexedDbPrefsBackend::LoadSnapshot(const std::string& json) {
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an object
  // and so ends here too.
  if (!j.is_object()) {
    Log::Warning("The stored preferences could not be read; starting from the defaults");
    return 0;
  }
  size_t skipped = 0;
  for (const auto& [key, entry] : j.items()) {
    const bool pair = entry.is_array() && entry.size() == 2 && entry[0].is_string();
    const std::string type = pair ? entry[0].get<std::string>() : std::string();
    const nlohmann::json& v = pair ? entry[1] : entry;
    if (type == "s" && v.is_string()) {
      values_[key] = v.get<std::string>();
    } else if (type == "i" && v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX) {
      values_[key] = static_cast<int32_t>(v.get<int64_t>());
    } else if (type == "f" && v.is_number() && std::isfinite(v.get<double>())) {
      // JavaScript writes the float 2.0 as 2, so the "f" case has to take whole numbers as well;
      // the "i" case takes no fractions.
      values_[key] = static_cast<float>(v.get<double>());
    } else {
      ++skipped;
    }
  }
  // One line for the lot: a damaged store is not worth a line per key.
  if (skipped > 0) Log::Warning(fmt::format("{} stored preferences could not be read and were left out", skipped));
  return values_.size();
}

// Does not convert between kinds: an int read through GetFloat gives the default with a warning,
// and the stored value stays.
template <typename T>
T IndexedDbPrefsBackend::GetTyped(std::string_view key, T defaultValue, const char* kindName) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  Log::Warning(fmt::format("Preference \"{}\" does not hold {}; using the default", Printable(key), kindName));
  return defaultValue;
}

int32_t IndexedDbPrefsBackend::GetInt(std::string_view key, int32_t defaultValue) {
  return GetTyped<int32_t>(key, defaultValue, "a whole number");
}

float IndexedDbPrefsBackend::GetFloat(std::string_view key, float defaultValue) {
  return GetTyped<float>(key, defaultValue, "a float");
}

std::string IndexedDbPrefsBackend::GetString(std::string_view key, std::string_view defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
  Log::Warning(fmt::format("Preference \"{}\" does not hold a text; using the default", Printable(key)));
  return std::string(defaultValue);
}

void IndexedDbPrefsBackend::SetInt(std::string_view key, int32_t value) { Store(key, value); }

void IndexedDbPrefsBackend::SetFloat(std::string_view key, float value) {
  // JSON and the snapshot have no NaN or infinity: such a value would not come back.
  if (!std::isfinite(value)) {
    Log::Warning(fmt::format("Preference \"{}\": refusing to store {}; keeping the old value", Printable(key), value));
    return;
  }
  Store(key, value);
}

void IndexedDbPrefsBackend::SetString(std::string_view key, std::string_view value) { Store(key, std::string(value)); }

void IndexedDbPrefsBackend::Store(std::string_view key, Value value) {
  auto it = values_.find(key);
  // Variants compare by kind as well as value, so an equal value queues nothing, while int 1 over
  // float 1.0 is still sent.
  if (it != values_.end() && it->second == value) return;
  // A string_view need not end in a zero byte, and the page reads up to one.
  const std::string k(key);
  if (const auto* i = std::get_if<int32_t>(&value)) {
    sky_prefs_put(k.c_str(), "i", std::to_string(*i).c_str());
  } else if (const auto* f = std::get_if<float>(&value)) {
    // Shortest text that reads back as the same float.
    sky_prefs_put(k.c_str(), "f", fmt::format("{}", *f).c_str());
  } else {
    sky_prefs_put(k.c_str(), "s", std::get<std::string>(value).c_str());
  }
  if (it != values_.end()) {
    // Moved only now, since the page calls above still read the value.
    it->second = std::move(value);
  } else {
    values_.emplace(k, std::move(value));
  }
}

bool IndexedDbPrefsBackend::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void IndexedDbPrefsBackend::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  sky_prefs_delete(std::string(key).c_str());
}

void IndexedDbPrefsBackend::DeleteAll() {
  values_.clear();
  sky_prefs_clear();
}

// Without a page store the flush is not even asked for.
bool IndexedDbPrefsBackend::Save() { return persistent_ && sky_prefs_flush() != 0; }

#ifdef __EMSCRIPTEN__
std::unique_ptr<IPrefsBackend> OpenDefaultPrefsBackend() { return IndexedDbPrefsBackend::Open(); }
#endif

}  // namespace sky
