/*
 * Plays voices through SDL_mixer, with mixerChannels_ recording which voice and clip each mixer
 * channel carries. Play converts the clip to the device's format if that has not been done for
 * this device, finds or adds a free channel, and starts it. The other calls look the channel up by
 * voice id and ignore ids they do not find. A clip stays referenced by its channel entry until the
 * channel is stopped, reused or seen finished by Update, because the mixer reads the converted
 * bytes directly.
 */
#include "platform/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include <atomic>
#include <cmath>

#include "platform/core/Log.h"

namespace sky {

namespace {
constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkFrames = 1024;
constexpr int kInitialChannels = 32;
// Enough for every overlapping effect a busy run makes; past it a new one-shot is dropped, not the music.
constexpr int kMaxChannels = 256;

// Distinguishes one opened device from the next, so a clip converted for an earlier device is converted again.
std::atomic<uint64_t> g_deviceSerial{0};

// Hangs on the clip through backendData. The chunk points into bytes, so bytes must not be resized
// once the chunk is filled in.
struct ConvertedClip {
  uint64_t deviceSerial = 0;
  std::vector<Uint8> bytes;
  Mix_Chunk chunk{};
};

// Maps 0..1 to the mixer's whole steps, where MIX_MAX_VOLUME is 128: 0.5 gives 64. Mute gives 0
// and leaves the channel running.
int MixerVolume(float volume, bool mute) {
  if (mute) return 0;
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool OpenMixer(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kChunkFrames) != 0) {
    error = Mix_GetError();
    // SDL counts subsystem starts, so a failed open gives back its own; after a success the
    // destructor does it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open() {
  std::string error;
  if (!OpenMixer(error)) {
    Log::Warning(fmt::format("No sound device opened ({}); playing silently on the dummy driver", error));
    // An explicit SDL_AUDIODRIVER outranks a normal hint, hence the override; it is reset once the driver is up so
    // the next open tries a real device again.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool opened = OpenMixer(error);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) {
      Log::Error(fmt::format("Sound is off: even the dummy sound driver failed ({})", error));
      return nullptr;
    }
  }
  std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
  // Reads back what the mixer really runs at, since ChunkFor converts clips to these values.
  Mix_QuerySpec(&backend->frequency_, &backend->format_, &backend->channels_);
  const char* driver = SDL_GetCurrentAudioDriver();
  backend->driver_ = driver != nullptr ? driver : "unknown";
  // Incremented before use, so a real serial is never 0, the value of a ConvertedClip not yet
  // filled in.
  backend->deviceSerial_ = ++g_deviceSerial;
  // Sized by the count the mixer reports, so that indexes here and channel numbers there stay the
  // same.
  backend->mixerChannels_.resize(Mix_AllocateChannels(kInitialChannels));
  Log::Info(fmt::format("Sound output: {} at {} Hz, {} channels", backend->driver_, backend->frequency_,
                        backend->channels_));
  return backend;
}

// Playback is halted and the device closed first; the channel entries, and the clips they hold,
// are destroyed only after this body has run.
MixerAudioBackend::~MixerAudioBackend() {
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Callers must test for -1 before passing the result on, because SDL_mixer takes channel -1 to
// mean all channels. Empty entries carry voice 0, which NextVoiceId does not hand out at the start
// of its count.
int MixerAudioBackend::FindChannel(VoiceId id) const {
  for (size_t i = 0; i < mixerChannels_.size(); ++i) {
    if (mixerChannels_[i].voice == id) return static_cast<int>(i);
  }
  return -1;
}

// Asks the mixer rather than the entries, so a channel that finished since the last Update can be
// reused at once. When all are busy the count doubles, 32 to 64 to 128 to 256, and the first new
// channel is the old count. Returns -1 at the limit or when the mixer added none.
int MixerAudioBackend::FreeChannel() {
  for (size_t i = 0; i < mixerChannels_.size(); ++i) {
    if (Mix_Playing(static_cast<int>(i)) == 0) return static_cast<int>(i);
  }
  int count = static_cast<int>(mixerChannels_.size());
  if (count >= kMaxChannels) return -1;
  mixerChannels_.resize(Mix_AllocateChannels(std::min(count * 2, kMaxChannels)));
  return count < static_cast<int>(mixerChannels_.size()) ? count : -1;
}

const void* MixerAudioBackend::ChunkFor(const AudioClip& clip) {
  // The cast holds only while whatever sits in backendData is a ConvertedClip.
  auto* cached = static_cast<ConvertedClip*>(clip.backendData().get());
  if (cached != nullptr && cached->deviceSerial == deviceSerial_) return &cached->chunk;

  auto converted = std::make_shared<ConvertedClip>();
  converted->deviceSerial = deviceSerial_;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(clip.channels()), clip.frequency(), format_,
                         static_cast<Uint8>(channels_), frequency_);
  if (stream == nullptr) {
    Log::Error(fmt::format("Sound \"{}\" cannot be converted for the device: {}", clip.name(), SDL_GetError()));
    return nullptr;
  }
  auto pcm = clip.pcm();
  SDL_AudioStreamPut(stream, pcm.data(), static_cast<int>(pcm.size_bytes()));
  // Without the flush the converter may hold back the last samples, and the size asked for next
  // would be too small.
  SDL_AudioStreamFlush(stream);
  converted->bytes.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
  int got = SDL_AudioStreamGet(stream, converted->bytes.data(), static_cast<int>(converted->bytes.size()));
  SDL_FreeAudioStream(stream);
  // A failed read returns -1, which becomes 0 bytes here and is caught by the empty test below.
  converted->bytes.resize(static_cast<size_t>(std::max(got, 0)));
  if (converted->bytes.empty()) {
    Log::Error(fmt::format("Sound \"{}\" came out empty after conversion", clip.name()));
    return nullptr;
  }
  converted->chunk.allocated = 0;  // the bytes belong to us, not to the mixer
  converted->chunk.abuf = converted->bytes.data();
  converted->chunk.alen = static_cast<Uint32>(converted->bytes.size());
  // The chunk stays at full volume because one clip can play on several channels, each with its
  // own volume.
  converted->chunk.volume = MIX_MAX_VOLUME;
  clip.backendData() = converted;
  return &converted->chunk;
}

bool MixerAudioBackend::Play(VoiceId id, const VoiceStart& start) {
  if (!start.clip) return false;
  auto* chunk = static_cast<Mix_Chunk*>(const_cast<void*>(ChunkFor(*start.clip)));
  if (chunk == nullptr) return false;
  int channel = FreeChannel();
  if (channel < 0) {
    Log::Warning(fmt::format("All {} sound channels are busy; \"{}\" on {} is dropped", kMaxChannels,
                             start.clip->name(), start.source));
    return false;
  }
  // Volume first, so the first mixed block already has it.
  Mix_Volume(channel, MixerVolume(start.volume, start.mute));
  // The mixer counts repeats: -1 loops without end and 0 plays once.
  if (Mix_PlayChannel(channel, chunk, start.loop ? -1 : 0) < 0) {
    Log::Warning(fmt::format("Sound \"{}\" did not start: {}", start.clip->name(), Mix_GetError()));
    return false;
  }
  // Recorded only after a successful start; overwriting the entry lets go of the finished clip
  // that used this channel before.
  mixerChannels_[channel] = {id, start.clip};
  return true;
}

void MixerAudioBackend::Stop(VoiceId id) {
  int channel = FindChannel(id);
  if (channel < 0) return;
  // Halting comes before clearing the entry, which may drop the last reference to the bytes being
  // played.
  Mix_HaltChannel(channel);
  mixerChannels_[channel] = {};
}

void MixerAudioBackend::SetGain(VoiceId id, float volume, bool mute) {
  int channel = FindChannel(id);
  if (channel >= 0) Mix_Volume(channel, MixerVolume(volume, mute));
}

bool MixerAudioBackend::IsPlaying(VoiceId id) {
  int channel = FindChannel(id);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

void MixerAudioBackend::Update(double) {
  // Let go of clips whose channel has finished, so a clip nobody else holds can be freed.
  for (size_t i = 0; i < mixerChannels_.size(); ++i) {
    if (mixerChannels_[i].voice != 0 && Mix_Playing(static_cast<int>(i)) == 0) mixerChannels_[i] = {};
  }
}

std::unique_ptr<IAudioBackend> OpenDeviceAudioBackend() { return MixerAudioBackend::Open(); }

}  // namespace sky
