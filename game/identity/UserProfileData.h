// A player's name and downloaded profile picture on a panel (the login overlay's thank-you panel). The picture
// comes from outside: only http(s) addresses are fetched, the download is size-limited and the image's size is
// checked before it is decoded.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Core.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace skyvane {

class UserProfileData : public sky::Behaviour {
 public:
  sky::Ref<sky::Text> userName;
  sky::Ref<sky::RawImage> userProfileImage;

  // A still picture from `url` as a texture; nothing is called when the download or the decoding fails.
  static sky::Routine DownloadTexture(std::string url, std::function<void(std::shared_ptr<sky::Texture2D>)> onComplete);
  // The bytes of a picture from outside, with the limits every profile picture gets: `decode` runs on the
  // finished download and refuses it by returning false with the reason; `onComplete` runs only after it
  // accepted. Failures are logged as texture download errors, then `onFailure` runs (when given).
  static sky::Routine FetchPicture(std::string url, std::function<bool(const std::string& bytes, std::string& error)> decode,
                                   std::function<void()> onComplete, std::function<void()> onFailure = {});
  void GetTextureCallBack(std::shared_ptr<sky::Texture2D> texture);
  // Shows the identity holder's name and fetches the profile's picture, if it has one.
  void ShowPlayer();

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr uint64_t kMaxPictureBytes = 2 * 1024 * 1024;
  static constexpr int kMaxPictureSide = 1024;
  static constexpr double kPictureTimeoutSeconds = 20.0;

 protected:
  friend struct sky::ComponentAccess;
  UserProfileData() = default;

 private:
  std::string shownPictureUrl_;
};

}  // namespace skyvane
