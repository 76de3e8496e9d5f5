// Interruptions from the output device: SDL reports a lost output device
// (SDL_AUDIODEVICEREMOVED) as the beginning of an interruption and the arrival of an
// output device (SDL_AUDIODEVICEADDED, not a capture device) as its end. Only audio
// device events are taken from SDL's queue; input events stay for the input layer.
#pragma once

#include <SDL2/SDL.h>

#include <functional>

namespace platform::audio {

// Audio route changes: a lost output device (the one watched, when one is) is also reported as a
// route change with reason kRouteOldDeviceUnavailable to the listener set here (none by default).
inline constexpr int kRouteOldDeviceUnavailable = 2;
void setRouteChangeListener(std::function<void(int reason)> listener);

class SdlInterruptionSource {
public:
    // The interruption state an event means (kInterruptionBegin or kInterruptionEnd), or -1.
    // A removal of a device other than the watched one (when one is watched) means nothing,
    // and an end is only reported after a beginning.
    int map(const SDL_Event& event);
    // Takes the audio device events waiting in SDL's queue and reports each mapped state to
    // the audio session. The number of states reported.
    int pump();
    // 0 watches every output device.
    void watchDevice(SDL_AudioDeviceID device) { m_device = device; }
    bool interrupted() const { return m_interrupted; }

private:
    SDL_AudioDeviceID m_device = 0;
    bool m_interrupted = false;
};

// Reports interruption states as a test asks (a scripted phone call).
struct ScriptedInterruptionSource {
    void begin();
    void end();
};

} // namespace platform::audio
