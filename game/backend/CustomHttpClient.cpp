/*
 * Passes both calls straight to HttpClientUtility, which builds the request and sets the header.
 */
#include "game/backend/CustomHttpClient.h"

namespace skyvane::_CustomScripts {

std::shared_ptr<sky::HttpRequest> HttpClient::CreateRequest(const std::string& path, RequestType type,
                                                            const std::optional<std::string>& jsonBody) {
  // The cast carries only the number over, so both enums must give each method the same value.
  return HttpClientUtility::CreateRequest(path, static_cast<HttpClientUtility::RequestType>(type), jsonBody);
}

void HttpClient::AttachHeader(sky::HttpRequest& request, const std::string& key, const std::string& value) {
  HttpClientUtility::AttachHeader(request, key, value);
}

}  // namespace skyvane::_CustomScripts
