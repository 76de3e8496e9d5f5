/*
 * Records the process-wide audio category, the active flag with its call counts, and one
 * interruption listener. One mutex guards all of it, so callers may sit on different threads.
 * Setting a value only stores it here; no device is touched.
 */
#include "platform/audio/AudioSession.h"

namespace platform::audio {

AudioSession& AudioSession::instance() {
    static AudioSession session;
    return session;
}

void AudioSession::initialize(InterruptionListener listener, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = listener;
    m_user = user;
}

void AudioSession::removeListener(void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A former owner changes nothing: if B has replaced A as listener, a removal by A leaves B
    // installed.
    if (m_user != user) return;
    m_listener = nullptr;
    m_user = nullptr;
}

void AudioSession::setCategory(std::uint32_t category) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_category = category;
}

std::uint32_t AudioSession::category() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_category;
}

void AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = active;
    // Counts calls, not changes: two setActive(true) in a row add 2 to m_activations.
    ++(active ? m_activations : m_deactivations);
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

int AudioSession::activations() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activations;
}

int AudioSession::deactivations() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deactivations;
}

void AudioSession::reportInterruption(int state) {
    InterruptionListener listener;
    void* user;
    {
        // Both are copied under one lock so the listener gets its own user pointer, even if
        // initialize runs meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_listener;
        user = m_user;
    }
    // Called without the session's mutex: the listener calls back into the session.
    if (listener) listener(user, state);
}

void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = nullptr;
    m_user = nullptr;
    m_category = 0;
    m_active = false;
    m_activations = 0;
    m_deactivations = 0;
}

} // namespace platform::audio
