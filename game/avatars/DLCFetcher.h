// Dresses the racing avatar (single play and the race) in the selected avatar: the model of its downloaded
// bundle goes under the avatar object, animated by the built-in rig's controller, and the rig's own body is
// hidden under it (the rig stays: its controller, its pelvis for the power-up effects). A single-player run
// starts once the avatar is dressed. When the bundle cannot be had, the avatar wears the built-in rig and the
// run starts all the same.
//
// In a race the owning device dresses its copy from its own selection and tells the other device which avatar
// it wears ("SpawnRemotePlayerCharacterRPC"); the other device dresses its copy of that avatar object only in
// an avatar it knows by name (the default avatars, the player's inventory), downloaded from the address it
// knows for it: a peer's record never chooses what is downloaded.
#pragma once

#include <string>

#include "game/avatars/Character.h"
#include "game/backend/DownloadContent.h"
#include "game/backend/InventoryRecords.h"
#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

class DLCFetcher : public sky::Behaviour, public sky::IRpcReceiver {
 public:
  sky::Ref<sky::GameObject> LocalCharacter;
  bool isMultiplayer = false;

  const Character& CurrentCharacter() const { return currentCharacter_; }

  void Start() override;
  // Requests the selected avatar's bundle.
  void FetchDlc();
  // The owner's copy tells the other devices which avatar it wears.
  void SpawnRemotePlayerCharacter();
  // On another device's copy: dresses it in the avatar the record names, if the game knows it.
  void SpawnRemotePlayerCharacterRPC(const std::string& data);
  // The bundle has arrived: dresses the avatar in its model.
  void OnASsetDownload(DownloadContent& _content);
  // Puts obj and its active descendants on the layer "Player".
  static void SetLayerRecursively(sky::GameObject* obj);

  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;

  // The downloaded model the avatar wears; null while it wears the built-in rig.
  sky::GameObject* dressedModel() const { return model_.Get(); }
  // The name of the avatar worn (empty while nothing has been dressed).
  const std::string& wornAvatar() const { return worn_; }

  void Fields(sky::FieldVisitor& v) override {
    v("LocalCharacter", LocalCharacter);
    v("isMultiplayer", isMultiplayer);
  }

  static constexpr const char* kPelvisName = "Base HumanPelvis";
  static constexpr const char* kPlayerLayer = "Player";
  static constexpr const char* kSpawnRemotePlayerCharacterRPC = "SpawnRemotePlayerCharacterRPC";

 private:
  bool Owned() const;
  void RequestAvatar(const KestrixInventoryResponse& avatar);
  // Whatever happened, the avatar is ready to fly: movement on, the run started in single play, the rig's
  // pelvis for the effects.
  void FinishDressing();
  // The built-in rig is the avatar (its bundle could not be had, or none was named).
  void WearBuiltInRig(const std::string& why);
  void HideRigBody();
  void RefuseRemote(const std::string& why);

  Character currentCharacter_;
  sky::Ref<sky::GameObject> model_;
  std::string worn_;
  // The avatar being dressed, so a late answer for an earlier request cannot undo a later one.
  std::string requested_;
  bool remoteDressed_ = false;
  bool remoteRefusalLogged_ = false;
};

}  // namespace skyvane
