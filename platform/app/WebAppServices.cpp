/*
 * Answers the game's device questions by calling small JavaScript functions built into the page
 * and turning their results into C++ values. The device identifier is looked for in the object
 * first, then in the page's storage, and is made from random numbers when neither has a usable
 * one.
 */
#include "platform/app/WebAppServices.h"

#include <emscripten.h>

#include <cctype>
#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

namespace {

constexpr const char* kDeviceIdKey = "skyvane.device_id";

EM_JS(int, sky_web_open_url, (const char* url), {
  // noopener: the opened page gets no handle on the game's page (and window.open then answers null, so a
  // blocked pop-up cannot be told apart).
  window.open(UTF8ToString(url), "_blank", "noopener");
  return 1;
});

// Returns a copy made with _malloc, which the caller must free; null when the key is missing or
// the browser refuses access to storage.
EM_JS(char*, sky_web_local_get, (const char* key), {
  let value = null;
  try { value = window.localStorage.getItem(UTF8ToString(key)); } catch (e) {}
  if (value === null) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const out = _malloc(size);
  stringToUTF8(value, out, size);
  return out;
});

EM_JS(int, sky_web_local_set, (const char* key, const char* value), {
  try { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});

EM_JS(int, sky_web_online, (), { return navigator.onLine ? 1 : 0; });

}  // namespace

bool WebAppServices::OpenURL(const std::string& url) {
  if (!CheckOpenableUrl(url)) return false;
  return sky_web_open_url(url.c_str()) != 0;
}

std::string WebAppServices::deviceUniqueIdentifier() {
  if (!deviceId_.empty()) return deviceId_;
  if (char* stored = sky_web_local_get(kDeviceIdKey)) {
    std::string value = stored;
    std::free(stored);
    // A stored value that fails the check is passed over, and the new identifier made below
    // overwrites it.
    if (IsDeviceId(value)) return deviceId_ = value;
  }
  std::random_device rd;
  std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
  // Each 64-bit number is padded to 16 hex digits, so the identifier has 32 characters even when a
  // number starts with zeros.
  deviceId_ = fmt::format("{:016x}{:016x}", gen(), gen());
  if (!sky_web_local_set(kDeviceIdKey, deviceId_.c_str()))
    Log::Warning("The page's local storage is not available: the device identifier lasts for this visit only");
  return deviceId_;
}

std::string WebAppServices::version() { return SKY_APP_VERSION; }

NetworkReachability WebAppServices::internetReachability() {
  // The browser's flag does not tell the kind of connection, so being online is reported as a
  // local area network.
  return sky_web_online() ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

IAppServices& DefaultAppServices() {
  static WebAppServices services;
  return services;
}

}  // namespace sky
