/*
 * Runs the avatar selection panel: it builds a row per default avatar, shows the chosen one's
 * model and figures, and keeps the choice. InitializeItems must fill the list and rows first;
 * after that, clicks, startup and the platform's answer all go through UIItemClicked, which
 * updates the hub's selected record and currentIndex. ShowCurrentRow then draws the row at that
 * index. Choices by the player are saved on the device and, when logged in, sent to the platform
 * one at a time; choices made by the code are not sent back.
 */
#include "game/avatars/NFTSelectionUIController.h"

#include <fmt/format.h>

#include "game/backend/APIController.h"
#include "game/backend/AvatarInfo.h"
#include "game/backend/AvatarList.h"
#include "game/backend/GamingAPIConfig.h"
#include "game/backend/HttpClientUtility.h"
#include "game/core/AudioType.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SoundController.h"
#include "game/identity/EncodeDecode.h"
#include "game/identity/SSOHelper.h"
#include "platform/core/TextAsset.h"
#include "platform/render/Camera.h"
#include "platform/render/ModelAsset.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace skyvane {

namespace {

// Bar fills of one avatar as fractions of a full bar, found by its code. The rows below are filled
// by position, so the order of the fields matters: health, speed, power, strength.
struct StatBars {
  const char* code;
  float health, speed, power, strength;
};
constexpr StatBars kStats[] = {
    {"MORVANT", 0.5f, 0.6f, 0.5f, 0.6f},
    {"QUILLO", 0.6f, 0.5f, 0.6f, 0.5f},
    {"ZOLI", 0.6f, 0.6f, 0.5f, 0.5f},
};

// Compares what identifies an avatar and its bundle; a record that differs in its description or
// images alone counts as the same.
bool SameRecord(const KestrixInventoryResponse& a, const KestrixInventoryResponse& b) {
  return a.name == b.name && a.webgl_url == b.webgl_url && a.code == b.code;
}

void SetFill(const sky::Ref<sky::Image>& bar, float value) {
  if (sky::Image* image = bar.Get()) image->set_fillAmount(value);
}

// Gives the status code when the server answered with an error, such as "HTTP 404"; otherwise the
// request's own error text, or the name of the result when that text is empty.
std::string FailureText(const sky::HttpRequest& r) {
  if (r.result() == sky::HttpResult::ProtocolError && r.responseCode() != 0)
    return fmt::format("HTTP {}", r.responseCode());
  return r.error().empty() ? sky::HttpResultName(r.result()) : r.error();
}

}  // namespace

void NFTSelectionUIController::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("itemId", itemId);
  v("nameText", nameText);
  v("descriptiontext", descriptiontext);
  v("healthVal", healthVal);
  v("speedVal", speedVal);
  v("strengthVal", strengthVal);
  v("powerVal", powerVal);
  v("itemTemplate", itemTemplate);
  v("characterRootObject", characterRootObject);
  v("rootTransform", rootTransform);
  v("defaultNimbrelsJSON", defaultNimbrelsJSON);
  v("currentIndex", currentIndex);
  v("panel", panel);
  v("characterCamera", characterCamera);
  v("fallbackModel", fallbackModel);
}

void NFTSelectionUIController::Awake() {
  if (NFTSelectionUIController* existing = instance_.Get(); existing && existing != this) {
    // Set before the object is destroyed, so that OnEnable on this second copy does not subscribe
    // to the login event.
    duplicate_ = true;
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
}

void NFTSelectionUIController::OnDestroy() {
  // A second copy being destroyed must not clear the reference to the panel that stays.
  if (instance_.Get() == this) instance_.Reset();
}

void NFTSelectionUIController::Start() {
  ListOfUIItems.clear();
  if (!isInitialised) InitializeItems();
}

void NFTSelectionUIController::OnEnable() {
  if (duplicate_) return;
  EventManager::OnLogin.Add(this, &NFTSelectionUIController::GetSelectedCharacterSSO);
}

void NFTSelectionUIController::OnDisable() {
  EventManager::OnLogin.Remove(this, &NFTSelectionUIController::GetSelectedCharacterSSO);
}

// ---- rows ---------------------------------------------------------------------------------------------

void NFTSelectionUIController::InitializeItems() {
  totalDefaultNimbrels.clear();
  if (!defaultNimbrelsJSON) {
    sky::Log::Error("NFTSelectionUIController: no default avatar list is set; the panel has no avatars");
  } else {
    sky::Log::Info("DEFAULT NIMBRELS: " + defaultNimbrelsJSON->text());
    std::string error;
    if (!ReadAvatarListAsset(*defaultNimbrelsJSON, totalDefaultNimbrels, error))
      sky::Log::Error(fmt::format("The default avatar list '{}' could not be read: {}", defaultNimbrelsJSON->name(), error));
  }
  // Rows and list entries share their indices, and currentIndex is used for both, so the two are
  // rebuilt together.
  ListOfUIItems.clear();

  GameController* hub = GameController::Instance();
  sky::GameObject* original = itemTemplate.Get();
  if (!original && !totalDefaultNimbrels.empty())
    sky::Log::Error("NFTSelectionUIController: no row template is set; the panel shows no rows");
  for (size_t i = 0; original && i < totalDefaultNimbrels.size(); ++i) {
    sky::GameObject* rowObject = sky::Instantiate(original, rootTransform.Get());
    if (!rowObject) continue;
    rowObject->set_name(fmt::format(" InventoryItem ({})", i));
    rowObject->transform()->set_localScale(sky::Vector3::one());
    rowObject->transform()->set_localPosition(sky::Vector3::zero());
    rowObject->transform()->set_localRotation(sky::Quaternion::identity());
    rowObject->SetActive(true);
    NFTUIItem* row = rowObject->GetComponent<NFTUIItem>();
    if (!row) {
      sky::Log::Error("NFTSelectionUIController: the row template has no NFTUIItem");
      sky::Destroy(rowObject);
      break;
    }
    // The row's number is its place in the default list, the same index the click handler below
    // captures.
    row->SetModel(totalDefaultNimbrels[i], static_cast<int32_t>(i));
    sky::Ref<NFTSelectionUIController> self(this);
    // The download may outlast the panel, so the callback goes through a reference that is tested
    // first.
    row->GetDownloadedModel(characterRootObject.Get(), [self] {
      if (NFTSelectionUIController* panel = self.Get()) panel->OnRowDownloaded();
    });
    if (auto* button = rowObject->GetComponent<sky::Button>()) {
      // The click looks the record up by index when it happens, and the bounds check covers a list
      // that has become shorter since.
      button->onClick.AddListener([self, i] {
        NFTSelectionUIController* panel = self.Get();
        if (panel && i < panel->totalDefaultNimbrels.size()) panel->UIItemClicked(panel->totalDefaultNimbrels[i], false);
      });
    }
    ListOfUIItems.push_back(row);
  }
  // The loading screen goes on once more than two avatars are down. A list shorter than that would hold it for
  // good: the avatars it does not have count as done.
  if (ListOfUIItems.size() < 3) {
    sky::Log::Warning(fmt::format("The avatar panel has {} avatars; the loading screen does not wait for more",
                                  ListOfUIItems.size()));
    // With one row this adds 2, and the row's own download brings the count to 3, which is more
    // than two. With no rows it adds 3 at once.
    hub->totaltotalDownloadedNimbrels += 3 - static_cast<int32_t>(ListOfUIItems.size());
  }

  // A record already selected before the panel was built wins over the choice stored on the
  // device. It is drawn with the override, because its index may equal the one currentIndex
  // already holds. Neither case counts as a click by the player.
  KestrixInventoryResponse* selected = SelectedRecord();
  if (!selected || selected->name.empty()) {
    if (const KestrixInventoryResponse* start = StoredOrFirstDefault()) UIItemClicked(*start, false, false);
  } else {
    UIItemClicked(*selected, true, false);
  }
  // Without rows the panel stays uninitialised.
  if (!ListOfUIItems.empty()) isInitialised = true;
}

void NFTSelectionUIController::OnRowDownloaded() {
  if (GameController* hub = GameController::Current()) ++hub->totaltotalDownloadedNimbrels;
  // A model that arrives while its row is shown takes the fallback's place.
  if (isOpen()) ShowCurrentRow();
}

// ---- selecting ----------------------------------------------------------------------------------------

KestrixInventoryResponse* NFTSelectionUIController::SelectedRecord() const {
  // Points at the hub's own record, so writing through it changes the selection for the whole
  // game. Null while there is no hub or no API controller.
  GameController* hub = GameController::Current();
  APIController* api = hub ? hub->_ApiController.Get() : nullptr;
  return api ? &api->SelectedKestrixNFT : nullptr;
}

// Finds an avatar by name alone; -1 means it is not among the defaults, which callers must expect.
int32_t NFTSelectionUIController::IndexOf(const KestrixInventoryResponse& item) const {
  for (size_t i = 0; i < totalDefaultNimbrels.size(); ++i)
    if (totalDefaultNimbrels[i].name == item.name) return static_cast<int32_t>(i);
  return -1;
}

const KestrixInventoryResponse* NFTSelectionUIController::FirstDefault() const {
  return totalDefaultNimbrels.empty() ? nullptr : &totalDefaultNimbrels.front();
}

// The pointer leads into totalDefaultNimbrels, so it must not be kept across a rebuild of that
// list. Null means the list is empty.
const KestrixInventoryResponse* NFTSelectionUIController::StoredOrFirstDefault() const {
  // The stored code is outside input like any saved text: one that names no default avatar means none.
  const std::string code = GamePreferences::GetSelectedNFT();
  if (!code.empty())
    for (const KestrixInventoryResponse& avatar : totalDefaultNimbrels)
      if (avatar.code == code) return &avatar;
  return FirstDefault();
}

void NFTSelectionUIController::UIItemClicked(const KestrixInventoryResponse& refitem, bool overrideSelection,
                                             bool byPlayer) {
  sky::Log::Info("Clicked icon!");
  // A copy: `refitem` may be the selected record itself, which is about to change.
  const KestrixInventoryResponse item = refitem;
  const int32_t index = IndexOf(item);
  KestrixInventoryResponse* selected = SelectedRecord();
  // Without a controller the choice cannot be kept, but the panel still goes on to show it.
  if (!selected) {
    sky::Log::Warning("NFTSelectionUIController: there is no API controller to keep the selected avatar");
  } else if (!SameRecord(*selected, item)) {
    *selected = item;
    // Saving is limited to real clicks on a different avatar. Startup and the platform's answer
    // pass false, so a choice just read is not sent back.
    if (byPlayer) {
      if (!item.code.empty()) GamePreferences::SetSelectedNFT(item.code);
      if (SSOHelper* sso = SSOHelper::Instance(); sso && sso->isLoggedIn()) SetSelectedCharacterSSO(item);
    }
  }
  // The record above is updated even when the index is unchanged; just the redraw is skipped. The
  // override forces it, as when the same avatar is confirmed by the platform.
  if (index == currentIndex && !overrideSelection) return;
  currentIndex = index;
  // Clears the old row first; after ShowCurrentRow it would hide the row just shown.
  ResetItemSelection();
  sky::Log::Info(fmt::format("asd:{}", index));
  if (isOpen()) ShowCurrentRow();
  SetUIFromModel(item);
  // The switch sound goes with a switch the player sees.
  if (isOpen() && GamePreferences::IsSoundOn()) {
    GameController* hub = GameController::Current();
    if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::nftSwitch);
  }
  sky::Log::Info("Clicked icon ended!");
}

void NFTSelectionUIController::ShowCurrentRow() {
  // An avatar outside the default list has index -1 and so no row. Nothing is drawn for it.
  if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(ListOfUIItems.size())) return;
  NFTUIItem* row = ListOfUIItems[currentIndex].Get();
  if (!row) return;
  row->SetItemState(true);
  if (row->Set3DModelState(true)) {
    ShowFallbackModel(false);
  } else {
    row->gameObject()->SetActive(true);
    // No model will come for this avatar: the built-in rig stands in for it.
    ShowFallbackModel(row->downloadFailed());
  }
}

void NFTSelectionUIController::ShowFallbackModel(bool show) {
  sky::GameObject* stand = fallbackModel_.Get();
  if (show && !stand && !fallbackModel.empty()) {
    sky::Transform* turntable = characterRootObject ? characterRootObject->transform() : nullptr;
    if (auto model = sky::Resources::Load<sky::ModelAsset>(fallbackModel); model && turntable) {
      stand = model->Instantiate(turntable);
      if (stand) {
        for (sky::Transform* t : stand->GetComponentsInChildren<sky::Transform>(true))
          t->gameObject()->set_layer(turntable->gameObject()->layer());
        fallbackModel_ = stand;
      }
    }
  }
  if (stand) stand->SetActive(show);
}

void NFTSelectionUIController::ResetItemSelection() {
  for (const sky::Ref<NFTUIItem>& ref : ListOfUIItems) {
    if (NFTUIItem* row = ref.Get()) {
      row->SetItemState(false);
      row->Set3DModelState(false);
    }
  }
  ShowFallbackModel(false);
}

// Hides the models but leaves the highlight of the rows alone, unlike ResetItemSelection.
void NFTSelectionUIController::DisableAllCharacters() {
  for (const sky::Ref<NFTUIItem>& ref : ListOfUIItems)
    if (NFTUIItem* row = ref.Get()) row->Set3DModelState(false);
  ShowFallbackModel(false);
}

void NFTSelectionUIController::SetUIFromModel(const KestrixInventoryResponse& item) {
  if (sky::Text* label = nameText.Get()) label->set_text(item.name);
  if (sky::Text* label = descriptiontext.Get()) label->set_text(item.description);
  for (const StatBars& stats : kStats) {
    // An avatar whose code is not in the table leaves the bars as they were. For "QUILLO" they
    // become health 0.6, speed 0.5, power 0.6 and strength 0.5.
    if (item.code != stats.code) continue;
    SetFill(healthVal, stats.health);
    SetFill(speedVal, stats.speed);
    SetFill(powerVal, stats.power);
    SetFill(strengthVal, stats.strength);
    break;
  }
  // Each avatar starts from the same angle, however far the turntable had turned for the one
  // before.
  if (sky::GameObject* turntable = characterRootObject.Get())
    turntable->transform()->set_localEulerAngles(sky::Vector3(0, 180, 0));
}

// ---- showing ------------------------------------------------------------------------------------------

bool NFTSelectionUIController::isOpen() const {
  // A panel that is not set counts as closed, so selections then change the record and texts
  // without drawing a model or playing a sound.
  const sky::GameObject* shown = panel.Get();
  return shown && shown->activeSelf();
}

void NFTSelectionUIController::Open() {
  if (sky::GameObject* shown = panel.Get()) shown->SetActive(true);
  if (sky::Camera* camera = characterCamera.Get()) camera->set_enabled(true);
  // Opened before the rows exist, the panel and its camera come on but there is nothing to select.
  if (ListOfUIItems.empty()) return;
  // The row of the avatar the player flies with, not simply the first one.
  KestrixInventoryResponse* selected = SelectedRecord();
  // Worked out afresh, because the selected record may have been changed elsewhere since the panel
  // was last open. It becomes -1 for an avatar outside the defaults, and then no row is lit,
  // though the texts below still describe that avatar.
  currentIndex = selected ? IndexOf(*selected) : 0;
  ResetItemSelection();
  ShowCurrentRow();
  if (selected) SetUIFromModel(*selected);
}

// Hides the models as well as the panel, since they hang under the turntable and not necessarily
// under the panel. The selection itself is left as it is.
void NFTSelectionUIController::Close() {
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
  if (currentIndex >= 0 && currentIndex < static_cast<int32_t>(ListOfUIItems.size())) {
    if (NFTUIItem* row = ListOfUIItems[currentIndex].Get()) {
      row->SetItemState(false);
      row->Set3DModelState(false);
    }
  }
  DisableAllCharacters();
  if (sky::Camera* camera = characterCamera.Get()) camera->set_enabled(false);
  if (sky::GameObject* shown = panel.Get()) shown->SetActive(false);
}

// ---- the choice at the gaming platform ----------------------------------------------------------------

void NFTSelectionUIController::GetSelectedCharacterSSO() {
  // Runs on the login event. A guest gets the choice stored on the device; for a logged-in player
  // a token is fetched first, then the stored avatar is requested with it, and ApplyStoredAvatar
  // takes the answer.
  SSOHelper* sso = SSOHelper::Instance();
  if (!sso) return;
  if (!sso->isLoggedIn()) {
    sky::Log::Info("Guest NFT default");
    // A guest's choice lives on the device.
    if (const KestrixInventoryResponse* stored = StoredOrFirstDefault()) UIItemClicked(*stored, true, false);
    return;
  }
  sky::Ref<NFTSelectionUIController> self(this);
  sso->GetToken([self](bool success, const std::string& token) {
    NFTSelectionUIController* panel = self.Get();
    if (!panel) return;
    if (!success) {
      sky::Log::Warning("TOKEN: token not found due to " + token);
      return;
    }
    SSOHelper* holder = SSOHelper::Instance();
    std::shared_ptr<GamingAPIConfig> addresses = holder ? holder->PlatformAddresses() : nullptr;
    // Without an address the current selection simply stays.
    if (!addresses || addresses->getAvatarURL.empty()) {
      sky::Log::Warning("NFTSelectionUIController: no get-avatar address; the stored avatar is not read");
      return;
    }
    panel->StartCoroutine(HttpClientUtility::GetCallbackWithHeaders(
        addresses->getAvatarURL, {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
        [self](sky::HttpRequest& request) {
          if (NFTSelectionUIController* p = self.Get()) p->ApplyStoredAvatar(request);
        }));
  });
}

void NFTSelectionUIController::ApplyStoredAvatar(sky::HttpRequest& request) {
  // Taken once for the failure paths below: the device's stored avatar or the first default, null
  // when there are no defaults.
  const KestrixInventoryResponse* fallback = StoredOrFirstDefault();
  if (request.result() != sky::HttpResult::Success) {
    if (fallback) UIItemClicked(*fallback, true, false);
    sky::Log::Error("Error in api: " + FailureText(request));
    sky::Log::Info("Failed request to check user is already selected character or not");
    return;
  }
  sky::Log::Info("Data From Request " + request.text());
  AvatarInfo info;
  std::string error;
  if (!sky::JsonMapper::Deserialize(request.text(), info, error)) {
    sky::Log::Warning("The stored avatar choice could not be read (" + error + "); the default avatar is used");
    if (fallback) UIItemClicked(*fallback, true, false);
    return;
  }
  if (!info.payload) {
    sky::Log::Warning("Error in API: missing payload data");
    if (fallback) UIItemClicked(*fallback, true, false);
    return;
  }
  std::string decoded;
  // Text that is not Base64 makes the decoder throw; caught here, it leads to the fallback like
  // any other unreadable answer.
  try {
    decoded = EncodeDecode::DecodeString(info.payload->data);
  } catch (const std::invalid_argument&) {
    sky::Log::Warning("The stored avatar choice is not Base64 text; the default avatar is used");
    if (fallback) UIItemClicked(*fallback, true, false);
    return;
  }
  sky::Log::Info("INFO payload.data: " + info.payload->data);
  sky::Log::Info("INFO temp : " + decoded);
  // A payload of another type is not an avatar choice, so the selection stays as it is, without
  // the fallback.
  if (info.payload->type != kNimbrelType) return;
  KestrixInventoryResponse stored;
  if (!sky::JsonMapper::Deserialize(decoded, stored, error)) {
    sky::Log::Warning("The stored avatar is not an avatar record (" + error + "); the default avatar is used");
    if (fallback) UIItemClicked(*fallback, true, false);
    return;
  }
  sky::Log::Info("Selected Nimbrel" + stored.name);
  // The stored record serves to find a default avatar by name; an unknown name means the fallback.
  const int32_t index = IndexOf(stored);
  if (index < 0) {
    if (fallback) UIItemClicked(*fallback, true, false);
    return;
  }
  sky::Log::Info("Selected Nimbrel" + stored.name);
  // The default avatar's own record: addresses come from the game, not from what was stored.
  const KestrixInventoryResponse found = totalDefaultNimbrels[index];
  // Saved here because UIItemClicked does not save a choice the player did not click. The next
  // start, or a guest session, then begins with the platform's avatar.
  if (!found.code.empty()) GamePreferences::SetSelectedNFT(found.code);
  UIItemClicked(found, true, false);
}

// Overwrites the waiting choice instead of queueing it. If A is on its way while B and then C are
// clicked, the answer for A finds C here and sends it; B is not sent.
void NFTSelectionUIController::SetSelectedCharacterSSO(const KestrixInventoryResponse& nimbrel) {
  _nimbrel = nimbrel;
  // One store at a time, so the platform ends with the last choice even when the player clicks faster than
  // it answers.
  if (!storing_) SendSelectedCharacter();
}

void NFTSelectionUIController::SendSelectedCharacter() {
  SSOHelper* sso = SSOHelper::Instance();
  // Returns before storing_ is set, so a later choice is not blocked by a send that did not begin.
  if (!sso) return;
  storing_ = true;
  sky::Ref<NFTSelectionUIController> self(this);
  sso->GetToken([self](bool success, const std::string& token) {
    NFTSelectionUIController* panel = self.Get();
    if (!panel) return;
    SSOHelper* holder = SSOHelper::Instance();
    std::shared_ptr<GamingAPIConfig> addresses = holder ? holder->PlatformAddresses() : nullptr;
    if (!success) {
      sky::Log::Warning("TOKEN: token not found due to " + token);
    } else if (holder && holder->_root.authenticated && (!addresses || addresses->setAvatarURL.empty())) {
      sky::Log::Warning("NFTSelectionUIController: no set-avatar address; the choice is not stored at the platform");
    } else if (holder && holder->_root.authenticated) {
      AvatarPayload payload;
      payload.type = kNimbrelType;
      // Read after the token has arrived, so a choice changed during that wait goes out in this
      // request. The name kept below is that of the record actually sent.
      payload.data = EncodeDecode::EncodeString(sky::JsonMapper::Serialize(panel->_nimbrel));
      payload.action = kDefaultAction;
      const std::string sent = panel->_nimbrel.name;
      panel->StartCoroutine(HttpClientUtility::PostCallbackWithHeaders(
          addresses->setAvatarURL, {{"Authorization", "Bearer " + token}},
          [self, sent](sky::HttpRequest& request) {
            if (request.result() == sky::HttpResult::Success) {
              sky::Log::Info("Character SET: Success" + request.text());
            } else {
              sky::Log::Error("Error in Set api: " + FailureText(request));
              sky::Log::Info("Character SET: Failed");
            }
            NFTSelectionUIController* p = self.Get();
            if (!p) return;
            // Cleared on success and failure alike, before the check for a newer choice starts the
            // next send.
            p->storing_ = false;
            // The player chose again while this one was on its way.
            if (p->_nimbrel.name != sent) p->SendSelectedCharacter();
          },
          payload));
      return;
    }
    // Reached when nothing was sent: no token, no address, or a player who is not authenticated. A
    // request under way returns above and clears the flag in its own callback.
    panel->storing_ = false;
  });
}

}  // namespace skyvane
