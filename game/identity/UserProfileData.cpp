#include "game/identity/UserProfileData.h"

#include <fmt/format.h>

#include "game/core/EventManager.h"
#include "game/identity/ProfileRecords.h"
#include "game/identity/SSOHelper.h"
#include "game/identity/SSOHelperAndroid.h"
#include "platform/http/HttpClient.h"

namespace skyvane {

void UserProfileData::Fields(sky::FieldVisitor& v) {
  v("userName", userName);
  v("userProfileImage", userProfileImage);
}

void UserProfileData::OnEnable() {
  EventManager::OnLogin.Add(this, &UserProfileData::ShowPlayer);
  EventManager::OnUserProfileLoaded.Add(this, &UserProfileData::ShowPlayer);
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
  if (SSOHelperAndroid* android = SSOHelperAndroid::Instance(); android && android->hasProfileData)
    url = android->ProfileData.picture;
  else if (helper)
    url = helper->userProfileData.GetProfileURL().value_or(std::string());
  if (url.empty() || url == shownPictureUrl_) return;
  shownPictureUrl_ = url;
  sky::Ref<UserProfileData> self(this);
  StartCoroutine(DownloadTexture(url, [self](std::shared_ptr<sky::Texture2D> texture) {
    if (UserProfileData* panel = self.Get()) panel->GetTextureCallBack(std::move(texture));
  }));
}

sky::Routine UserProfileData::DownloadTexture(std::string url,
                                              std::function<void(std::shared_ptr<sky::Texture2D>)> onComplete) {
  auto texture = std::make_shared<sky::Texture2D>();
  texture->set_name(url);
  auto decode = [texture](const std::string& bytes, std::string& error) {
    if (!texture->LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, kMaxPictureSide)) {
      error = "the picture could not be decoded";
      return false;
    }
    return true;
  };
  return FetchPicture(std::move(url), decode, [texture, onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(texture);
  });
}

namespace {
// The fetch is a member routine of a long-lived object: clang 14 cannot compile a free or static routine in the
// sanitizer and fuzzing build ("Cannot represent a difference across sections").
struct PictureFetcher {
  sky::Routine Fetch(std::string url, std::function<bool(const std::string& bytes, std::string& error)> decode,
                     std::function<void()> onComplete, std::function<void()> onFailure) {
    if (!IsFetchableUrl(url)) {
      sky::Log::Error("Error downloading texture: not an http(s) address");
      sky::Log::Error(fmt::format("URL is {}", url.substr(0, 200)));
      if (onFailure) onFailure();
      co_return;
    }
    auto request = sky::HttpRequest::Create(url, "GET");
    request->SetMaxResponseBytes(UserProfileData::kMaxPictureBytes);
    request->SetTimeoutSeconds(UserProfileData::kPictureTimeoutSeconds);
    request->SetProcessor([decode = std::move(decode)](sky::HttpRequest& r, std::string& error) {
      return decode(r.data(), error);
    });
    // Shared with the completion: a routine stopped early (its panel disabled) leaves the request running, and
    // the completion must not write into a frame that is gone.
    auto done = std::make_shared<bool>(false);
    sky::HttpClient::Shared().Send(request, [done](sky::HttpRequest&) { *done = true; });
    bool* finished = done.get();
    co_await sky::WaitUntil([finished] { return *finished; });
    if (request->result() != sky::HttpResult::Success) {
      sky::Log::Error(fmt::format("Error downloading texture: {}",
                                  request->error().empty() ? fmt::format("HTTP {}", request->responseCode()) : request->error()));
      sky::Log::Error(fmt::format("URL is {}", url.substr(0, 200)));
      if (onFailure) onFailure();
      co_return;
    }
    if (onComplete) onComplete();
  }
};
PictureFetcher& Fetcher() {
  static PictureFetcher fetcher;
  return fetcher;
}
}  // namespace

sky::Routine UserProfileData::FetchPicture(std::string url,
                                           std::function<bool(const std::string& bytes, std::string& error)> decode,
                                           std::function<void()> onComplete, std::function<void()> onFailure) {
  return Fetcher().Fetch(std::move(url), std::move(decode), std::move(onComplete), std::move(onFailure));
}

void UserProfileData::GetTextureCallBack(std::shared_ptr<sky::Texture2D> texture) {
  if (!texture) return;
  sky::Log::Info(fmt::format("texture is :: {} ({}x{})", texture->name(), texture->width(), texture->height()));
  if (sky::RawImage* image = userProfileImage.Get()) image->set_texture(texture);
}

}  // namespace skyvane
