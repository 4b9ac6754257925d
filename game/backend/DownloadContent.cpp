/*
 * Builds web requests for bundles, pictures and raw bytes, and runs one download from sending to
 * callback. Each factory leaves its HttpRequest in http_, so StartDownload can send and poll every
 * kind alike; the kind matters again only when the result is picked up. Checks that refuse an
 * answer sit in the request's processor, which turns bad content into a failed request.
 * StartDownload then reports progress each frame, frees the queue's slot, fills dataToReturn and
 * calls OnSuccess or OnFail, in that order.
 */
#include "game/backend/DownloadContent.h"

#include <span>
#include <vector>

#include <fmt/format.h>

#include "game/backend/HttpClientUtility.h"
#include "game/backend/ResourceManager.h"
#include "platform/content/BundleRequest.h"
#include "platform/http/HttpClient.h"
#include "platform/render/ImageDecoder.h"
#include "platform/render/Texture.h"

namespace skyvane {

std::shared_ptr<sky::ContentBundle> BundleOf(const DownloadedObject& object) {
  // get_if gives null when the variant holds another kind, so asking for the wrong kind yields
  // null instead of throwing.
  const auto* bundle = std::get_if<std::shared_ptr<sky::ContentBundle>>(&object);
  return bundle ? *bundle : nullptr;
}

std::shared_ptr<sky::Texture2D> TextureOf(const DownloadedObject& object) {
  const auto* texture = std::get_if<std::shared_ptr<sky::Texture2D>>(&object);
  return texture ? *texture : nullptr;
}

DownloadedBytes BytesOf(const DownloadedObject& object) {
  const auto* bytes = std::get_if<DownloadedBytes>(&object);
  return bytes ? *bytes : nullptr;
}

// Tests the pointers and not the variant's index, so a variant that holds a null bundle, picture
// or byte pointer counts as empty too.
bool IsEmpty(const DownloadedObject& object) { return !BundleOf(object) && !TextureOf(object) && !BytesOf(object); }

std::shared_ptr<DownloadRequest> DownloadRequest::ForBundle(std::string url) {
  auto request = std::make_shared<DownloadRequest>();
  request->kind_ = Kind::Bundle;
  request->bundle_ = sky::BundleRequest::Create(std::move(url));
  // The bundle request's own HttpRequest is shared here, so its state is what url(), result() and
  // FailureText() read.
  request->http_ = request->bundle_->request();
  return request;
}

std::shared_ptr<DownloadRequest> DownloadRequest::ForTexture(std::string url) {
  auto request = std::make_shared<DownloadRequest>();
  request->kind_ = Kind::Texture;
  request->http_ = sky::HttpRequest::Create(std::move(url));
  request->http_->SetTimeoutSeconds(HttpClientUtility::timeoutSeconds);
  request->http_->SetMaxResponseBytes(HttpClientUtility::kMaxPictureBytes);
  // A shared slot that starts out null: the processor fills it and result() reads it. This object
  // owns the slot, and the processor below gets only a weak reference to it, so a request that
  // outlives this object does not keep the picture alive.
  request->texture_ = std::make_shared<std::shared_ptr<sky::Texture2D>>();
  // Decoded as soon as the bytes are in, so an answer that is not a picture fails like any bad answer.
  std::weak_ptr<std::shared_ptr<sky::Texture2D>> slot = request->texture_;
  request->http_->SetProcessor([slot](sky::HttpRequest& r, std::string& error) {
    auto target = slot.lock();
    // Returning true leaves the request successful; there is just no slot left to put a picture
    // in.
    if (!target) return true;  // nobody is left to show the picture
    // Decoded here rather than by the texture, so the reason goes into the one line the failure is told in.
    const std::string& bytes = r.data();
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string why;
    // An empty answer is refused before the decoder is called, which leaves `why` empty and the
    // message without its bracketed reason.
    if (bytes.empty() ||
        !sky::DecodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                          width, height, rgba, why, static_cast<uint32_t>(HttpClientUtility::kMaxPictureSide))) {
      error = "the answer is not a PNG or JPEG picture" + (why.empty() ? std::string() : " (" + why + ")");
      return false;
    }
    auto decoded = std::make_shared<sky::Texture2D>();
    decoded->set_name(r.url());
    decoded->SetPixelsTopDown(width, height, {rgba.data(), rgba.size()});
    *target = std::move(decoded);
    return true;
  });
  return request;
}

std::shared_ptr<DownloadRequest> DownloadRequest::ForBytes(std::string url) {
  auto request = std::make_shared<DownloadRequest>();
  request->kind_ = Kind::Bytes;
  request->http_ = sky::HttpRequest::Create(std::move(url));
  request->http_->SetTimeoutSeconds(HttpClientUtility::timeoutSeconds);
  request->http_->SetMaxResponseBytes(HttpClientUtility::kMaxPictureBytes);
  // Without this check an empty answer would succeed, and result() would hand out a pointer to an
  // empty string, which IsEmpty does not count as empty.
  request->http_->SetProcessor([](sky::HttpRequest& r, std::string& error) {
    if (!r.data().empty()) return true;
    error = "the answer is empty";
    return false;
  });
  return request;
}

const std::string& DownloadRequest::url() const { return http_->url(); }

DownloadedObject DownloadRequest::result() const {
  // Until the request has succeeded the kinds are not looked at, so a caller may ask at any time
  // and gets the empty variant.
  if (http_->result() != sky::HttpResult::Success) return {};
  if (kind_ == Kind::Bundle) {
    if (bundle_->bundle()) return bundle_->bundle();
    return {};
  }
  // Every call makes a new string from the answer, so the bytes stay valid after the request is
  // gone.
  if (kind_ == Kind::Bytes) return std::make_shared<const std::string>(http_->data());
  if (*texture_) return *texture_;
  return {};
}

std::string DownloadRequest::FailureText() const {
  const sky::HttpRequest& r = *http_;
  if (!r.isDone()) return "the download has not finished";
  // A status of 404 reads as "HTTP 404". A protocol error without a status falls through to the
  // last line, which gives the result's name and the error text.
  if (r.result() == sky::HttpResult::ProtocolError && r.responseCode() != 0)
    return fmt::format("HTTP {}", r.responseCode());
  // Reached when the transfer went well but result() is still empty, for example when the bundle
  // request has no bundle.
  if (r.result() == sky::HttpResult::Success) return "the answer held nothing to use";
  return fmt::format("{}: {}", sky::HttpResultName(r.result()), r.error());
}

namespace {
// Stopping the routine (its queue went away) abandons the transfer with it.
struct AbandonUnlessDone {
  std::shared_ptr<sky::HttpRequest> request;
  // Runs when the routine's frame is destroyed, whether it ran to its end or was dropped while
  // waiting. After a normal end the request is done and nothing is aborted.
  ~AbandonUnlessDone() {
    if (request && !request->isDone()) request->Abort();
  }
};
}  // namespace

sky::Routine DownloadContent::StartDownload(std::shared_ptr<DownloadContent> self) {
  DownloadProgressData progressData;
  if (OnProgress) progressData.cachedInstance = cachedDataInstance;
  // Even with nothing to send, the slot is given back before OnFail; otherwise the queue would
  // count this content as in flight for good.
  if (!request) {
    if (OnReqComplete) OnReqComplete(*this);
    if (OnFail) OnFail();
    co_return;
  }
  std::shared_ptr<sky::HttpRequest> http = request->http();
  AbandonUnlessDone guard{http};
  sky::HttpClient::Shared().Send(http, nullptr);
  // Starts at -1 so that a first progress of 0 differs from it and is logged.
  float lastLogged = -1.0f;
  while (!http->isDone()) {
    const float progress = http->downloadProgress();
    // Once per frame would be a line per download per frame; the line comes when the figure moves.
    if (progress != lastLogged) {
      sky::Log::Debug(fmt::format("Prog: {} *** {}", url.empty() ? http->url() : url, progress));
      lastLogged = progress;
    }
    if (OnProgress) {
      progressData.progress = progress;
      OnProgress(progressData);
    }
    co_await sky::NextFrame();
  }
  // The loop may end without ever having reported 1, so listeners get a closing 1 here. It means
  // the transfer is over, not that it succeeded: OnFail can still follow.
  if (OnProgress) {
    progressData.progress = 1.0f;
    OnProgress(progressData);
  }
  // The queue moves on before the result is handled.
  if (OnReqComplete) OnReqComplete(*this);

  if (request->kind() == DownloadRequest::Kind::Bundle) {
    // A bundle this address has already brought is not opened a second time.
    if (ResourceManager* cache = ResourceManager::Current()) {
      // The lookup comes before this transfer's own result is examined, so a cached bundle counts
      // as success however the transfer ended. A cached object of another kind is passed over.
      if (const DownloadedObject* cached = cache->HasDataInCache(http->url()); cached && BundleOf(*cached)) {
        dataToReturn = *cached;
        if (OnSuccess) OnSuccess(*this);
        co_return;
      }
    }
  }
  // Stored before OnSuccess is called, because the callback receives only this content and finds
  // the result in it.
  dataToReturn = request->result();
  if (!IsEmpty(dataToReturn)) {
    if (OnSuccess) OnSuccess(*this);
  } else if (OnFail) {
    OnFail();
  }
}

}  // namespace skyvane
