// _CustomScripts.HttpClient: the request layer's older twin, with awaitable GET and POST only. Its request
// bodies are written by the engine's field-only JSON utility, GET answers are read by the object mapper and
// POST answers by the JSON utility; both wait in 10 ms polls. Nothing in the game calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/HttpClientUtility.h"
#include "platform/core/JsonUtility.h"

namespace skyvane::_CustomScripts {

enum class RequestType : int32_t { GET = 0, POST = 1, PUT = 2 };

class HttpClient {
 public:
  static constexpr float kPollSeconds = 0.010f;

  // As the request layer's, but a body is written by the JSON utility.
  static std::shared_ptr<sky::HttpRequest> CreateRequest(const std::string& path, RequestType type,
                                                         const std::optional<std::string>& jsonBody = std::nullopt);
  template <class D>
  static std::shared_ptr<sky::HttpRequest> CreateRequestWith(const std::string& path, RequestType type, const D& data) {
    return CreateRequest(path, type, sky::JsonUtility::ToJson(data));
  }
  static void AttachHeader(sky::HttpRequest& request, const std::string& key, const std::string& value);

  template <class T>
  static HttpCall<T> Get(const std::string& endpoint) {
    return HttpClientUtility::Start<T>(CreateRequest(endpoint, RequestType::GET), kPollSeconds);
  }
  template <class T, class D>
  static HttpCall<T> Post(const std::string& endpoint, const D& data) {
    return HttpClientUtility::Start<T>(CreateRequestWith(endpoint, RequestType::POST, data), kPollSeconds,
                                       &ReadWithJsonUtility<T>);
  }

 private:
  template <class T>
  static bool ReadWithJsonUtility(std::string_view text, T& out, std::string& error) {
    if (sky::JsonUtility::FromJsonOverwrite(text, out, "answer")) return true;
    error = "the answer is not the record (see the line before)";
    return false;
  }
};

}  // namespace skyvane::_CustomScripts
