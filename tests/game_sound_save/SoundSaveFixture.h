// A headless engine with its own preferences store in a temp folder and a headless sound output that records
// every play, so a test can set the device's settings and then check what was heard.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {

class SoundSaveTest : public sky::test::EngineTest {
 protected:
  SoundSaveTest() : out(sky::AudioOutput::UseHeadless()) {}
  ~SoundSaveTest() override {
    sky::AudioOutput::Close();
  }

  // What the app does when it quits and starts again: the store is closed, the engine and every
  // program-wide flag start over, and only the device's files remain.
  void Restart() {
    engine.reset();
    sky::PlayerPrefs::Close();
    engine = std::make_unique<sky::Engine>();
  }

  std::vector<sky::AudioPlayRecord> Plays() const {
    std::vector<sky::AudioPlayRecord> plays;
    for (const auto& r : out.records())
      if (r.kind == sky::AudioPlayRecord::Kind::Play) plays.push_back(r);
    return plays;
  }

  sky::HeadlessAudioBackend& out;
};

}  // namespace skyvane::test
