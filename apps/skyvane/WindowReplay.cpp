/*
 * Turns a recording file into the settings and input of one run. Load fills the session that the
 * later calls read, so it comes first. PrepareSavedData redirects the data directory before the
 * store is opened again, and Start gives the input away, so each Load feeds one Start.
 */
#include "apps/skyvane/WindowReplay.h"

#include "game/bot/RunRecorder.h"
#include "game/bot/SessionStateHash.h"
#include "game/core/GamePreferences.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane::window {

bool WindowReplay::Load(const std::string& path, std::string& error) {
  recording_ = sky::InputRecording::ReadFile(path, error);
  if (!recording_) return false;
  std::optional<bot::RecordedSession> session = bot::RecordedSession::FromJson(recording_->about, error);
  if (!session) {
    // Without this reset, a failed Load would leave input behind that Start would still play.
    recording_.reset();
    return false;
  }
  session_ = std::move(*session);
  return true;
}

bool WindowReplay::PrepareSavedData(std::string& error) {
  data_ = std::make_unique<sky::ScratchDataDir>();
  if (data_->path().empty()) {
    error = "could not make a folder for the replay's saved data";
    return false;
  }
  sky::SetUserDataDirectory(data_->path());
  sky::PlayerPrefs::Close();  // the next use opens the store in the replay's folder
  if (session_.skipTutorial) sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
  return true;
}

sky::EngineOptions WindowReplay::EngineOptionsFor() const {
  sky::EngineOptions options;
  options.seed = session_.seed;
  return options;
}

void WindowReplay::Start(sky::Engine& engine) {
  if (session_.autoplay) engine.GetOrAddSystem<bot::RunRecorder>();
  // Moving out of an optional leaves it engaged, so the reset after this makes a second Start skip
  // the replayer.
  if (recording_) engine.GetOrAddSystem<sky::InputReplayer>().Play(std::move(*recording_));
  recording_.reset();
  if (session_.scene.empty()) sky::SceneManager::LoadSceneAsync(0);
  else sky::SceneManager::LoadSceneAsync(session_.scene);
}

// With 600 recorded frames this turns true at frameCount 600 and stays true if the count runs past
// it.
bool WindowReplay::Done(const sky::Engine& engine) const { return engine.time().frameCount >= session_.frames; }

std::string WindowReplay::Summary(const sky::Engine& engine) const {
  sky::Json line = sky::Json::object();
  line["replay"] = true;
  line["frames"] = engine.time().frameCount;
  line["stateHash"] = bot::StateHashText(bot::SessionStateHash());
  return line.dump();
}

}  // namespace skyvane::window
