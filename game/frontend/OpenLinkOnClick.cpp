#include "game/frontend/OpenLinkOnClick.h"

#include <fmt/format.h>

#include "platform/app/AppServices.h"

namespace skyvane {

void OpenInBrowser(const std::string& url) {
  if (!sky::AppServices::Current().OpenURL(url))
    sky::Log::Warning(fmt::format("The link '{}' was not opened", url.substr(0, 200)));
}

void OpenLinkOnClick::OpenUrl() { OpenInBrowser(URl); }

void OpenLinkOnClick::OpenUrl(const std::string&) {}

}  // namespace skyvane
