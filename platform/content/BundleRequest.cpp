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
  std::weak_ptr<BundleRequest> weak = result;
  result->request_->SetProcessor([weak, expected](HttpRequest& request, std::string& error) {
    std::shared_ptr<BundleRequest> self = weak.lock();
    if (!self) return true;  // nobody is left to read the bundle
    Sha256Digest digest = Sha256::Of(request.data());
    if (expected && digest != *expected) {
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
    self->fileDigest_ = digest;
    return true;
  });
  return result;
}

}  // namespace sky
