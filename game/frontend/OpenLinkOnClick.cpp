/*
 * Resolves a link and hands it to the system browser. An empty link falls back to the address in
 * the GamingAPIConfig resource, and when that is missing or empty too, nothing is opened.
 */
#include "game/frontend/OpenLinkOnClick.h"

#include <fmt/format.h>

#include "game/backend/GamingAPIConfig.h"
#include "platform/app/AppServices.h"

namespace skyvane {

void OpenInBrowser(const std::string& url) {
  // At most the first 200 bytes of the link reach the log, so an overlong one cannot flood it.
  if (!sky::AppServices::Current().OpenURL(url))
    sky::Log::Warning(fmt::format("The link '{}' was not opened", url.substr(0, 200)));
}

std::string PrivacyPolicyUrl() {
  auto config = sky::Resources::Load<GamingAPIConfig>(GamingAPIConfig::kResourceName);
  if (!config || config->privacyPolicyURL.empty()) {
    sky::Log::Warning("No privacy policy address is set (GamingAPIConfig privacyPolicyURL)");
    return {};
  }
  return config->privacyPolicyURL;
}

std::string LinkOrPrivacyPolicy(const std::string& link) { return link.empty() ? PrivacyPolicyUrl() : link; }

void OpenLinkOnClick::OpenUrl() {
  const std::string link = LinkOrPrivacyPolicy(URl);
  if (!link.empty()) OpenInBrowser(link);
}

void OpenLinkOnClick::OpenUrl(const std::string&) {}

}  // namespace skyvane
