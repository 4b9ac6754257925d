// The app services in use, whichever platform supplies them, and the link check every platform applies.
#include "platform/app/AppServices.h"

#include <cctype>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

namespace {
// Null selects the default services. The pointer is not owned, so whoever installs an object must
// withdraw it before destroying it, as App::Shutdown does.
IAppServices* g_current = nullptr;
}  // namespace

bool IsOpenableUrl(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (!(starts("http://") || starts("https://") || starts("mailto:"))) return false;
  // Read as unsigned so that UTF-8 bytes above 0x7F do not turn negative and count as control
  // characters.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool CheckOpenableUrl(const std::string& url) {
  if (IsOpenableUrl(url)) return true;
  Log::Warning(fmt::format("OpenURL refused a link that is not http(s) or mailto: {}", url));
  return false;
}

bool IsDeviceId(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

namespace AppServices {
IAppServices& Current() { return g_current ? *g_current : DefaultAppServices(); }
void SetCurrent(IAppServices* services) { g_current = services; }
}  // namespace AppServices

}  // namespace sky
