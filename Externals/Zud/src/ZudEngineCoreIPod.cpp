/*
 * Ties the sound engine to the platform's audio session and the system music player: it stops
 * output during interruptions, fades chosen groups down while the player is playing, and counts
 * nested suspends. The interruption lock joins the parts: an update pass holds it while it works,
 * and an interruption holds it from its begin until the restart, so the two never overlap. Session
 * and player callbacks mostly record state under the engine lock or in atomics. The update pass
 * then acts on that state, doing the ducking and, when an interruption does not end in the usual
 * order, the restart.
 */
#include "ZudEngineCoreIPod.h"

#include "ZudIPodPlayer.h"
#include "ZudOutputDriver.h"

#include "platform/audio/AudioSession.h"

#include <algorithm>

namespace zud {

namespace {

constexpr float kDuckFade = 0.5f;
constexpr float kWatchdogStep = 0.5f;
// Each step needs a little over 0.5 s of update time, so the watchdog restarts after about 1.5 s.
// A pass adds at most 0.1 s, so slow frames stretch this in real time.
constexpr std::int32_t kWatchdogSteps = 3;

platform::audio::AudioSession& session() { return platform::audio::AudioSession::instance(); }

} // namespace

EngineCoreIPod::EngineCoreIPod(bool withMusicBridge) : m_withMusicBridge(withMusicBridge) {
    for (float& v : m_savedVolumes) v = 1.0f;
}

// Callbacks are copied under the engine lock and run after it is released, so a callback may
// itself call a setter, and replacing one meanwhile does not destroy the copy that is running.
template <typename Callback>
Callback EngineCoreIPod::Copy(const Callback& callback) {
    m_engineLock.Lock();
    Callback copy = callback;
    m_engineLock.Unlock();
    return copy;
}

EngineCoreIPod::~EngineCoreIPod() {
    // The session holds this object as its listener, and the bridge's callbacks capture it, so
    // both are detached before the members go away.
    session().removeListener(this);
    if (m_musicBridge) {
        IPodPlayer::DestroyInstance();
        m_musicBridge = nullptr;
    }
}

void EngineCoreIPod::Init() {
    if (m_withMusicBridge && !m_musicBridge) {
        // Done before the engine lock is taken, because the song and library callbacks take that
        // lock themselves.
        m_musicBridge = IPodPlayer::GetInstance();
        if (m_musicBridge) {
            m_musicBridge->Start([this](std::int32_t state) { OnSystemPlayerState(state); },
                                 [this] {
                                     if (NotifyCallback song = Copy(m_songCallback)) song();
                                 },
                                 [this] {
                                     if (NotifyCallback library = Copy(m_libraryCallback)) library();
                                 });
        }
    }
    m_engineLock.Lock();
    session().initialize(&EngineCoreIPod::OnAudioInterruption, this);
    session().setCategory(m_audioCategory);
    session().setActive(true);
    EngineCore::Init();
    m_engineLock.Unlock();
}

void EngineCoreIPod::Suspend() {
    m_engineLock.Lock();
    if (m_outputDriver) {
        // Only the step from 0 to 1 fades out; deeper suspends just count. The music bridge has
        // its own counter because either the driver or the bridge may be absent when a suspend
        // arrives.
        if (m_suspendCount == 0) m_outputDriver->FadeOutNextBuffer();
        ++m_suspendCount;
    }
    if (m_musicBridge) {
        if (m_musicSuspendCount == 0) m_musicBridge->Suspend();
        ++m_musicSuspendCount;
    }
    m_engineLock.Unlock();
}

void EngineCoreIPod::Resume() {
    m_engineLock.Lock();
    if (m_outputDriver) {
        if (m_suspendCount > 1) {
            --m_suspendCount;
        } else if (m_suspendCount == 1) {
            m_outputDriver->FadeInNextBuffer();
            m_suspendCount = 0;
        }
    }
    if (m_musicBridge) {
        if (m_musicSuspendCount > 1) {
            --m_musicSuspendCount;
        } else if (m_musicSuspendCount == 1) {
            m_musicBridge->Resume();
            m_musicSuspendCount = 0;
        }
    }
    // Cleared even when nothing was suspended. From here an end of the interruption restarts the
    // output directly, and the watchdog may start counting.
    m_begunSinceResume = 0;
    m_engineLock.Unlock();
}

void EngineCoreIPod::UpdateSources() {
    m_engineLock.Lock();
    // A snapshot: an interruption that begins later does not stop a pass already running. The
    // count is also nonzero at -1, while the restart is left to the watchdog.
    const bool interrupted = m_interruptionCount != 0;
    m_engineLock.Unlock();
    if (!interrupted) EngineCore::UpdateSources();
}

void EngineCoreIPod::DestroyEmitter(Emitter* emitter) {
    m_engineLock.Lock();
    EngineCore::DestroyEmitter(emitter);
    m_engineLock.Unlock();
}

void EngineCoreIPod::OnAudioInterruption(void* user, int state) {
    auto* core = static_cast<EngineCoreIPod*>(user);
    if (!core) return;
    if (state == platform::audio::kInterruptionBegin)
        core->BeginInterruption();
    else if (state == platform::audio::kInterruptionEnd)
        core->EndInterruption();
}

void EngineCoreIPod::BeginInterruption() {
    m_engineLock.Lock();
    if (m_interruptionCount == 0) {
        // The update pass holds the interruption lock while it takes the engine lock, so the
        // interruption lock is waited for without the engine lock.
        m_engineLock.Unlock();
        m_interruptionLock.acquire();
        m_engineLock.Lock();
        // Checked again because the engine lock was free during the wait.
        if (m_interruptionCount == 0) {
            m_begunSinceResume = 1;
            m_waitedTime = 0.0f;
            session().setActive(false);
            if (m_outputDriver) m_outputDriver->StopOutput();
        } else {
            m_interruptionLock.release();
        }
    } else if (m_interruptionCount < 0) {
        // An end came before any Resume and left the restart to the watchdog; the output is
        // still stopped and the lock still held, so this interruption takes them over.
        m_interruptionCount = 0;
        m_begunSinceResume = 1;
        m_waitedTime = 0.0f;
    }
    ++m_interruptionCount;
    m_waitTicks = 0;
    m_engineLock.Unlock();
}

void EngineCoreIPod::EndInterruption() {
    bool restarted = false;
    m_engineLock.Lock();
    // No Resume since the begin: the restart is postponed. The value -1 keeps the interruption in
    // force, with its lock held, until the watchdog sees it.
    if (m_begunSinceResume) {
        m_begunSinceResume = 0;
        m_interruptionCount = -1;
    } else {
        --m_interruptionCount;
        if (m_interruptionCount == 0) {
            m_begunSinceResume = 0;
            RestartSessionLocked();
            restarted = true;
        } else if (m_interruptionCount < 0) {
            m_interruptionCount = 0;
        }
    }
    m_engineLock.Unlock();
    // Outside the engine lock: the update pass destroys emitters under the emitter table lock
    // and then takes the engine lock.
    if (restarted) {
        RestartEmitters();
        m_interruptionLock.release();
    }
}

// Call with the engine lock held. The session is active again before the driver starts its output.
void EngineCoreIPod::RestartSessionLocked() {
    session().setCategory(m_audioCategory);
    session().setActive(true);
    if (m_outputDriver) m_outputDriver->StartOutput();
}

void EngineCoreIPod::RestartEmitters() {
    m_engineLock.Lock();
    // The master level starts from silence, so the sound returns as a half-second ramp.
    m_masterFade.start = 0.0f;
    m_masterFade.target = 1.0f;
    m_masterFade.elapsed = 0.0f;
    m_masterFade.duration = 0.5f;
    m_masterFade.finished = 0;
    m_engineLock.Unlock();

    m_emitterLock.LockShared();
    for (auto& entry : m_emitters) {
        Emitter* e = entry.second;
        e->m_mutex.Lock();
        e->m_gainFactor = 0.0f;
        const bool looping = e->m_loopRequested != 0;
        e->m_mutex.Unlock();
        // StopEmitter takes the emitter's mutex itself, hence the unlock before it and the lock
        // after it. Looping emitters carry on; the others are stopped without a fade.
        if (!looping) StopEmitter(e, 0.0f);
        e->m_mutex.Lock();
        e->Update(100.0f);
        e->m_mutex.Unlock();
    }
    m_emitterLock.UnlockShared();
}

// Only sets a flag, which the next update pass compares with the ducking state. An unlisted state
// leaves the flag as it was.
void EngineCoreIPod::OnSystemPlayerState(std::int32_t state) {
    switch (state) {
    case 1:
    case 4:
    case 5: m_systemPlayerPlaying.store(1); break;
    case 0:
    case 2:
    case 3: m_systemPlayerPlaying.store(0); break;
    default: break;
    }
}

void EngineCoreIPod::Update(float dt) {
    m_engineLock.Lock();
    // Returning here also freezes the watchdog, since no waiting time is added while suspended.
    if (m_suspendCount > 0) {
        m_engineLock.Unlock();
        return;
    }
    // Written as a negated comparison so that NaN becomes 0 as well as negative values.
    if (!(dt >= 0.0f)) dt = 0.0f;
    if (dt > 0.1f) dt = 0.1f;

    if (!m_interruptionLock.try_acquire()) {
        // An interruption is in force: the watchdog.
        m_waitedTime += dt;
        const bool begun = m_begunSinceResume != 0;
        const float waited = m_waitedTime;
        m_engineLock.Unlock();
        if (begun || waited <= kWatchdogStep) return;
        m_engineLock.Lock();
        ++m_waitTicks;
        m_waitedTime = 0.0f;
        if (m_waitTicks < kWatchdogSteps || m_suspendCount != 0) {
            m_engineLock.Unlock();
            return;
        }
        m_waitTicks = 0;
        // A count of 0 means EndInterruption has already restarted the session and is about to
        // release the lock itself; releasing it here too would release it twice.
        if (m_interruptionCount != 0) {
            m_begunSinceResume = 0;
            m_interruptionCount = 0;
            RestartSessionLocked();
            // On behalf of the thread that began the interruption.
            m_interruptionLock.release();
        }
        m_engineLock.Unlock();
        return;
    }
    m_engineLock.Unlock();

    const bool playing = m_systemPlayerPlaying.load() != 0;
    const bool ducked = m_gameMusicDucked.load() != 0;
    if (playing && !ducked) {
        m_gameMusicDucked.store(1);
        m_engineLock.Lock();
        for (std::int32_t i = 0; i < kGroupCount; ++i) m_savedVolumes[i] = m_groupFades[i].target;
        m_engineLock.Unlock();
        // The base version is called on purpose: the override would see the ducked flag, overwrite
        // the volumes just saved with 0 and mask out the very groups to be faded.
        EngineCore::SetGroupVolume(m_duckGroups.load(), 0.0f, kDuckFade);
        if (StateCallback callback = Copy(m_stateCallback)) callback(0);
    } else if (!playing && ducked) {
        m_gameMusicDucked.store(0);
        float saved[kGroupCount];
        m_engineLock.Lock();
        std::copy(m_savedVolumes, m_savedVolumes + kGroupCount, saved);
        m_engineLock.Unlock();
        // Again the base version, since the override would ask the music player to pause for every
        // audible ducked group. Groups outside the duck mask get back the volume last set for
        // them.
        for (std::int32_t i = 0; i < kGroupCount; ++i) EngineCore::SetGroupVolume(1u << i, saved[i], kDuckFade);
        if (StateCallback callback = Copy(m_stateCallback)) callback(2);
    }

    EngineCore::Update(dt);
    // Held until the pass is over, so an interruption waits for it before stopping the output.
    m_interruptionLock.release();
}

void EngineCoreIPod::SetGroupVolume(std::uint32_t groupMask, float volume, float fade) {
    const std::uint32_t duck = m_duckGroups.load();
    if ((groupMask & duck) && volume > 0.0f && m_musicBridge) m_musicBridge->Enqueue(kIPodPause, 0, false);
    // While ducked, new volumes are remembered and the ducked groups stay silent. With duck mask
    // 1, a call with mask 3 and volume 0.8 saves 0.8 for groups 0 and 1 but passes on mask 2, so
    // group 0 reaches 0.8 only when ducking ends.
    if (m_gameMusicDucked.load()) {
        m_engineLock.Lock();
        for (std::int32_t i = 0; i < kGroupCount; ++i)
            if (groupMask & (1u << i)) m_savedVolumes[i] = volume;
        m_engineLock.Unlock();
        groupMask &= ~duck;
    }
    EngineCore::SetGroupVolume(groupMask, volume, fade);
}

void EngineCoreIPod::SetStateCallback(StateCallback callback) {
    m_engineLock.Lock();
    m_stateCallback = std::move(callback);
    m_engineLock.Unlock();
}

void EngineCoreIPod::SetSongCallback(NotifyCallback callback) {
    m_engineLock.Lock();
    m_songCallback = std::move(callback);
    m_engineLock.Unlock();
}

void EngineCoreIPod::SetLibraryCallback(NotifyCallback callback) {
    m_engineLock.Lock();
    m_libraryCallback = std::move(callback);
    m_engineLock.Unlock();
}

std::int32_t EngineCoreIPod::GetInterruptionCount() {
    m_engineLock.Lock();
    const std::int32_t count = m_interruptionCount;
    m_engineLock.Unlock();
    return count;
}

bool EngineCoreIPod::IsBegunSinceResume() {
    m_engineLock.Lock();
    const bool begun = m_begunSinceResume != 0;
    m_engineLock.Unlock();
    return begun;
}

std::int32_t EngineCoreIPod::GetMusicSuspendCount() {
    m_engineLock.Lock();
    const std::int32_t count = m_musicSuspendCount;
    m_engineLock.Unlock();
    return count;
}

float EngineCoreIPod::GetSavedVolume(std::int32_t group) {
    // An index out of range yields 0, as GetGroupVolume does.
    if (group < 0 || group >= kGroupCount) return 0.0f;
    m_engineLock.Lock();
    const float v = m_savedVolumes[group];
    m_engineLock.Unlock();
    return v;
}

} // namespace zud
