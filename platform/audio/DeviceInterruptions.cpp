/*
 * Turns SDL's device events into interruption reports to the AudioSession. pump drains the queue
 * and map decides what each event means, using m_interrupted to pair each end with an earlier
 * begin. The scripted source sends the same reports on demand.
 */
#include "platform/audio/DeviceInterruptions.h"

#include "platform/audio/AudioSession.h"

namespace platform::audio {

namespace {
std::function<void(int)> s_routeListener;
}

void setRouteChangeListener(std::function<void(int reason)> listener) { s_routeListener = std::move(listener); }

// Returns -1 for nothing to report, since 0 already means kInterruptionEnd.
int SdlInterruptionSource::map(const SDL_Event& event) {
    if (event.type == SDL_AUDIODEVICEREMOVED) {
        if (event.adevice.iscapture) return -1;
        if (m_device != 0 && event.adevice.which != m_device) return -1;
        if (s_routeListener) {
            // Runs a copy, so the listener may replace itself meanwhile.
            std::function<void(int)> listener = s_routeListener;
            listener(kRouteOldDeviceUnavailable);
        }
        // A second removal still reaches the route listener but gives no second begin.
        if (m_interrupted) return -1;
        m_interrupted = true;
        return kInterruptionBegin;
    }
    if (event.type == SDL_AUDIODEVICEADDED) {
        if (event.adevice.iscapture || !m_interrupted) return -1;
        m_interrupted = false;
        return kInterruptionEnd;
    }
    return -1;
}

int SdlInterruptionSource::pump() {
    int reported = 0;
    SDL_Event events[16];
    for (;;) {
        // The type range leaves other events queued. Twenty matching events arrive as 16, then 4;
        // then 0 ends the loop.
        const int n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            const int state = map(events[i]);
            if (state < 0) continue;
            AudioSession::instance().reportInterruption(state);
            ++reported;
        }
    }
    return reported;
}

void ScriptedInterruptionSource::begin() { AudioSession::instance().reportInterruption(kInterruptionBegin); }

void ScriptedInterruptionSource::end() { AudioSession::instance().reportInterruption(kInterruptionEnd); }

} // namespace platform::audio
