/*
 * Drives one sound from decoder to mixer voice, and decides which sounds may play when places are
 * limited. Update does the playback work in a fixed order: open the cursor and buffers if still
 * needed, rewind, apply changed settings and fades, read the voice's state, queue one decoded
 * buffer, then act on the requested state. Requests only set fields, so a stop or pause takes
 * effect in a later Update, once the play fade is finished. The priority banks lock their own
 * mutex first and an emitter's mutex inside it, so a thread holding an emitter's mutex must not
 * call into the bank set.
 */
#include "ZudEmitter.h"

#include "ZudDataSource.h"
#include "ZudDecoder.h"
#include "ZudInputStream.h"
#include "ZudMixer.h"
#include "ZudSoundData.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace zud {

float Fade::Level() const {
    if (elapsed >= duration) return target;
    if (duration > 0.0f) return start + (target - start) * elapsed / duration;
    return start;
}

// The end value is in force for one update before finished is set: with 0.5 s and steps of 0.25,
// two calls bring elapsed to 0.5 and the third sets the flag. A fade of zero length finishes on
// its first call.
void Fade::Advance(float dt) {
    if (elapsed >= duration)
        finished = 1;
    else
        elapsed += dt;
}

void Fade::Retarget(float value, float seconds) {
    // Must come first, since Level reads the fields overwritten below; starting from the current
    // level avoids a jump when a running fade is redirected.
    start = Level();
    target = value;
    elapsed = 0.0f;
    duration = seconds >= 0.0f ? seconds : 0.0f; // NaN would never finish
    finished = 0;
}

void Fade::SetFinished() {
    start = 0.0f;
    target = 1.0f;
    elapsed = 0.0f;
    duration = 0.0f;
    finished = 1;
}

Emitter::Emitter() { m_buffers.reserve(4); }

void Emitter::CloseCursor() {
    if (!m_cursor) return;
    // Fetched before the cursor is destroyed, because the stream can only be reached through it
    // and has to outlive it.
    InputStream* stream = m_cursor->GetStream();
    if (m_soundData && m_soundData->m_decoder)
        m_soundData->m_decoder->DestroyCursor(m_cursor);
    else
        delete m_cursor;
    m_cursor = nullptr;
    if (stream) {
        if (m_soundData && m_soundData->m_dataSource)
            m_soundData->m_dataSource->DestroyStream(stream);
        else
            delete stream;
    }
}

bool Emitter::SetUpBuffers() {
    if (!m_cursor || !m_voice) return false;
    const SoundFormat& format = m_cursor->GetFormat();
    const bool direct = m_cursor->SupportsDirectDecode();
    const bool queue = m_voice->UsesQueue();
    // 64 bits, so that the products below can't overflow before the range check against INT_MAX.
    std::int64_t size;
    if (queue && direct) {
        size = std::int64_t{format.bitsPerSample} * format.sampleCount / 8;
    } else {
        const std::int64_t frameBytes = std::int64_t{format.channels} * (format.bitsPerSample / 8);
        // A quarter second of audio, cut to whole frames: 22050 Hz mono at 16 bits gives 22050 * 2
        // / 4 = 11025, trimmed to 11024.
        size = std::int64_t{format.sampleRate} * frameBytes / 4;
        if (frameBytes > 0) size -= size % frameBytes;
    }
    if (size < 1 || size > INT_MAX) return false;
    m_bufferSize = static_cast<std::int32_t>(size);
    m_buffers.clear();
    if (direct) {
        // A direct decoder supplies its own memory; the null slot is filled in by DecodeDirect
        // during Update.
        m_buffers.push_back(nullptr);
    } else {
        // One more than the voice's queue holds, so that there is a buffer to decode into while
        // the others are queued.
        const std::int32_t count = queue ? m_voice->GetQueueLength() + 1 : 1;
        for (std::int32_t i = 0; i < count; ++i) {
            void* buffer = std::malloc(static_cast<std::size_t>(size));
            // A failed allocation isn't fatal as long as at least one buffer was made;
            // m_bufferCount records how many there are.
            if (!buffer) break;
            m_buffers.push_back(buffer);
        }
    }
    m_bufferCount = static_cast<std::int32_t>(m_buffers.size());
    m_nextBuffer = 0;
    return m_bufferCount > 0;
}

bool Emitter::SetUp() {
    SoundData* data = m_soundData;
    bool ok = data && data->m_loadState == ESDS_READY && data->m_dataSource && data->m_decoder;
    if (ok) {
        InputStream* stream = data->m_dataSource->CreateStream();
        if (stream) {
            m_cursor = data->m_decoder->CreateCursor(stream);
            // Without a cursor nothing else refers to the stream, so CloseCursor couldn't return
            // it.
            if (!m_cursor) data->m_dataSource->DestroyStream(stream);
        }
        ok = m_cursor && m_cursor->GetFormat().channels >= 1 && SetUpBuffers();
    }
    if (!ok) {
        for (void* buffer : m_buffers) std::free(buffer);
        m_buffers.clear();
        m_bufferCount = 0;
        CloseCursor();
        // Update doesn't attempt the setup again while this state stands, so a sound that isn't
        // ready at this point fails the emitter instead of being waited for.
        m_state = EES_FAILED;
        m_failed = 1;
    }
    return ok;
}

void Emitter::Pass3DParameters() {
    static_assert(EVP_RELATIVE == 0 && EVP_CONE_OUTER_GAIN == 6, "parameters 0..6 match the voice's numbers");
    if (m_parameterChanged[0]) {
        m_voice->SetParameter(EVP_RELATIVE, &m_parameters.relative);
        m_parameterChanged[0] = 0;
    }
    // Entry 0 is a filler that keeps the indexes equal to the parameter numbers; the relative flag
    // is an integer and was passed above.
    const float values[7] = {0.0f,
                             m_parameters.maxDistance,
                             m_parameters.referenceDistance,
                             m_parameters.rolloff,
                             m_parameters.coneInner,
                             m_parameters.coneOuter,
                             m_parameters.coneOuterGain};
    for (std::int32_t i = 1; i <= 6; ++i) {
        if (!m_parameterChanged[i]) continue;
        m_voice->SetParameter(i, &values[i]);
        m_parameterChanged[i] = 0;
    }
    if (m_positionChanged) {
        m_voice->SetParameter(EVP_POSITION, m_position);
        m_positionChanged = 0;
    }
    if (m_velocityChanged) {
        m_voice->SetParameter(EVP_VELOCITY, m_velocity);
        m_velocityChanged = 0;
    }
    if (m_directionChanged) {
        m_voice->SetParameter(EVP_DIRECTION, m_direction);
        m_directionChanged = 0;
    }
}

void Emitter::RequestStop(float fade) {
    if (m_state == EES_PLAYING) {
        if (m_requestedState == EER_STOP) {
            // A stop already under way can only be shortened: with 1.5 s left, a request for 3 s
            // is ignored and one for 0.5 s restarts the fade from the current level.
            if (fade < m_playFade.TimeLeft()) m_playFade.Retarget(0.0f, fade);
        } else {
            m_requestedState = EER_STOP;
            m_playFade.Retarget(0.0f, fade);
        }
    } else {
        m_requestedState = EER_STOP;
        // Nothing is audible to fade, so the play fade is marked finished and the next Update can
        // act on the stop without waiting.
        m_playFade.SetFinished();
    }
}

void Emitter::Update(float dt) {
    if (!m_voice) return;
    if (m_needsSetup && m_state != EES_FAILED) {
        if (!SetUp()) return;
        m_needsSetup = 0;
    }
    if (!m_cursor) return;

    if (m_restartPending) {
        m_restartPending = 0;
        m_cursor->Rewind();
        if (m_voice->GetState() != EVS_IDLE) {
            m_voice->Reset();
            // After a reset the rest of the work waits for the next update.
            return;
        }
    }

    if (m_loopRequested != m_loopApplied) {
        m_cursor->SetLoop(m_loopRequested != 0);
        m_loopApplied = m_loopRequested;
    }

    // Only mono sounds are given 3D parameters; for others the change flags simply stay set.
    if (m_cursor->GetFormat().channels == 1) Pass3DParameters();

    m_voice->UpdateInterval(dt);

    m_volumeFade.Advance(dt);
    m_playFade.Advance(dt);
    m_wantedGain = m_gainFactor * m_playFade.Level() * m_volumeFade.Level();
    if (m_voice->GetGain() != m_wantedGain) {
        m_voice->SetGain(m_wantedGain);
        m_voiceGain = m_wantedGain;
    }

    m_pitchFade.Advance(dt);
    m_wantedPitch = m_pitchFade.Level();
    if (m_voice->GetPitch() != m_wantedPitch) {
        m_voice->SetPitch(m_wantedPitch);
        m_voicePitch = m_wantedPitch;
    }

    // The voice's state is stored unconverted and later compared with the request, so the voice,
    // emitter and request enumerations must keep matching numbers.
    m_state = m_voice->GetState();
    // A stopped voice whose cursor still has data has merely run dry: the request stays at play, a
    // buffer is queued below and Play is called again.
    if (m_state == EES_STOPPED && m_requestedState != EER_STOP && !m_cursor->IsPlaying()) {
        // The sound ran out.
        m_requestedState = EER_STOP;
        m_restartPending = 1;
    }
    if (m_state == EES_FAILED) return;

    if (m_voice->HasFreeSlot() && m_cursor->IsPlaying() && m_bufferCount > 0) {
        void* buffer = m_buffers[static_cast<std::size_t>(m_nextBuffer)];
        if (!buffer && !m_cursor->SupportsDirectDecode()) {
            m_requestedState = EER_FAILED;
        } else {
            const std::int32_t bytes = m_cursor->DecodeDirect(&buffer, m_bufferSize);
            // DecodeDirect may have replaced the pointer, so the slot is updated to match what the
            // voice was given.
            m_buffers[static_cast<std::size_t>(m_nextBuffer)] = buffer;
            m_voice->QueueBuffer(buffer, bytes);
            m_nextBuffer = (m_nextBuffer + 1) % m_bufferCount;
        }
    }

    if (m_requestedState != m_state) {
        switch (m_requestedState) {
        case EER_PLAY:
            m_voice->Play();
            m_state = m_voice->GetState();
            break;
        case EER_PAUSE:
            // Until the fade is finished the request stays pending and is examined again on each
            // update.
            if (m_playFade.finished) {
                m_voice->SetGain(0.0f);
                m_voiceGain = 0.0f;
                m_voice->Pause();
                m_state = m_voice->GetState();
            }
            break;
        case EER_STOP:
            // There is nothing to stop, so the request is dropped.
            if (m_state == EES_IDLE) {
                m_requestedState = EER_NONE;
            } else if (m_playFade.finished) {
                m_voice->Stop();
                m_state = m_voice->GetState();
                // Recorded as stopped even if the voice reports idle, so that state and request
                // agree and IsDoneLocked holds at once.
                if (m_state == EES_IDLE) m_state = EES_STOPPED;
                m_restartPending = 1;
            }
            break;
        case EER_NONE:
            // With no request pending, the request takes on the voice's state, so the two count as
            // equal from here on.
            m_requestedState = m_state;
            break;
        default:
            m_state = EES_FAILED;
            m_requestedState = EER_FAILED;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------

PriorityBankSet::PriorityBankSet() { m_mutex.Init(); }

PriorityBankSet::~PriorityBankSet() { m_mutex.Destroy(); }

std::int32_t PriorityBankSet::AddBank(std::int32_t minPriority, std::int32_t maxMembers, std::int32_t policy) {
    PriorityBank bank;
    bank.minPriority = minPriority;
    bank.maxMembers = maxMembers;
    bank.policy = policy;
    m_mutex.Lock();
    m_banks.push_back(std::move(bank));
    const std::int32_t index = m_count++;
    m_mutex.Unlock();
    return index;
}

// Refuses a bank index out of range, an emitter already in a bank and a priority below the bank's
// minimum. The priority is stored with the entry, so later changes to m_priority don't affect who
// is evicted.
bool PriorityBankSet::Admit(Emitter* emitter, std::int32_t b) {
    if (!emitter) return false;
    m_mutex.Lock();
    bool admitted = false;
    if (b >= 0 && b < m_count && !emitter->m_inBank && emitter->m_priority >= m_banks[b].minPriority) {
        PriorityBank& bank = m_banks[b];
        auto& members = bank.members;
        const std::int32_t priority = emitter->m_priority;
        if (static_cast<std::int64_t>(members.size()) < bank.maxMembers) {
            admitted = true;
        } else {
            std::ptrdiff_t victim = -1;
            switch (bank.policy) {
            case EBP_ACCEPT_ALWAYS:
                // Admits beyond maxMembers, so a bank with this policy has no real limit.
                admitted = true;
                break;
            case EBP_EVICT_OLDEST:
                if (!members.empty()) victim = 0;
                break;
            case EBP_EVICT_LOWER:
            case EBP_EVICT_LOWER_OR_EQUAL: {
                const bool orEqual = bank.policy == EBP_EVICT_LOWER_OR_EQUAL;
                for (std::size_t i = 0; i < members.size(); ++i) {
                    const std::int32_t p = members[i].second;
                    if (!(p < priority || (orEqual && p == priority))) continue;
                    // Picks the lowest priority, and the earliest admitted among equals. With
                    // members 3, 1, 1 and a newcomer of 1, the lower-or-equal policy evicts the
                    // second entry, while the strict one finds no victim and refuses.
                    if (victim < 0 || p < members[static_cast<std::size_t>(victim)].second)
                        victim = static_cast<std::ptrdiff_t>(i);
                }
                break;
            }
            default:
                break;
            }
            if (victim >= 0) {
                Emitter* evicted = members[static_cast<std::size_t>(victim)].first;
                // Erasing keeps the order of the rest, which the oldest-first policy relies on
                // when it takes entry 0.
                members.erase(members.begin() + victim);
                if (evicted) {
                    evicted->m_inBank = 0;
                    evicted->m_mutex.Lock();
                    evicted->RequestStop(0.0f);
                    evicted->m_mutex.Unlock();
                }
                admitted = true;
            }
        }
        if (admitted) {
            members.emplace_back(emitter, priority);
            emitter->m_inBank = 1;
        }
    }
    m_mutex.Unlock();
    return admitted;
}

void PriorityBankSet::Leave(Emitter* emitter) {
    if (!emitter) return;
    m_mutex.Lock();
    if (emitter->m_inBank) {
        for (PriorityBank& bank : m_banks) {
            auto& members = bank.members;
            members.erase(std::remove_if(members.begin(), members.end(),
                                         [emitter](const std::pair<Emitter*, std::int32_t>& m) { return m.first == emitter; }),
                          members.end());
        }
        emitter->m_inBank = 0;
    }
    m_mutex.Unlock();
}

// Compacts each list in place, preserving admission order. A member fading out still counts as
// playing and keeps its place; a paused one that isn't asked to play loses it and may be admitted
// again, as its m_inBank is cleared.
void PriorityBankSet::Maintain() {
    m_mutex.Lock();
    for (PriorityBank& bank : m_banks) {
        auto& members = bank.members;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
            Emitter* e = members[i].first;
            if (!e) continue;
            e->m_mutex.Lock();
            const bool active = e->m_state == EES_PLAYING || e->m_requestedState == EER_PLAY;
            e->m_mutex.Unlock();
            if (!active) {
                e->m_inBank = 0;
                continue;
            }
            members[kept++] = members[i];
        }
        members.resize(kept);
    }
    m_mutex.Unlock();
}

std::int32_t PriorityBankSet::GetCount() {
    m_mutex.Lock();
    const std::int32_t count = m_count;
    m_mutex.Unlock();
    return count;
}

// An index out of range gives an empty list.
Vector<Emitter*> PriorityBankSet::GetMembers(std::int32_t b) {
    Vector<Emitter*> out;
    m_mutex.Lock();
    if (b >= 0 && b < m_count)
        for (const auto& m : m_banks[b].members) out.push_back(m.first);
    m_mutex.Unlock();
    return out;
}

} // namespace zud
