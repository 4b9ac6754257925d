#include "platform/content/BundleRequest.h"

#include "platform/content/AssetName.h"

namespace sky {

namespace {
// The digest of a body taken piece by piece as it arrives. A transport that hands the body over only at the
// end (or a redirect's pieces seen before the answer) leaves it incomplete: then the whole body is hashed.
struct PieceHash {
  Sha256 sha;
  uint64_t bytes = 0;
  Sha256Digest Of(const std::string& body) {
    if (bytes != body.size()) return Sha256::Of(body);
    return sha.Finish();
  }
};
}  // namespace

std::string BundleRequest::NameOf(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  return std::string(AssetStem(url));
}

std::shared_ptr<BundleRequest> BundleRequest::Create(std::string url, std::optional<Sha256Digest> expected) {
  auto result = std::make_shared<BundleRequest>();
  result->request_ = HttpRequest::Create(std::move(url));
  result->request_->SetMaxResponseBytes(kMaxBundleBytes);
  // Only an expected digest is worth a pass over the whole file; the bundle's own digests guard its contents.
  std::shared_ptr<PieceHash> hash;
  if (expected) {
    hash = std::make_shared<PieceHash>();
    result->request_->SetBodyObserver([hash](std::string_view piece) {
      hash->sha.Update(piece);
      hash->bytes += piece.size();
    });
  }
  std::weak_ptr<BundleRequest> weak = result;
  result->request_->SetProcessor([weak, expected, hash](HttpRequest& request, std::string& error) {
    std::shared_ptr<BundleRequest> self = weak.lock();
    if (!self) return true;  // nobody is left to read the bundle
    if (expected && hash->Of(request.data()) != *expected) {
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
