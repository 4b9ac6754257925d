// The request layer every gaming-platform call goes through (also the login bridges' start-up calls and the
// avatar get and set): requests built with "Content-Type: application/json" first and the caller's headers
// after it in their order (a caller's own "Content-Type" takes the first place), bodies written by the JSON
// object mapper, and two ways to wait for the answer:
// - timed routines, started on the calling component, whose callback gets the finished request once,
//   whatever the outcome (stopping the component abandons the request);
// - awaitable calls (Get, Post, Put) that read the answer into a record.
// Neither checks the outcome nor retries: callers do. A request that takes longer than the time-out fails
// as a connection error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Core.h"
#include "platform/http/HttpRequest.h"
#include "platform/json/JsonMapper.h"

namespace sky {
class Texture2D;
}

namespace skyvane {

namespace _CustomScripts {
class HttpClient;
}

// One awaitable request whose answer is read into T: start it, then inside a routine
//   co_await call.Wait();
// and read result() or error().
template <class T>
class HttpCall {
 public:
  // Reads the answer's text into the record; false with the reason.
  using Converter = bool (*)(std::string_view text, T& out, std::string& error);

  struct State {
    std::shared_ptr<sky::HttpRequest> request;
    float pollSeconds = 0.005f;
    Converter convert = &sky::JsonMapper::Deserialize<T>;
    bool done = false;
    std::optional<T> result;
    std::string error;

    // A member, not a static function: clang 14 cannot compile a non-member coroutine with the fuzzing
    // sanitizer build's coverage counters. `self` keeps the state alive while the routine waits.
    sky::Routine WaitFor(std::shared_ptr<State> self);
  };

  explicit HttpCall(std::shared_ptr<State> state) : state_(std::move(state)) {}

  sky::Routine Wait() { return state_->WaitFor(state_); }
  bool done() const { return state_->done; }
  bool failed() const { return state_->done && !state_->result; }
  // Why the call failed: the transfer's error, or the converter's when the answer was not the record.
  const std::string& error() const { return state_->error; }
  T& result() { return *state_->result; }
  sky::HttpRequest& request() { return *state_->request; }

 private:
  std::shared_ptr<State> state_;
};

class HttpClientUtility {
 public:
  enum class RequestType : int32_t { GET = 0, POST = 1, PUT = 2 };
  // Name and value pairs in the order they are set.
  using Headers = std::vector<std::pair<std::string, std::string>>;
  using Callback = std::function<void(sky::HttpRequest& request)>;
  // The texture is null when the download or the decoding failed.
  using TextureCallback = std::function<void(sky::HttpRequest& request, std::shared_ptr<sky::Texture2D> texture)>;

  // The request time-out of every call (seconds); a setting, not a part of any call.
  static inline double timeoutSeconds = 20.0;
  static constexpr uint64_t kMaxAnswerBytes = 4 * 1024 * 1024;
  static constexpr uint64_t kMaxPictureBytes = 16 * 1024 * 1024;
  static constexpr int kMaxPictureSide = 4096;

  static const char* MethodText(RequestType type);

  // A request for `path` with the method of `type` and "Content-Type: application/json"; with `jsonBody`,
  // that text is the raw body. The answer is kept in memory.
  static std::shared_ptr<sky::HttpRequest> CreateRequest(const std::string& path, RequestType type,
                                                         const std::optional<std::string>& jsonBody = std::nullopt);
  template <class T>
  static std::shared_ptr<sky::HttpRequest> CreateRequestWith(const std::string& path, RequestType type, const T& data) {
    return CreateRequest(path, type, sky::JsonMapper::Serialize(data));
  }
  static void AttachHeader(sky::HttpRequest& request, const std::string& key, const std::string& value);

  // Awaitable calls: the answer converted by the object mapper into T (the HTTP status is not looked at).
  template <class T>
  static HttpCall<T> Get(const std::string& endpoint) {
    return Start<T>(CreateRequest(endpoint, RequestType::GET), 0.005f);
  }
  template <class T, class D>
  static HttpCall<T> Post(const std::string& endpoint, const D& data) {
    return Start<T>(CreateRequestWith(endpoint, RequestType::POST, data), 0.010f);
  }
  template <class T, class D>
  static HttpCall<T> Put(const std::string& endpoint, const D& data) {
    return Start<T>(CreateRequestWith(endpoint, RequestType::PUT, data), 0.005f);
  }

  // Timed routines: start them on the calling component.
  static sky::Routine GetRequest(std::string path, Callback callback);
  static sky::Routine GetCallbackWithHeaders(std::string endpoint, Headers headers, Callback callback);
  template <class T>
  static sky::Routine PostWithCallback(std::string endpoint, const T& data, Callback callback) {
    return Send(CreateRequestWith(endpoint, RequestType::POST, data), std::move(callback));
  }
  // With no body (`data` absent) an empty POST carries the headers alone.
  static sky::Routine PostCallbackWithHeaders(std::string endpoint, Headers headers, Callback callback,
                                              std::optional<std::string> jsonBody = std::nullopt);
  template <class T>
  static sky::Routine PostCallbackWithHeaders(std::string endpoint, Headers headers, Callback callback, const T& data) {
    return PostCallbackWithHeaders(std::move(endpoint), std::move(headers), std::move(callback),
                                   std::optional<std::string>(sky::JsonMapper::Serialize(data)));
  }
  // An HTML form whose fields are the pairs (despite the name they are not headers).
  static sky::Routine PostCallbackWithForm(std::string endpoint, Headers fields, Callback callback);
  static sky::Routine DownloadTextureRoutine(std::string url, TextureCallback callback);

  // Sends a built request and calls back once with it when it is done.
  static sky::Routine Send(std::shared_ptr<sky::HttpRequest> request, Callback callback);

 private:
  friend class _CustomScripts::HttpClient;
  template <class T>
  static HttpCall<T> Start(std::shared_ptr<sky::HttpRequest> request, float pollSeconds,
                           typename HttpCall<T>::Converter convert = &sky::JsonMapper::Deserialize<T>) {
    auto state = std::make_shared<typename HttpCall<T>::State>();
    state->request = std::move(request);
    state->pollSeconds = pollSeconds;
    state->convert = convert;
    SendDetached(state->request);
    return HttpCall<T>(std::move(state));
  }
  static void SendDetached(const std::shared_ptr<sky::HttpRequest>& request);
};

template <class T>
sky::Routine HttpCall<T>::State::WaitFor(std::shared_ptr<State> self) {
  while (!request->isDone()) co_await sky::WaitForSecondsRealtime(pollSeconds);
  T value{};
  std::string why;
  if (convert(request->text(), value, why)) {
    result = std::move(value);
  } else {
    error = request->result() == sky::HttpResult::Success ? why : request->error();
  }
  done = true;
}

}  // namespace skyvane
