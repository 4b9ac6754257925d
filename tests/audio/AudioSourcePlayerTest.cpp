// What a source plays, heard through the headless output's record.
#include <gtest/gtest.h>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSourcePlayer.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/core/Log.h"

namespace sky {
namespace {

using Kind = AudioPlayRecord::Kind;

// At 1000 Hz mono one frame is one millisecond, so 0.25 s gives exactly 250 frames. The constant
// sample value does not matter, since these tests look at voices and records and not at the sound.
std::shared_ptr<AudioClip> Clip(const char* name, double seconds) {
  return AudioClip::FromPcm(name, 1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 1000));
}

// Each test gets a new headless output whose time moves when Advance is called, so clip ends can
// be hit exactly and without waiting. Records hold what was started and stopped; voices hold what
// is sounding now.
class AudioSourcePlayerTest : public testing::Test {
 protected:
  void SetUp() override { out_ = &AudioOutput::UseHeadless(); }
  void TearDown() override { AudioOutput::Close(); }
  void Advance(double seconds) { AudioOutput::Update(seconds); }
  const AudioRecordRing& records() { return out_->records(); }
  // Counts voices that could be heard: a muted voice or one at zero volume still exists in
  // voices() but does not count.
  int Audible() {
    int n = 0;
    for (const auto& v : out_->voices()) n += (!v.mute && v.volume > 0.0f) ? 1 : 0;
    return n;
  }

  // Not owned. It is valid until the output is closed or replaced, so a test that switches outputs
  // must set it again.
  HeadlessAudioBackend* out_ = nullptr;
  std::shared_ptr<AudioClip> jingle_ = Clip("gameover", 1.0);
  std::shared_ptr<AudioClip> coin_ = Clip("coin", 0.25);
};

TEST_F(AudioSourcePlayerTest, AClipPlaysForItsLengthUnlessItLoops) {
  AudioSourcePlayer music("Music");
  music.SetClip(jingle_);
  music.SetVolume(0.55f);
  music.Play();
  ASSERT_EQ(records().size(), 1u);
  // Refers into the record ring itself, so its fields are checked before anything more is played.
  const AudioPlayRecord& play = records().back();
  EXPECT_EQ(play.kind, Kind::Play);
  EXPECT_EQ(play.source, "Music");
  EXPECT_EQ(play.clip, "gameover");
  EXPECT_FLOAT_EQ(play.volume, 0.55f);
  EXPECT_FALSE(play.mute);
  EXPECT_FALSE(play.loop);

  Advance(0.9);
  EXPECT_TRUE(music.isPlaying());
  // Reaches exactly 1.0 s, the clip's length, and the voice must count as finished at that moment,
  // not one update later.
  Advance(0.1);
  EXPECT_FALSE(music.isPlaying());

  music.SetLoop(true);
  music.Play();
  // Ten times the clip's length: a looping voice ends through Stop, not through time.
  Advance(10.0);
  EXPECT_TRUE(music.isPlaying());
  music.Stop();
  EXPECT_FALSE(music.isPlaying());
  EXPECT_EQ(records().back().kind, Kind::Stop);
  EXPECT_TRUE(records().back().loop);
}

TEST_F(AudioSourcePlayerTest, PlayRestartsTheMainVoiceAndLeavesOneShotsRinging) {
  AudioSourcePlayer sfx("SFX");
  sfx.SetClip(jingle_);
  sfx.Play();
  sfx.PlayOneShot(coin_);
  sfx.PlayOneShot(coin_, 0.5f);
  Advance(0.5);
  sfx.Play();  // cuts the first jingle, starts it again
  EXPECT_EQ(out_->voices().size(), 1u) << "the 0.25 s coins ended, only the new jingle plays";
  Advance(0.75);
  EXPECT_TRUE(sfx.isPlaying()) << "restarted from the start, so 0.25 s remain";
  Advance(0.25);
  EXPECT_FALSE(sfx.isPlaying());

  // Four plays are the two jingles and two coins. The one stop is the jingle cut by the second
  // Play: sounds that run out by themselves leave no stop record.
  int plays = 0, stops = 0;
  for (const auto& r : records()) (r.kind == Kind::Play ? plays : stops)++;
  EXPECT_EQ(plays, 4);
  EXPECT_EQ(stops, 1);
}

// Each one-shot gets a voice of its own, with source volume times scale limited to 1. At volume
// 0.5 the scales 1, 0.5 and 4 give 0.5, 0.25 and 2, the last cut to 1. The source counts as
// playing while one-shots sound, even without a main clip.
TEST_F(AudioSourcePlayerTest, OneShotsOverlapAtSourceVolumeTimesScale) {
  AudioSourcePlayer sfx("SFX");
  sfx.SetVolume(0.5f);
  for (float scale : {1.0f, 0.5f, 4.0f}) sfx.PlayOneShot(coin_, scale);
  ASSERT_EQ(out_->voices().size(), 3u);
  EXPECT_FLOAT_EQ(out_->voices()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(out_->voices()[1].volume, 0.25f);
  EXPECT_FLOAT_EQ(out_->voices()[2].volume, 1.0f) << "gain never exceeds full scale";
  for (const auto& v : out_->voices()) EXPECT_TRUE(v.oneShot);
  EXPECT_TRUE(sfx.isPlaying());
  Advance(0.25);
  EXPECT_FALSE(sfx.isPlaying());
}

TEST_F(AudioSourcePlayerTest, MuteSilencesEverythingPlayingWithoutRestartingIt) {
  AudioSourcePlayer music("Music");
  music.SetClip(jingle_);
  music.SetLoop(true);
  music.SetMute(true);
  music.Play();
  music.PlayOneShot(coin_);
  EXPECT_TRUE(records().front().mute);
  EXPECT_EQ(Audible(), 0);
  EXPECT_TRUE(music.isPlaying()) << "a muted source still plays, unheard";

  // Short enough that the 0.25 s coin is still sounding, so unmuting must bring back both voices.
  Advance(0.1);
  music.SetMute(false);
  EXPECT_EQ(Audible(), 2);
  EXPECT_EQ(records().size(), 2u) << "unmuting must not start anything again";
  // The start time is still that of the first Play, which shows that the voice went on running
  // while muted.
  EXPECT_DOUBLE_EQ(out_->voices()[0].startTime, 0.0);

  // Volume, like mute, reaches voices already sounding, unlike the loop flag, which is taken when
  // Play is called.
  music.SetVolume(0.0f);
  EXPECT_EQ(Audible(), 0);
}

// Setting a different clip ends the main voice and does not start the new one; that takes another
// Play.
TEST_F(AudioSourcePlayerTest, AnotherClipStopsTheMainVoiceAndLoopIsReadAtPlay) {
  AudioSourcePlayer music("Music");
  music.SetClip(jingle_);
  music.SetLoop(true);
  music.Play();
  music.SetClip(coin_);
  EXPECT_FALSE(music.isPlaying());
  music.SetLoop(false);
  music.Play();
  EXPECT_EQ(records().back().clip, "coin");
  EXPECT_FALSE(records().back().loop);
  music.SetClip(coin_);  // the same clip again changes nothing
  EXPECT_TRUE(music.isPlaying());
}

// Two plays without a clip and a null one-shot share a single warning, so a call repeated each
// frame does not flood the log.
TEST_F(AudioSourcePlayerTest, NothingToPlayIsLoggedOnceAndPlaysNothing) {
  AudioSourcePlayer sfx("SFX");
  LogCapture log;
  sfx.Play();
  sfx.Play();
  sfx.PlayOneShot(nullptr);
  EXPECT_FALSE(sfx.isPlaying());
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("Audio source \"SFX\""));
}

// The inner block ends the source's life while both sounds are still playing. The looping voice
// would otherwise have nobody left to stop it.
TEST_F(AudioSourcePlayerTest, ASourceGoingAwayStopsItsSounds) {
  {
    AudioSourcePlayer music("Music");
    music.SetClip(jingle_);
    music.SetLoop(true);
    music.Play();
    music.PlayOneShot(coin_);
  }
  EXPECT_TRUE(out_->voices().empty());
}

TEST_F(AudioSourcePlayerTest, SwitchingTheOutputLeavesSourcesSafe) {
  AudioSourcePlayer music("Music");
  music.SetClip(jingle_);
  music.Play();
  // Replaces the output while the source still remembers a voice from the old one. The fixture's
  // pointer has to follow, because it referred to the old output.
  out_ = &AudioOutput::UseHeadless();
  EXPECT_FALSE(music.isPlaying()) << "the old output's voices went with it";
  music.Play();
  EXPECT_TRUE(music.isPlaying());
  // The new output starts with an empty record, so it holds just the second Play.
  EXPECT_EQ(records().size(), 1u);
}

}  // namespace
}  // namespace sky
