// The process's audio session: the category the game asked for, whether it is active, and
// the listener that hears interruptions (the output device lost and back again). Interruption
// sources (the SDL device watcher, a scripted source in tests) report through here.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform::audio {

// States handed to the interruption listener.
constexpr int kInterruptionBegin = 1;
constexpr int kInterruptionEnd = 0;

using InterruptionListener = void (*)(void* user, int state);

class AudioSession {
public:
    static AudioSession& instance();

    // Installs the listener (replacing any earlier one).
    void initialize(InterruptionListener listener, void* user);
    // Removes the listener when it still belongs to user.
    void removeListener(void* user);

    void setCategory(std::uint32_t category);
    std::uint32_t category() const;
    void setActive(bool active);
    bool isActive() const;
    // Calls of setActive(true) and setActive(false) so far.
    int activations() const;
    int deactivations() const;

    // Hands an interruption state to the listener, if any, on the calling thread.
    void reportInterruption(int state);

    // Back to the start-up state (no listener, category 0, inactive, counts 0).
    void reset();

private:
    mutable std::mutex m_mutex;
    InterruptionListener m_listener = nullptr;
    void* m_user = nullptr;
    std::uint32_t m_category = 0;
    bool m_active = false;
    int m_activations = 0;
    int m_deactivations = 0;
};

} // namespace platform::audio
