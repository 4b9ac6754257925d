/*
 * Builds sounds in memory or on disk, loads them through AudioClip and compares the decoded 16-bit
 * samples, or the logged reason for a refusal, with what went in. WAV data is generated, so its
 * samples are known exactly; OGG data comes from the sox tool and is checked by length, format and
 * loudness. The refusal cases start from one good WAV and damage a single aspect at a time. The
 * last test feeds a folder of stored streams to the loader and depends on SKY_AUDIO_FUZZ_CORPORA
 * being defined by the build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "tests/audio/TestSound.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Returns a view, not a copy, so the string must outlive its use. A temporary passed in lasts
// until the end of the full expression, which covers the LoadMemory call but not a stored span.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(AudioClip, EveryWavSampleLayoutDecodesToTheSameSamples) {
  // The format is the WAV tag: 1 for integer PCM, 3 for IEEE float. The tolerance is in 16-bit
  // units; one 8-bit step is worth 256 of them, hence 300 in that row.
  struct Layout {
    int bits;
    int format;
    int tolerance;  // wider samples are cut to their top 16 bits; 8-bit keeps only one byte
  };
  const Layout layouts[] = {{8, 1, 300}, {16, 1, 1}, {24, 1, 2}, {32, 1, 2}, {32, 3, 1}};
  // Stereo with different channels, so a swapped or dropped channel shows.
  std::vector<double> samples;
  for (int i = 0; i < 200; ++i) {
    samples.push_back(0.5 * std::sin(i * 0.1));
    samples.push_back(-0.25);
  }
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.bits << " bits, format " << layout.format);
    auto clip = AudioClip::LoadMemory(Bytes(test::MakeWav(samples, 22050, 2, layout.bits, layout.format)), "tone");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->channels(), 2);
    // Counts frames, not values: the 400 interleaved numbers make 200 samples per channel.
    EXPECT_EQ(clip->samples(), 200);
    EXPECT_NEAR(clip->length(), 200.0 / 22050, 1e-12);
    for (size_t i = 0; i < samples.size(); ++i) {
      // Asserts instead of expecting, so a wrong layout stops at its first bad sample and does not
      // report hundreds. The -0.25 channel, for example, should decode to about -8192.
      ASSERT_NEAR(clip->pcm()[i], samples[i] * 32767, layout.tolerance) << "sample " << i;
    }
  }
}

TEST(AudioClip, OggFromSoxHasItsLengthRateAndChannels) {
  test::TempDir dir;
  auto file = dir.path() / "jingle.ogg";
  ASSERT_TRUE(test::SoxOgg(file, 22050, 2, 0.75)) << "sox could not make an OGG";
  auto clip = AudioClip::LoadFile(file);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "jingle");
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->channels(), 2);
  // Vorbis is lossy, so the length gets a tolerance here, and the samples are judged by their peak
  // instead of one by one.
  EXPECT_NEAR(clip->length(), 0.75, 0.01);
  int16_t peak = 0;
  for (int16_t v : clip->pcm()) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
  EXPECT_GT(peak, 10000) << "decoded to silence";
}

TEST(AudioClip, UnplayableDataIsRefusedWithAReason) {
  // 100 mono frames of 16 bits make 200 data bytes behind a 44-byte header. The offsets and cuts
  // below rely on that layout.
  std::string good = test::MakeWav(test::Sine(100, 10, 0.5), 8000, 1, 16);
  // Overwrites bytes in place, keeping the file's size. In the standard header the format tag is
  // at 20, the channel count at 22, the rate at 24 and the block size at 32, all little-endian.
  // Callers give the string's length because the patches contain zero bytes, which would end a C
  // string.
  auto patched = [&](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // The header alone; its data chunk still claims the samples that were cut off.
  std::string noSamples = good.substr(0, 44);
  struct Bad {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Bad cases[] = {
      {"empty", "", "neither a WAV nor an OGG"},
      {"text", "hello, this is no sound at all", "neither a WAV nor an OGG"},
      {"header only", good.substr(0, 12), "no format chunk"},
      {"no samples", noSamples, "no samples"},
      {"zero channels", patched(22, std::string("\0\0", 2)), "0 channels"},
      {"six channels", patched(22, std::string("\x06\0", 2)), "6 channels"},
      {"zero rate", patched(24, std::string("\0\0\0\0", 4)), "sample rate 0"},
      {"block size lies", patched(32, std::string("\x09\0", 2)), "block size 9"},
      {"compressed wav", patched(20, std::string("\x02\0", 2)), "unsupported sample format 2"},
      {"ogg signature, no stream", "OggS" + std::string(200, '\x01'), "not a readable Ogg Vorbis"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    // A new capture for each case, so a reason logged by an earlier one cannot satisfy this check.
    LogCapture log;
    EXPECT_FALSE(AudioClip::LoadMemory(Bytes(bad.bytes), "bad"));
    EXPECT_TRUE(log.Contains(bad.reason)) << testing::PrintToString(log.Texts());
  }
  // A data chunk that claims more than the file holds plays what is there.
  auto cut = AudioClip::LoadMemory(Bytes(good.substr(0, good.size() - 50)), "cut");
  ASSERT_TRUE(cut);
  // 50 of the 200 data bytes are gone, and the remaining 150 hold 75 samples of two bytes.
  EXPECT_EQ(cut->samples(), 75);
}

// Streams that crashed, leaked in or over-allocated in the single-header OGG decoder the game used before (found
// by fuzzing, kept as regression files): each is refused with a reason or decoded, with nothing read out of
// bounds and nothing left behind (the sanitizer pass checks both).
TEST(AudioClip, EverySoundThatEverBrokeADecoderIsRefusedOrDecodedCleanly) {
  int files = 0;
  for (const char* corpus : {"fuzz_ogg", "fuzz_wav"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SKY_AUDIO_FUZZ_CORPORA) / corpus)) {
      const std::string name = entry.path().filename().string();
      // Searching backwards from position 0 can match at the start alone, so this is a prefix
      // test. Other corpus files are skipped.
      if (name.rfind("crash-", 0) != 0 && name.rfind("leak-", 0) != 0 && name.rfind("oom-", 0) != 0) continue;
      SCOPED_TRACE(name);
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LogCapture log;
      auto clip = AudioClip::LoadMemory(Bytes(bytes), "found");
      // A refusal must log exactly one warning or error. A stream that decodes is accepted
      // whatever its content.
      if (!clip) EXPECT_EQ(log.CountLevel(LogLevel::Error) + log.CountLevel(LogLevel::Warning), 1);
      ++files;
    }
  }
  // Without this, an empty corpus folder would pass with nothing tested.
  EXPECT_GT(files, 0) << "the corpora hold the files that broke the old decoder";
}

}  // namespace
}  // namespace sky
