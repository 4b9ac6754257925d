/*
 * Builds HTTP requests with a time-out and an answer-size limit and sends them through the shared
 * client. The routines that take a callback all end in Send, whose coroutine sends the request,
 * waits until it is done and then runs the callback. SendDetached only sends and leaves the
 * waiting to the awaitable calls in the header. The picture download adds a decoding step between
 * the answer and the callback.
 */
#include "game/backend/HttpClientUtility.h"

#include <span>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"
#include "platform/render/Texture.h"

namespace skyvane {

namespace {

// Stopping a routine destroys its frame: a request it still waits for is abandoned with it.
struct AbandonUnlessDone {
  std::shared_ptr<sky::HttpRequest> request;
  // Runs on every way out of Wait. After a normal finish isDone() is true and nothing is aborted,
  // so only a frame destroyed during the wait reaches Abort.
  ~AbandonUnlessDone() {
    if (request && !request->isDone()) request->Abort();
  }
};

std::shared_ptr<sky::HttpRequest> WithHeaders(std::shared_ptr<sky::HttpRequest> request,
                                              const HttpClientUtility::Headers& headers) {
  for (const auto& [key, value] : headers) HttpClientUtility::AttachHeader(*request, key, value);
  return request;
}

// The waiting half of Send. It is a member of an object that lives as long as the program, not a static
// function: clang 14 cannot compile a non-member coroutine with the fuzzing sanitizer build's coverage counters.
struct RequestWaiter {
  // Both parameters are taken by value so that they live in the coroutine's frame; references
  // could dangle once the caller has returned and the routine is still waiting.
  sky::Routine Wait(std::shared_ptr<sky::HttpRequest> request, HttpClientUtility::Callback callback) const {
    AbandonUnlessDone guard{request};
    sky::HttpClient::Shared().Send(request, nullptr);
    // The frame's own `request` keeps this pointer valid for as long as the predicate can run.
    sky::HttpRequest* pending = request.get();
    co_await sky::WaitUntil([pending] { return pending->isDone(); });
    if (callback) callback(*request);
  }
};
constexpr RequestWaiter kWaiter;

}  // namespace

const char* HttpClientUtility::MethodText(RequestType type) {
  switch (type) {
    case RequestType::GET: return "GET";
    case RequestType::POST: return "POST";
    case RequestType::PUT: return "PUT";
  }
  // Reached only by a number cast to the enum from outside its values, such as 3.
  return "GET";
}

std::shared_ptr<sky::HttpRequest> HttpClientUtility::CreateRequest(const std::string& path, RequestType type,
                                                                   const std::optional<std::string>& jsonBody) {
  auto request = sky::HttpRequest::Create(path, MethodText(type));
  // A body that is present but empty is still set; only an absent one leaves the request without a
  // body.
  if (jsonBody) request->SetBody(*jsonBody);
  request->SetRequestHeader("Content-Type", "application/json");
  // The setting is read when the request is built, so changing it later affects only requests
  // built afterwards.
  request->SetTimeoutSeconds(timeoutSeconds);
  request->SetMaxResponseBytes(kMaxAnswerBytes);
  return request;
}

void HttpClientUtility::AttachHeader(sky::HttpRequest& request, const std::string& key, const std::string& value) {
  request.SetRequestHeader(key, value);
}

void HttpClientUtility::SendDetached(const std::shared_ptr<sky::HttpRequest>& request) {
  sky::HttpClient::Shared().Send(request, nullptr);
}

sky::Routine HttpClientUtility::Send(std::shared_ptr<sky::HttpRequest> request, Callback callback) {
  return kWaiter.Wait(std::move(request), std::move(callback));
}

sky::Routine HttpClientUtility::GetRequest(std::string path, Callback callback) {
  return Send(CreateRequest(path, RequestType::GET), std::move(callback));
}

sky::Routine HttpClientUtility::GetCallbackWithHeaders(std::string endpoint, Headers headers, Callback callback) {
  return Send(WithHeaders(CreateRequest(endpoint, RequestType::GET), headers), std::move(callback));
}

sky::Routine HttpClientUtility::PostCallbackWithHeaders(std::string endpoint, Headers headers, Callback callback,
                                                        std::optional<std::string> jsonBody) {
  return Send(WithHeaders(CreateRequest(endpoint, RequestType::POST, jsonBody), headers), std::move(callback));
}

sky::Routine HttpClientUtility::PostCallbackWithForm(std::string endpoint, Headers fields, Callback callback) {
  sky::HttpForm form;
  for (auto& [name, value] : fields) form.AddField(name, value);
  // Does not go through CreateRequest, which would label the form as JSON. The time-out and size
  // limit set there therefore have to be repeated here.
  auto request = sky::HttpRequest::Create(endpoint, "POST");
  request->SetForm(form);
  request->SetTimeoutSeconds(timeoutSeconds);
  request->SetMaxResponseBytes(kMaxAnswerBytes);
  return Send(std::move(request), std::move(callback));
}

sky::Routine HttpClientUtility::DownloadTextureRoutine(std::string url, TextureCallback callback) {
  auto request = sky::HttpRequest::Create(url, "GET");
  request->SetTimeoutSeconds(timeoutSeconds);
  request->SetMaxResponseBytes(kMaxPictureBytes);
  // Decoded once the bytes are in, so a picture that is not one fails the request like any bad answer.
  auto texture = std::make_shared<std::shared_ptr<sky::Texture2D>>();
  // The outer shared pointer is a slot held by both this processor and the completion callback
  // below. It is filled here, read there, and stays null until a picture has decoded.
  request->SetProcessor([texture](sky::HttpRequest& r, std::string& error) {
    auto decoded = std::make_shared<sky::Texture2D>();
    decoded->set_name(r.url());
    const std::string& bytes = r.data();
    // The byte limit covers only the compressed answer, and a small file can describe a huge
    // picture, so the decoder gets a side limit too: 4096 by 4096 at four bytes a pixel already
    // takes 64 MiB.
    if (!decoded->LoadImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                           kMaxPictureSide)) {
      error = "the answer is not a PNG or JPEG picture";
      return false;
    }
    *texture = std::move(decoded);
    return true;
  });
  return Send(std::move(request), [texture, callback = std::move(callback)](sky::HttpRequest& r) {
    if (callback) callback(r, r.result() == sky::HttpResult::Success ? *texture : nullptr);
  });
}

}  // namespace skyvane
