// The avatar selection panel: one row per default avatar (the list that ships with the game), each row's
// model downloaded once and shown on the panel's turntable while the row is selected, the chosen avatar's
// name, description and stat bars. The choice becomes the game's selected avatar (the API controller's
// SelectedKestrixNFT), is kept on the device ("SelectedNFT", the avatar's code) and, for a logged-in player,
// at the gaming platform, from where it is read back at every login.
//
// The panel lives as long as the program: it is made in the first scene, whose loading screen waits for its
// rows' downloads, and kept across scene loads (a later copy removes itself). It listens for logins all that
// time; what the player sees of it (`panel`) is shown by Open, from the main menu, and hidden by Close.
//
// Only the player's own clicks (and a choice read back from the platform) change what is stored: a default
// picked because nothing was chosen yet, or because the platform could not be asked, never overwrites the
// choice kept at the platform or on the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/avatars/NFTUIItem.h"
#include "game/backend/InventoryRecords.h"
#include "platform/core/Core.h"

namespace sky {
class Camera;
class Image;
class Text;
class TextAsset;
}  // namespace sky

namespace skyvane {

class NFTSelectionUIController : public sky::Behaviour {
 public:
  static NFTSelectionUIController* Instance() { return instance_.Get(); }

  sky::Ref<sky::Text> itemId;
  sky::Ref<sky::Text> nameText;
  sky::Ref<sky::Text> descriptiontext;
  sky::Ref<sky::Image> healthVal;
  sky::Ref<sky::Image> speedVal;
  sky::Ref<sky::Image> strengthVal;
  sky::Ref<sky::Image> powerVal;
  // The row template: an inactive object with an NFTUIItem and a Button.
  sky::Ref<sky::GameObject> itemTemplate;
  // The turntable the avatar models stand on.
  sky::Ref<sky::GameObject> characterRootObject;
  sky::Ref<sky::Transform> rootTransform;
  std::shared_ptr<sky::TextAsset> defaultNimbrelsJSON;
  int32_t currentIndex = 0;
  std::vector<sky::Ref<NFTUIItem>> ListOfUIItems;
  bool isInitialised = false;
  std::vector<KestrixInventoryResponse> totalDefaultNimbrels;
  KestrixInventoryResponse _nimbrel;

  // What the player sees: the panel, and the camera that films the turntable for it (both may be absent).
  sky::Ref<sky::GameObject> panel;
  sky::Ref<sky::Camera> characterCamera;
  // Stands on the turntable for an avatar whose model could not be had: the built-in rig.
  std::string fallbackModel = "models/player/rig";

  void InitializeItems();
  // Selects `refitem`. `overrideSelection` re-applies the highlight even when its row is highlighted
  // already; `byPlayer` (a row clicked) is what may change the stored choice.
  void UIItemClicked(const KestrixInventoryResponse& refitem, bool overrideSelection, bool byPlayer = true);
  void ResetItemSelection();
  void DisableAllCharacters();
  // Shows the panel with the selected avatar's row highlighted and its model on the turntable.
  void Open();
  // The close button: the click sound, and the panel hidden.
  void Close();
  bool isOpen() const;
  void GetSelectedCharacterSSO();
  void SetSelectedCharacterSSO(const KestrixInventoryResponse& nimbrel);
  void SetUIFromModel(const KestrixInventoryResponse& item);

  // The default avatar kept on the device as the last choice ("SelectedNFT" holds its code), else the first
  // default avatar; null when there are no default avatars.
  const KestrixInventoryResponse* StoredOrFirstDefault() const;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kNimbrelType = "NIMBREL";
  static constexpr const char* kDefaultAction = "DEFAULT";

 private:
  // The index of the first default avatar named like `item`, or -1.
  int32_t IndexOf(const KestrixInventoryResponse& item) const;
  const KestrixInventoryResponse* FirstDefault() const;
  void ShowCurrentRow();
  void ShowFallbackModel(bool show);
  void OnRowDownloaded();
  // The choice read back from the platform's answer (or the fallback when there is none to use).
  void ApplyStoredAvatar(sky::HttpRequest& request);
  KestrixInventoryResponse* SelectedRecord() const;
  void SendSelectedCharacter();

  sky::Ref<sky::GameObject> fallbackModel_;
  bool duplicate_ = false;
  bool storing_ = false;
  static inline sky::EngineRef<NFTSelectionUIController> instance_;
};

}  // namespace skyvane
