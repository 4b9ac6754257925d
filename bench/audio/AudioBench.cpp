// Cost of what the game does with sound every frame: fire one-shots, ask whether a source plays, and tick the
// output. Runs on the real mixer (dummy driver, so no speaker is needed) and on the headless output; "allocs"
// is heap allocations per iteration once the pools have warmed up, and must stay 0 on the mixer (the headless
// output allocates for its test record).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSourcePlayer.h"
#include "platform/core/Log.h"
#include "tests/support/AllocationCounter.h"

namespace sky {
namespace {

std::shared_ptr<AudioClip> Blip() {
  // 5 ms: short enough that finished one-shots are recycled during the run.
  return AudioClip::FromPcm("blip", 44100, 1, std::vector<int16_t>(220, 4000));
}

void OpenMixer() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log::SetConsole(false);
  AudioOutput::OpenDevice();
}

// A frame of a busy run: two effects fire, the music is polled, the output ticks.
void BM_FrameWithEffects(benchmark::State& state) {
  if (state.range(0) == 0) OpenMixer(); else AudioOutput::UseHeadless();
  auto clip = Blip();
  AudioSourcePlayer music("Music"), sfx("SFX");
  music.SetClip(clip);
  music.SetLoop(true);
  music.Play();
  for (int i = 0; i < 64; ++i) sfx.PlayOneShot(clip);  // warm the channel pool and the one-shot list
  uint64_t before = test::AllocationCount();
  int frame = 0;
  for (auto _ : state) {
    sfx.PlayOneShot(clip, 0.8f);
    sfx.PlayOneShot(clip);
    benchmark::DoNotOptimize(music.isPlaying());
    AudioOutput::Update(1.0 / 60.0);
    // The loop runs far faster than real time, so the mixer's effects would never end; a stop now and then stands
    // in for them finishing, as they would within a few frames of play.
    if (++frame % 16 == 0) sfx.Stop();
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(test::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(state.range(0) == 0 ? std::string(AudioOutput::Get().name()) : "headless");
  AudioOutput::Close();
}
BENCHMARK(BM_FrameWithEffects)->Arg(0)->Arg(1);

void BM_MuteToggle(benchmark::State& state) {
  OpenMixer();
  auto clip = Blip();
  AudioSourcePlayer sfx("SFX");
  for (int i = 0; i < 8; ++i) sfx.PlayOneShot(clip);
  bool mute = false;
  uint64_t before = test::AllocationCount();
  for (auto _ : state) sfx.SetMute(mute = !mute);
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(test::AllocationCount() - before), benchmark::Counter::kAvgIterations);
  AudioOutput::Close();
}
BENCHMARK(BM_MuteToggle);

}  // namespace
}  // namespace sky
