/*
 * Plays voices through the browser's Web Audio. The JavaScript functions share one object on
 * Module, holding the audio context, a map of sample buffers by buffer id and a map of playing
 * voices by voice id. A clip is uploaded on its first play and its buffer id kept with the clip;
 * each play then builds a new source and gain node around that buffer. sky_audio_open must have
 * succeeded before an upload or a play, while the other calls tolerate a closed output.
 */
#include "platform/audio/WebAudioBackend.h"

#include <emscripten.h>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

namespace {

// Returns the sample rate as a whole number, or 0 when the browser lacks the API. The listeners
// sit on window in the capture phase, so a handler further down the page that stops the event does
// not hide the gesture from them.
EM_JS(int, sky_audio_open, (), {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  const audio = { ctx: new Context(), buffers: new Map(), voices: new Map() };
  Module["skyvaneAudio"] = audio;
  // Audio may only start after a gesture on the page: the first one resumes it.
  const resume = () => {
    if (audio.ctx.state !== "suspended") return;
    audio.ctx.resume().catch(() => {});
  };
  for (const type of ["keydown", "pointerdown", "touchstart"]) window.addEventListener(type, resume, true);
  return audio.ctx.sampleRate | 0;
});

EM_JS(void, sky_audio_close, (), {
  const audio = Module["skyvaneAudio"];
  if (!audio) return;
  audio.ctx.close().catch(() => {});
  delete Module["skyvaneAudio"];
});

// HEAP16 is indexed in 16-bit units, so the byte address is halved. Interleaved samples are split
// by channel: in stereo, frame 3 of channel 1 is read at base + 3 * 2 + 1 = base + 7. Dividing by
// 32768 maps -32768 to -1.0 and 16384 to 0.5.
EM_JS(void, sky_audio_upload, (int id, const int16_t* pcm, int frames, int channels, int rate), {
  const audio = Module["skyvaneAudio"];
  const buffer = audio.ctx.createBuffer(channels, frames, rate);
  const base = pcm >> 1;
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = HEAP16[base + i * channels + c] / 32768;
  }
  audio.buffers.set(id, buffer);
});

// A clip can outlive the output, so its release may arrive after the shared object is gone.
EM_JS(void, sky_audio_release, (int id), {
  const audio = Module["skyvaneAudio"];
  if (audio) audio.buffers.delete(id);
});

// Returns 0 when the buffer is unknown, 1 when started, and 2 when a one-time sound is skipped
// because the context is not running; otherwise such sounds would pile up and burst out together
// on resume. A loop is started anyway and is heard once the context resumes. The ended handler
// compares entries, so a late event from an old source cannot remove a newer voice under the same
// id.
EM_JS(int, sky_audio_play, (double voice, int buffer, double gain, int loop), {
  const audio = Module["skyvaneAudio"];
  const data = audio.buffers.get(buffer);
  if (!data) return 0;
  if (!loop && audio.ctx.state !== "running") return 2;
  const source = audio.ctx.createBufferSource();
  source.buffer = data;
  source.loop = !!loop;
  const volume = audio.ctx.createGain();
  volume.gain.value = gain;
  source.connect(volume).connect(audio.ctx.destination);
  const entry = { source, volume };
  source.onended = () => { if (audio.voices.get(voice) === entry) audio.voices.delete(voice); };
  audio.voices.set(voice, entry);
  source.start();
  return 1;
});

// The map entry goes first, so the voice counts as stopped at once and the later ended event finds
// nothing to remove.
EM_JS(void, sky_audio_stop, (double voice), {
  const audio = Module["skyvaneAudio"];
  const entry = audio && audio.voices.get(voice);
  if (!entry) return;
  audio.voices.delete(voice);
  try { entry.source.stop(); } catch (e) {}
  entry.source.disconnect();
});

EM_JS(void, sky_audio_gain, (double voice, double gain), {
  const audio = Module["skyvaneAudio"];
  const entry = audio && audio.voices.get(voice);
  if (entry) entry.volume.gain.value = gain;
});

EM_JS(int, sky_audio_playing, (double voice), {
  const audio = Module["skyvaneAudio"];
  return audio && audio.voices.has(voice) ? 1 : 0;
});

// Voice ids are 64-bit counters; a double carries them exactly far past any game's count.
double VoiceKey(VoiceId id) { return static_cast<double>(id); }

}  // namespace

std::unique_ptr<WebAudioBackend> WebAudioBackend::Open() {
  const int rate = sky_audio_open();
  if (rate <= 0) {
    Log::Warning("The browser has no Web Audio; playing silently");
    return nullptr;
  }
  Log::Info(fmt::format("Sound output: webaudio at {} Hz", rate));
  return std::unique_ptr<WebAudioBackend>(new WebAudioBackend());
}

WebAudioBackend::~WebAudioBackend() { sky_audio_close(); }

// The id lives in a heap int owned by the clip's backendData, so later plays skip the upload and
// reuse the buffer.
int WebAudioBackend::BufferFor(const AudioClip& clip) {
  if (auto* held = static_cast<int*>(clip.backendData().get())) return *held;
  const int id = nextBuffer_++;
  sky_audio_upload(id, clip.pcm().data(), static_cast<int>(clip.samples()), clip.channels(), clip.frequency());
  // The page's buffer goes when the clip does.
  clip.backendData() = std::shared_ptr<void>(new int(id), [](void* p) {
    sky_audio_release(*static_cast<int*>(p));
    delete static_cast<int*>(p);
  });
  return id;
}

bool WebAudioBackend::Play(VoiceId id, const VoiceStart& start) {
  // An empty clip is refused here because the browser's createBuffer throws when asked for zero
  // frames.
  if (!start.clip || start.clip->samples() == 0) return false;
  const double gain = start.mute ? 0.0 : static_cast<double>(start.volume);
  const int started = sky_audio_play(VoiceKey(id), BufferFor(*start.clip), gain, start.loop ? 1 : 0);
  // Only 0 is a failure; a sound skipped while the context is not running returns true, yet
  // IsPlaying is false for it straight away.
  if (started == 0) {
    Log::Warning(fmt::format("Sound {} could not start", start.clip->name()));
    return false;
  }
  return true;
}

void WebAudioBackend::Stop(VoiceId id) { sky_audio_stop(VoiceKey(id)); }

void WebAudioBackend::SetGain(VoiceId id, float volume, bool mute) {
  // Muting is a gain of zero, so the voice keeps its position and unmuting brings it back
  // mid-sound.
  sky_audio_gain(VoiceKey(id), mute ? 0.0 : static_cast<double>(volume));
}

bool WebAudioBackend::IsPlaying(VoiceId id) { return sky_audio_playing(VoiceKey(id)) != 0; }

// Nothing to tick: the browser keeps the time, and the ended handler removes finished voices.
void WebAudioBackend::Update(double) {}

std::unique_ptr<IAudioBackend> OpenDeviceAudioBackend() { return WebAudioBackend::Open(); }

}  // namespace sky
