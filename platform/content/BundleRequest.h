// A web request whose answer is a content bundle, for bundles fetched by URL rather than through the
// catalogue (avatar models). The bundle is checked when it arrives; a malformed one, or one that fails an
// expected digest, ends the request with DataProcessingError and no bundle.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/content/ContentBundle.h"
#include "platform/http/HttpRequest.h"

namespace sky {

class BundleRequest {
 public:
  // `expected`, when given, is the SHA-256 the whole file must have. It is worked out as the bytes arrive, so
  // the frame the download ends in does not pay for a pass over the whole file.
  static std::shared_ptr<BundleRequest> Create(std::string url, std::optional<Sha256Digest> expected = std::nullopt);

  const std::shared_ptr<HttpRequest>& request() const { return request_; }
  // The bundle once the request has succeeded; null before and after failures.
  const std::shared_ptr<ContentBundle>& bundle() const { return bundle_; }
  // SHA-256 of the downloaded file, for ContentCache::Unpack when a model's files must be on disk. Without an
  // expected digest it is worked out on the first ask; all zeros while there is no bundle.
  Sha256Digest fileDigest() const;
  const std::string& url() const { return request_->url(); }

  // The file name of a URL without folder, query or extension: the bundle's label and its model's name.
  static std::string NameOf(std::string_view url);

  // Bundles from the network must not fill memory; larger answers are refused.
  static constexpr uint64_t kMaxBundleBytes = 256ull * 1024 * 1024;

 private:
  std::shared_ptr<HttpRequest> request_;
  std::shared_ptr<ContentBundle> bundle_;
  mutable std::optional<Sha256Digest> fileDigest_;
};

}  // namespace sky
