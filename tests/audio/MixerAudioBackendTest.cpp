// The real mix, captured by SDL's disk driver while it plays in real time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSourcePlayer.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/core/Log.h"
#include "tests/audio/TestSound.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

constexpr int kPeriod = 100;          // 441 Hz at 44.1 kHz
// 10000 frames, or about 0.23 s at 44.1 kHz.
constexpr int kClipFrames = 100 * kPeriod;  // whole periods: looping joins without a seam
constexpr double kAmplitude = 0.5;

// Sets an environment variable for one scope and puts the earlier state back afterwards. It must
// be created before the audio device is opened, since SDL chooses its driver at that point.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set before, which is different from being set
    // to an empty value, so it is removed again.
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Kept as a pointer without a copy, so the name must outlive this object; the callers here pass
  // string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Waits in real time, because the mixer plays on its own clock, and keeps updating the output
// meanwhile as a game loop would. The steady clock is immune to changes of the system time.
void Wait(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    AudioOutput::Update(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class MixerDiskTest : public testing::Test {
 protected:
  // Opens the disk driver, lets `play` start sounds, listens for `seconds`, and returns the stereo frames mixed.
  std::vector<int16_t> Listen(const std::function<void(AudioSourcePlayer&)>& play, double seconds,
                              const std::function<void(AudioSourcePlayer&)>& after = {}) {
    // A separate file for each session, so a test that listens several times does not overwrite
    // its earlier recording.
    auto file = dir_.path() / ("mix" + std::to_string(++sessions_) + ".raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv output("SDL_DISKAUDIOFILE", file.string());
    IAudioBackend& out = AudioOutput::OpenDevice();
    EXPECT_EQ(out.name(), "disk");
    auto* mixer = dynamic_cast<MixerAudioBackend*>(&out);
    // The calculations below assume 44.1 kHz stereo: Rms and the loop test step two values per
    // frame and count clip frames without resampling.
    EXPECT_TRUE(mixer && mixer->frequency() == 44100 && mixer->channels() == 2);
    {
      // The source lives in an inner block so that it is gone before the output is closed.
      AudioSourcePlayer source("Music");
      play(source);
      Wait(seconds);
      if (after) after(source);
    }
    // Must come before the file is read, so that the driver has finished writing and closed it.
    AudioOutput::Close();
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The raw file is 16-bit samples with the channels interleaved, hence two bytes for each
    // value.
    std::vector<int16_t> mix(bytes.size() / 2);
    std::memcpy(mix.data(), bytes.data(), mix.size() * 2);
    return mix;
  }

  // Index of the first value that is not silence, moved back to the left channel of its frame so
  // that later steps of two stay on that channel. An all-silent mix returns its size.
  static size_t FirstSound(const std::vector<int16_t>& mix) {
    for (size_t i = 0; i < mix.size(); ++i) {
      if (mix[i] != 0) return i - i % 2;
    }
    return mix.size();
  }

  // Root mean square of the left channel over most of one clip's length, from where sound begins.
  static double Rms(const std::vector<int16_t>& mix) {
    size_t start = FirstSound(mix);
    // 9000 frames, which are 90 whole periods, so the mean does not depend on the phase it starts
    // in and stays clear of the clip's end. A recording that is too short returns -1, which no
    // comparison here accepts.
    size_t frames = kClipFrames * 9 / 10;
    if (start + frames * 2 > mix.size()) return -1.0;
    double sum = 0.0;
    for (size_t f = 0; f < frames; ++f) sum += std::pow(mix[start + 2 * f], 2.0);
    return std::sqrt(sum / frames);
  }

  test::TempDir dir_;
  int sessions_ = 0;
  std::shared_ptr<AudioClip> tone_ = AudioClip::LoadMemory(
      [] {
        // Static because the span returned from the lambda points into this string, which must
        // still exist when LoadMemory reads it.
        static std::string wav = test::MakeWav(test::Sine(kClipFrames, kPeriod, kAmplitude), 44100, 1, 16);
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
      }(),
      "tone");
};

TEST_F(MixerDiskTest, VolumeScalesTheMixAndMuteSilencesIt) {
  // Both start with the opposite of what is expected, so a callback that never ran fails the test.
  bool playingAtStart = false, playingAfterEnd = true;
  auto full = Listen(
      [&](AudioSourcePlayer& s) {
        s.SetClip(tone_);
        s.Play();
        playingAtStart = s.isPlaying();
      },
      0.6, [&](AudioSourcePlayer& s) { playingAfterEnd = s.isPlaying(); });
  EXPECT_TRUE(playingAtStart);
  EXPECT_FALSE(playingAfterEnd) << "a 0.23 s clip is over after 0.6 s";
  double fullRms = Rms(full);
  // A sine's root mean square is its peak divided by the square root of 2: 0.5 * 32767 / 1.414 is
  // about 11585.
  EXPECT_NEAR(fullRms, kAmplitude * 32767 / std::sqrt(2.0), 150);

  auto half = Listen(
      [&](AudioSourcePlayer& s) {
        s.SetClip(tone_);
        s.SetVolume(0.5f);
        s.Play();
      },
      0.4);
  // Compared with the measured full volume and not with theory, so that a common deviation of the
  // mixer cancels out.
  EXPECT_NEAR(Rms(half) / fullRms, 0.5, 0.01);

  auto muted = Listen(
      [&](AudioSourcePlayer& s) {
        s.SetClip(tone_);
        s.SetMute(true);
        s.Play();
        s.PlayOneShot(tone_);
      },
      0.4);
  // 17640 values are 0.2 s of stereo, half the listening time. An empty recording would otherwise
  // pass the silence check below.
  EXPECT_GT(muted.size(), 44100u / 5 * 2) << "the device ran while the muted sounds played";
  EXPECT_EQ(FirstSound(muted), muted.size()) << "muted output must be exact silence";
}

TEST_F(MixerDiskTest, ALoopingClipJoinsItselfWithoutAGap) {
  auto mix = Listen(
      [&](AudioSourcePlayer& s) {
        s.SetClip(tone_);
        s.SetLoop(true);
        s.Play();
      },
      1.2);
  size_t start = FirstSound(mix);
  // Three loops are 30000 frames, about 0.68 s, well within the 1.2 s recorded even if the device
  // starts late.
  const size_t frames = 3 * kClipFrames;
  ASSERT_LE(start + frames * 2, mix.size()) << "less than three loops were mixed";
  auto pcm = tone_->pcm();
  int worst = 0;
  for (size_t f = 0; f < frames; ++f) {
    // The clip is mono, so both channels must follow the same samples. The index wraps at the
    // clip's length, and a gap or a repeated frame at a seam would shift everything after it and
    // show as a large difference.
    for (int c = 0; c < 2; ++c) worst = std::max(worst, std::abs(mix[start + 2 * f + c] - pcm[f % kClipFrames]));
  }
  EXPECT_LE(worst, 2) << "the mix strays from the clip repeated back to back";
}

TEST_F(MixerDiskTest, OverlappingOneShotsAddUp) {
  auto mix = Listen(
      [&](AudioSourcePlayer& s) {
        s.SetVolume(0.5f);
        s.PlayOneShot(tone_);
        s.PlayOneShot(tone_);
      },
      0.4);
  // Two in-phase copies at half volume sound like one at full volume.
  EXPECT_NEAR(Rms(mix), kAmplitude * 32767 / std::sqrt(2.0), 150);
}

// A driver name SDL does not know stands for a machine without sound. The game must go on with the
// dummy driver and say so in the log.
TEST(MixerFallback, WithNoUsableDeviceTheGameRunsOnTheDummyDriver) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-sound-driver");
  LogCapture log;
  IAudioBackend& out = AudioOutput::OpenDevice();
  EXPECT_EQ(out.name(), "dummy");
  EXPECT_TRUE(log.Contains("playing silently on the dummy driver"));
  {
    // 4410 frames last 0.1 s, well under the wait below, so the blip must end: the dummy driver
    // has to keep time even though nothing is heard.
    auto clip = AudioClip::FromPcm("blip", 44100, 1, std::vector<int16_t>(4410, 8000));
    AudioSourcePlayer source("SFX");
    source.PlayOneShot(clip);
    EXPECT_TRUE(source.isPlaying());
    Wait(0.5);
    EXPECT_FALSE(source.isPlaying());
  }
  AudioOutput::Close();
}

}  // namespace
}  // namespace sky
