// Audio sources on objects in a running headless engine: clips by resource name, play on awake, and sounds that
// follow their object's life.
#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "tests/audio/TestSound.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Runs real components in an engine while the sound goes to the headless output, so tests can read
// what a component caused. The output is opened in the constructor, before a test creates objects,
// and closed in the derived destructor, which runs before the engine fixture is torn down.
class AudioSourceTest : public test::EngineTest {
 protected:
  AudioSourceTest() : out(AudioOutput::UseHeadless()) {
    // 0.5 s at 8 kHz, as a WAV in the content folder.
    test::WriteFile(content.path() / "resources" / "Sounds" / "coin.wav",
                    test::MakeWav(test::Sine(4000, 40, 0.5), 8000, 1, 16));
  }
  ~AudioSourceTest() override { AudioOutput::Close(); }

  HeadlessAudioBackend& out;
};

// A resource name has no extension and is relative to the resources folder. It also becomes the
// clip's name in full, folder included.
TEST_F(AudioSourceTest, ClipsLoadByResourceNamePreferringOgg) {
  auto coin = Resources::Load<AudioClip>("Sounds/coin");
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->name(), "Sounds/coin");
  EXPECT_DOUBLE_EQ(coin->length(), 0.5);
  EXPECT_EQ(Resources::Load<AudioClip>("Sounds/coin"), coin) << "one instance per name";

  // Both files answer to the same name but differ in channels, stereo OGG and mono WAV, so the
  // channel count tells which one was loaded.
  ASSERT_TRUE(test::SoxOgg(content.path() / "resources" / "Music" / "menu.ogg", 22050, 2, 0.3));
  test::WriteFile(content.path() / "resources" / "Music" / "menu.wav", test::MakeWav(test::Sine(80, 40, 0.5), 8000, 1, 16));
  auto menu = Resources::Load<AudioClip>("Music/menu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->channels(), 2) << "the OGG was taken, not the WAV";

  EXPECT_FALSE(Resources::Load<AudioClip>("Sounds/missing"));
  // The file really exists where the name below would lead, so the load fails because the name
  // leaves the resources folder and not because nothing is there.
  test::WriteFile(content.path() / "outside.wav", test::MakeWav(test::Sine(80, 40, 0.5), 8000, 1, 16));
  EXPECT_FALSE(Resources::Load<AudioClip>("../outside"));
}

// Follows one object through its life: instantiated, deactivated, activated again and destroyed.
// The source starts during Instantiate, before any step is run.
TEST_F(AudioSourceTest, APrefabSourcePlaysOnAwakeWithItsFieldsAndStopsWithItsObject) {
  WriteContent("prefabs/Speaker.json", R"({"name": "Speaker", "components": [
      {"type": "AudioSource", "clip": "Sounds/coin", "volume": 0.55, "loop": true, "mute": true}]})");
  GameObject* speaker = Instantiate(Resources::LoadPrefab("Speaker"));
  ASSERT_NE(speaker, nullptr);
  auto* source = speaker->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());
  ASSERT_EQ(out.records().size(), 1u);
  const AudioPlayRecord& play = out.records().back();
  EXPECT_EQ(play.source, speaker->name());
  EXPECT_EQ(play.clip, "Sounds/coin");
  EXPECT_FLOAT_EQ(play.volume, 0.55f);
  EXPECT_TRUE(play.mute);
  EXPECT_TRUE(play.loop);

  // Deactivating stops the sound right away and leaves a stop record, with no step in between.
  speaker->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(out.records().back().kind, AudioPlayRecord::Kind::Stop);
  // Play on an inactive object is refused with a logged message, and the request is not kept for
  // later. The restart below comes from play on awake.
  source->Play();
  EXPECT_FALSE(source->isPlaying()) << "an inactive source stays silent";
  EXPECT_TRUE(log.Contains("Audio source on \"Speaker\" is disabled or inactive"));

  speaker->SetActive(true);
  EXPECT_TRUE(source->isPlaying()) << "play on awake starts it again";
  Destroy(speaker);
  // Gives the destruction one engine step to take effect before the voices are checked. The clip
  // loops, so it cannot have ended by itself.
  Step();
  EXPECT_TRUE(out.voices().empty());
}

TEST_F(AudioSourceTest, ANonLoopingClipEndsAfterItsLengthEvenWhileTheGameIsPaused) {
  GameObject* go = GameObject::Create("SFX");
  auto* source = go->AddComponent<AudioSource>();
  // Turned off so that setting a clip and starting it stay separate: the source must be silent
  // until Play is called.
  source->set_playOnAwake(false);
  source->set_clip(Resources::Load<AudioClip>("Sounds/coin"));
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  // Stops game time. The clip must still run out, so audio has to advance by unscaled time.
  Time::set_timeScale(0.0f);
  // The 0.5 s clip lasts about 30 steps of a sixtieth of a second. It is checked one step before
  // that and one after, so rounding at the exact end does not matter.
  Step(29);
  EXPECT_TRUE(source->isPlaying());
  Step(2);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, SourcesAddedInCodeStartSilentUntilTold) {
  GameObject* go = GameObject::Create("Music");
  auto* source = go->AddComponent<AudioSource>();  // no clip yet: nothing to play on awake
  EXPECT_TRUE(out.records().empty());
  source->set_loop(true);
  // Values above full scale are limited when set, so the getter already reports 1.
  source->set_volume(2.0f);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);
  source->set_clip(Resources::Load<AudioClip>("Sounds/coin"));
  source->Play();
  // Played next to the main voice, not in its place, which makes two voices. Mute must then reach
  // both.
  source->PlayOneShot(Resources::Load<AudioClip>("Sounds/coin"), 0.5f);
  ASSERT_EQ(out.voices().size(), 2u);
  source->set_mute(true);
  for (const auto& v : out.voices()) EXPECT_TRUE(v.mute);
  // Ends the one-shot as well as the main voice. No time has passed since they started, so neither
  // can have run out by itself.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace sky
