#include "platform/audio/AudioOutput.h"

#include "platform/audio/HeadlessAudioBackend.h"

namespace sky {

namespace {
// Never destroyed: sources living in other statics may still stop their voices during exit.
std::unique_ptr<IAudioBackend>& g_backend = *new std::unique_ptr<IAudioBackend>();
VoiceId g_lastVoice = 0;
}  // namespace

IAudioBackend& AudioOutput::OpenDevice() {
  g_backend.reset();  // a device must be closed before the next one opens
  auto device = OpenDeviceAudioBackend();
  if (device) {
    g_backend = std::move(device);
  } else {
    g_backend = std::make_unique<HeadlessAudioBackend>();
  }
  return *g_backend;
}

HeadlessAudioBackend& AudioOutput::UseHeadless() {
  auto headless = std::make_unique<HeadlessAudioBackend>();
  HeadlessAudioBackend& ref = *headless;
  Set(std::move(headless));
  return ref;
}

void AudioOutput::Set(std::unique_ptr<IAudioBackend> backend) {
  g_backend.reset();
  g_backend = std::move(backend);
}

IAudioBackend& AudioOutput::Get() {
  if (!g_backend) g_backend = std::make_unique<HeadlessAudioBackend>();
  return *g_backend;
}

VoiceId AudioOutput::NextVoiceId() { return ++g_lastVoice; }

}  // namespace sky
