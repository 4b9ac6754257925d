// The game-facing side of the score-server client: the player's server record, the inventory and the
// avatar defaults, the requests with their answer handlers, and the start-up content download that fills
// the loading screen's progress bar, raises the login event and switches the loading character to its second
// animation. One per run of the program; it is kept across scene loads, and a later one (the first scene
// loaded again) removes itself.
#pragma once

#include <string>
#include <vector>

#include "game/backend/InventoryRecords.h"
#include "game/backend/ScoreRecords.h"
#include "game/backend/ServerRequest.h"
#include "platform/content/ContentOperation.h"
#include "platform/core/Core.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace skyvane {

class APIController : public sky::Behaviour {
 public:
  using Handler = API::Server::ServerResponseDelegate;

  static inline sky::EngineLocal<bool> isCreated;

  // Catalogue keys of the downloadable environments, in the order the track plays them.
  std::vector<std::string> Environments;
  // The loading screen's progress display; any of them may be absent.
  sky::Ref<sky::Text> progressText;
  sky::Ref<sky::Slider> progressSlider;
  sky::Ref<sky::GameObject> slider;
  SharedLibrary::Player PlayerServerModel;
  skyvane::InventoryResponse UserInventory;
  NFTItem SelectedNFT;
  KestrixInventoryResponse SelectedKestrixNFT;
  NFTValuesResponse NftDefaultValues;
  // Copied from the game constants on the first frame.
  sky::SecretString accessToken;
  // Where the content catalogue is read from when none has been read yet; empty: the catalogue installed
  // with the game's content ("bundles/catalog.json" under the content folders).
  std::string catalogueUrl;
  // The bundles of the two built-in inventory items (settings).
  std::string firstTestBundleUrl;
  std::string secondTestBundleUrl;

  // Requests: each sets the server controller's handler, then makes the request.
  void LoginRequest(const std::string& token);
  void GetInventory();
  void GetUserData(const std::string& userId, Handler handler);
  void GetTopLeaderBoardData(Handler handler);
  void GetMultiplayerTopLeaderBoardData(Handler handler);
  void GetNFTDefaultValues(Handler handler);
  void UpdateUserScore(int32_t score);
  void UpdateUserCoins(int32_t coinsCount);
  void AddUserCoins(int32_t coinsCount);
  void UpdateMultiplayerData(bool result);

  // Answer handlers.
  void LoginResponse(bool status, const sky::Json* json, const std::string* ex);
  void InventoryResponse(bool status, const sky::Json* json, const std::string* ex);
  void NFTDefaultValuesResponse(bool status, const sky::Json* json, const std::string* ex);
  void UpdateUserScoreResponse(bool status, const sky::Json* json, const std::string* ex);
  void UpdateCoinsResponse(bool status, const sky::Json* json, const std::string* ex);
  void UpdateMPLeaderBoardResponse(bool status, const sky::Json* json, const std::string* ex);
  void LeaderBoardResponse(bool status, const sky::Json* json, const std::string* ex);
  void MultiplayerLeaderBoardResponse(bool status, const sky::Json* json, const std::string* ex);

  // Starts the start-up download of the environments. Each call runs on its own.
  void DependencyDownloadCaller();
  // Downloads the bundle of every inventory item.
  void DownloadDLCS();
  void SetSelectedNFT();
  void InsertDefaultNFTValuesInInventory();
  void ShowServerError(const std::string& error, bool isSuccess);

  // True once a start-up download has got as far as raising the login event: the environments the first
  // run needs are on disk (or their download has failed and been reported), and the menu may follow.
  bool startupContentReady() const { return startupContentReady_; }

  // With the score server connected: a logged-in player signs in to it with the platform token once the login
  // event comes (the game's flow never calls LoginRequest itself), so later scores reach that player's record.
  void SignInToScoreServer();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kInstalledCatalogue = "bundles/catalog.json";
  // The avatar list's class: while one is in the loaded scenes, the download waits for its first avatars.
  static constexpr const char* kAvatarListType = "NFTSelectionUIController";
  static constexpr const char* kDefaultAvatarCode = "ZOLI";
  static constexpr float kFirstSliderValue = 0.1f;
  static constexpr float kSettleSeconds = 2.0f;
  static constexpr float kBetweenDownloadsSeconds = 1.0f;

 protected:
  friend struct sky::ComponentAccess;
  APIController() = default;

 private:
  sky::Routine DownloadDependencies();
  sky::Routine DownloadBundleItems();
  // Reads the catalogue when nobody has; waits for a read already under way.
  sky::Routine EnsureCatalogue();
  void ShowProgress(float progress);
  bool AvatarListPresent() const;
  // A handler bound to this component that does nothing once it is gone.
  Handler Bind(void (APIController::*handler)(bool, const sky::Json*, const std::string*));
  // The common start of the answer handlers; false when the handler is to stop.
  bool Accepted(bool status, const sky::Json* json, const std::string* ex);
  bool AcceptedUpdate(bool status, const sky::Json* json, const std::string* ex);

  bool startupContentReady_ = false;
  bool scoreSignInAsked_ = false;
  sky::ContentOperationPtr catalogueLoad_;
};

}  // namespace skyvane
