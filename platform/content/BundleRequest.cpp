#include "platform/content/BundleRequest.h"

#include "platform/content/AssetName.h"

namespace sky {

std::string BundleRequest::NameOf(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  return std::string(AssetStem(url));
}

std::shared_ptr<BundleRequest> BundleRequest::Create(std::string url, std::optional<Sha256Digest> expected) {
  auto result = std::make_shared<BundleRequest>();
  result->request_ = HttpRequest::Create(std::move(url));
  result->request_->SetMaxResponseBytes(kMaxBundleBytes);
  // Only an expected digest is worth a pass over the whole file; the bundle's own digests guard its contents.
  std::shared_ptr<Sha256> hash;
  if (expected) {
    hash = std::make_shared<Sha256>();
    result->request_->SetBodyObserver([hash](std::string_view piece) { hash->Update(piece); });
  }
  std::weak_ptr<BundleRequest> weak = result;
  result->request_->SetProcessor([weak, expected, hash](HttpRequest& request, std::string& error) {
    std::shared_ptr<BundleRequest> self = weak.lock();
    if (!self) return true;  // nobody is left to read the bundle
    if (expected && hash->Finish() != *expected) {
      error = "bundle does not match its expected SHA-256";
      return false;
    }
    std::string why;
    std::shared_ptr<ContentBundle> bundle = ContentBundle::FromMemory(request.TakeData(), NameOf(request.url()), &why);
    if (!bundle) {
      error = "not a valid content bundle: " + why;
      return false;
    }
    self->bundle_ = std::move(bundle);
    self->fileDigest_ = expected;
    return true;
  });
  return result;
}

Sha256Digest BundleRequest::fileDigest() const {
  if (!fileDigest_ && bundle_) {
    Sha256Digest digest{};
    if (bundle_->FileDigest(digest)) fileDigest_ = digest;
  }
  return fileDigest_.value_or(Sha256Digest{});
}

}  // namespace sky
