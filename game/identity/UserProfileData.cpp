/*
 * Keeps a panel's name and picture in step with the login. Both events and each enabling run
 * ShowPlayer, which sets the name at once and requests the picture, to be shown later by
 * GetTextureCallBack. shownPictureUrl_ holds the last address, so repeated events do not request
 * the same picture again.
 */
#include "game/identity/UserProfileData.h"

#include <fmt/format.h>

#include "game/backend/ResourceManager.h"
#include "game/core/EventManager.h"
#include "game/identity/ProfileRecords.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOHelperAndroid.h"

namespace skyvane {

void UserProfileData::Fields(sky::FieldVisitor& v) {
  v("userName", userName);
  v("userProfileImage", userProfileImage);
}

void UserProfileData::OnEnable() {
  EventManager::OnLogin.Add(this, &UserProfileData::ShowPlayer);
  EventManager::OnUserProfileLoaded.Add(this, &UserProfileData::ShowPlayer);
  // Events raised while the panel was disabled did not reach it, so it reads the current state
  // itself.
  ShowPlayer();
}

void UserProfileData::OnDisable() {
  EventManager::OnLogin.Remove(this, &UserProfileData::ShowPlayer);
  EventManager::OnUserProfileLoaded.Remove(this, &UserProfileData::ShowPlayer);
}

void UserProfileData::ShowPlayer() {
  SSOHelper* helper = SSOHelper::Instance();
  if (sky::Text* label = userName.Get()) label->set_text(helper ? helper->Username : std::string());
  std::string url;
  // The plug-in's profile takes precedence, even when its picture address is empty: the holder's
  // address is then not tried.
  if (SSOHelperAndroid* android = SSOHelperAndroid::Instance(); android && android->hasProfileData)
    url = android->ProfileData.picture;
  else if (helper)
    url = helper->userProfileData.GetProfileURL().value_or(std::string());
  if (url.empty() || url == shownPictureUrl_) return;
  // Stored before the check and the fetch, so a refused address is not examined again at the next
  // event.
  shownPictureUrl_ = url;
  if (!IsFetchablePictureUrl(url)) return;
  // The menu shows the same picture: the avatars' cache fetches it once for both.
  sky::Ref<UserProfileData> self(this);
  ResourceManager::Instance()->GetTexture(url, [self](DownloadContent& content) {
    if (UserProfileData* panel = self.Get()) panel->GetTextureCallBack(TextureOf(content.dataToReturn));
  });
}

void UserProfileData::GetTextureCallBack(std::shared_ptr<sky::Texture2D> texture) {
  // A missing texture leaves the picture shown so far in place.
  if (!texture) return;
  sky::Log::Info(fmt::format("texture is :: {} ({}x{})", texture->name(), texture->width(), texture->height()));
  if (sky::RawImage* image = userProfileImage.Get()) image->set_texture(texture);
}

}  // namespace skyvane
