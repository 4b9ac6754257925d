/*
 * Passes the frame's unscaled time to the shared output at frame end.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioOutput.h"
#include "platform/core/Time.h"

namespace sky {

void AudioSystem::OnEndOfFrame() { AudioOutput::Update(Time::unscaledDeltaTime()); }

}  // namespace sky
