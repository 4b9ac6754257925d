// A recorded session played in the window (--replay FILE): the seed, frame time, scene and tutorial flag the
// recording names, fresh saved data of its own (the player's stay untouched), and every input event fed back
// at its frame, while the player's own devices are left out; it ends after the recorded frames with the same
// state hash as the session it came from.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game/bot/RecordedSession.h"
#include "platform/core/Core.h"
#include "platform/input/InputRecording.h"
#include "platform/prefs/ScratchDataDir.h"

namespace skyvane::window {

class WindowReplay {
 public:
  // Reads the recording; false (with `error`) when it cannot be replayed.
  bool Load(const std::string& path, std::string& error);
  const bot::RecordedSession& session() const { return session_; }

  // Before the engine is made: saved data in a folder of the replay's own, with the tutorial flag as recorded.
  bool PrepareSavedData(std::string& error);
  // The engine the replay drives: the recorded seed.
  sky::EngineOptions EngineOptionsFor() const;
  // Feeds the recording to the engine's input, and lets the bot's recorder watch a bot's session as the
  // headless runner does; then asks for the recorded scene.
  void Start(sky::Engine& engine);
  // Every recorded frame has been played.
  bool Done(const sky::Engine& engine) const;
  // The line printed at the end: {"replay": true, "frames": N, "stateHash": "..."}.
  std::string Summary(const sky::Engine& engine) const;

 private:
  std::optional<sky::InputRecording> recording_;
  bot::RecordedSession session_;
  std::unique_ptr<sky::ScratchDataDir> data_;
};

}  // namespace skyvane::window
