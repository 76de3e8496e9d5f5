/*
 * Base driver behaviour: the destructor deletes voices still listed before destroying the mutex,
 * and Render holds that mutex while it mixes, or writes silence while no unit exists.
 */
#include "ZudOutputDriver.h"

#include <cstring>

namespace zud {

OutputDriver::OutputDriver() { m_mutex.Init(); }

OutputDriver::~OutputDriver() {
    ResetMixerBuffers();
    for (MixerVoice* voice : m_voices) delete voice;
    m_voices.clear();
    m_mutex.Destroy();
}

void OutputDriver::Render(std::int16_t* buffer, std::int32_t frames) {
    if (!buffer || frames <= 0) return;
    m_mutex.Lock();
    if (m_unitExists)
        Mix(this, buffer, frames);
    else
        std::memset(buffer, 0, static_cast<std::size_t>(frames) * 4);
    m_mutex.Unlock();
}

} // namespace zud
