// One download of the avatar content queue: a content bundle or a picture fetched by URL, the callbacks that
// hear how it ended, and the routine that runs it once the queue gives it a slot (DownloadManager.h). Avatar
// models and pictures come from outside, so a bundle is checked as a whole before it counts as downloaded and
// a picture must decode as a PNG or JPEG within the picture limits. A file whose reader is above this layer
// (an animated GIF) comes back as its bytes, held to the picture's size limit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/core/Core.h"

namespace sky {
class BundleRequest;
class ContentBundle;
class HttpRequest;
class Texture2D;
}  // namespace sky

namespace skyvane {

// What a download hands back: a content bundle, a picture, a file's bytes, or nothing.
using DownloadedBytes = std::shared_ptr<const std::string>;
using DownloadedObject =
    std::variant<std::monostate, std::shared_ptr<sky::ContentBundle>, std::shared_ptr<sky::Texture2D>, DownloadedBytes>;

std::shared_ptr<sky::ContentBundle> BundleOf(const DownloadedObject& object);
std::shared_ptr<sky::Texture2D> TextureOf(const DownloadedObject& object);
DownloadedBytes BytesOf(const DownloadedObject& object);
bool IsEmpty(const DownloadedObject& object);

struct DownloadProgressData {
  // The request's cachedDataInstance, when a progress listener is set.
  sky::Ref<sky::Object> cachedInstance;
  float progress = 0.0f;
};

// The web request of one download: a bundle request, a picture request or a file's bytes.
class DownloadRequest {
 public:
  enum class Kind : int32_t { Bundle = 0, Texture = 1, Bytes = 2 };

  static std::shared_ptr<DownloadRequest> ForBundle(std::string url);
  static std::shared_ptr<DownloadRequest> ForTexture(std::string url);
  // A non-empty answer of at most the picture's size limit.
  static std::shared_ptr<DownloadRequest> ForBytes(std::string url);

  Kind kind() const { return kind_; }
  const std::shared_ptr<sky::HttpRequest>& http() const { return http_; }
  const std::string& url() const;
  // The result once the request has succeeded; empty before and after a failure.
  DownloadedObject result() const;
  // Why nothing came back: the HTTP status or transfer error, or why the answer was refused.
  std::string FailureText() const;

 private:
  Kind kind_ = Kind::Bundle;
  std::shared_ptr<sky::HttpRequest> http_;
  std::shared_ptr<sky::BundleRequest> bundle_;
  std::shared_ptr<std::shared_ptr<sky::Texture2D>> texture_;
};

class DownloadContent {
 public:
  using ContentCallback = std::function<void(DownloadContent& content)>;
  using ProgressCallback = std::function<void(const DownloadProgressData& progress)>;

  DownloadContent() = default;
  DownloadContent(std::shared_ptr<DownloadRequest> _request, ContentCallback _OnDownloadComplete)
      : request(std::move(_request)), OnSuccess(std::move(_OnDownloadComplete)) {}

  std::shared_ptr<DownloadRequest> request;
  // Called with this content when the result is available.
  ContentCallback OnSuccess;
  // Called when the download produced nothing.
  std::function<void()> OnFail;
  // Set by the queue: frees the download's slot.
  ContentCallback OnReqComplete;
  ProgressCallback OnProgress;
  DownloadedObject dataToReturn;
  // Anything the caller wants back with the result (the transform a model goes under, say).
  sky::Ref<sky::Object> cachedDataInstance;
  // The address of a bundle request; a bundle's model is named like the address's file name.
  std::string url;

  // Performs the download, once, on the routine runner of `owner` (the queue). `self` is this content: the
  // routine keeps it alive while it waits.
  sky::Routine StartDownload(std::shared_ptr<DownloadContent> self);

  // The reason the download failed, for the one line a failure is reported with.
  std::string FailureText() const { return request ? request->FailureText() : "no request was made"; }
};

}  // namespace skyvane
