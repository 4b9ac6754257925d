// A player's name and downloaded profile picture on a panel (the login overlay's thank-you panel). The picture
// comes from outside: only http(s) addresses are fetched, through the avatars' cache (ResourceManager.h), which
// holds it to the picture limits.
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

  void GetTextureCallBack(std::shared_ptr<sky::Texture2D> texture);
  // Shows the identity holder's name and fetches the profile's picture, if it has one.
  void ShowPlayer();

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;


 protected:
  friend struct sky::ComponentAccess;
  UserProfileData() = default;

 private:
  std::string shownPictureUrl_;
};

}  // namespace skyvane
