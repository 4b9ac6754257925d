// The game-facing side of the score-server client, as far as start-up needs it: the list of downloadable
// environments and the start-up content download that fills the loading screen's progress bar, raises the
// login event and switches the loading character to its second animation. One per run of the program; it is
// kept across scene loads, and a later one (the first scene loaded again) removes itself.
#pragma once

#include <string>
#include <vector>

#include "platform/content/ContentOperation.h"
#include "platform/core/Core.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace skyvane {

class APIController : public sky::Behaviour {
 public:
  static inline sky::EngineLocal<bool> isCreated;

  // Catalogue keys of the downloadable environments, in the order the track plays them.
  std::vector<std::string> Environments;
  // The loading screen's progress display; any of them may be absent.
  sky::Ref<sky::Text> progressText;
  sky::Ref<sky::Slider> progressSlider;
  sky::Ref<sky::GameObject> slider;
  // Copied from the game constants on the first frame.
  sky::SecretString accessToken;
  // Where the content catalogue is read from when none has been read yet; empty: the catalogue installed
  // with the game's content ("bundles/catalog.json" under the content folders).
  std::string catalogueUrl;

  // Starts the start-up download of the environments. Each call runs on its own.
  void DependencyDownloadCaller();
  void ShowServerError(const std::string& error, bool isSuccess);

  // True once a start-up download has got as far as raising the login event: the environments the first
  // run needs are on disk (or their download has failed and been reported), and the menu may follow.
  bool startupContentReady() const { return startupContentReady_; }

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kInstalledCatalogue = "bundles/catalog.json";
  // The avatar list's class: while one is in the loaded scenes, the download waits for its first avatars.
  static constexpr const char* kAvatarListType = "NFTSelectionUIController";
  static constexpr float kFirstSliderValue = 0.1f;
  static constexpr float kSettleSeconds = 2.0f;
  static constexpr float kBetweenDownloadsSeconds = 1.0f;

 protected:
  friend struct sky::ComponentAccess;
  APIController() = default;

 private:
  sky::Routine DownloadDependencies();
  // Reads the catalogue when nobody has; waits for a read already under way.
  sky::Routine EnsureCatalogue();
  void ShowProgress(float progress);
  bool AvatarListPresent() const;

  bool startupContentReady_ = false;
  sky::ContentOperationPtr catalogueLoad_;
};

}  // namespace skyvane
