/*
 * Holds the sound data and emitters, hands out their ids, generations and creator numbers, and
 * advances playback. New objects go into separate "new" tables with their own locks, so creation
 * need not hold the main tables for long; lookups search the main table and then the new one. Game
 * calls mostly record a request or a fade target under the emitter's mutex, and Update acts on it
 * at its next pass, then destroys what has ended or failed. The engine lock guards the suspend
 * count and the master and group fades. Ids and generations carry over from one core to the next,
 * so old handles do not match new objects.
 */
#include "ZudEngineCore.h"

#include "ZudFileSystem.h"
#include "ZudInputStream.h"
#include "ZudMixer.h"
#include "ZudOutputDriver.h"
#include "ZudRemoteIODriver.h"

#include <algorithm>
#include <cstdlib>

namespace zud {

EngineCore* EngineCore::s_instance = nullptr;
// These three are the starting values for the next core: the constructor copies them in and the
// destructor writes back how far it got.
std::uint64_t EngineCore::s_nextSoundDataId = 1;
std::uint64_t EngineCore::s_nextEmitterId = 1;
std::int32_t EngineCore::s_generations[kCacheSize] = {};

namespace {

// Written so that NaN fails the comparison and becomes 0; a NaN kept as a fade target would spread
// into the gains that Update multiplies.
float clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f; // below 0, or NaN
    return v > 1.0f ? 1.0f : v;
}

// Also guards the shift by group in ForEachEmitterInGroups, and the indexing of the fade and gain
// arrays.
bool validGroup(std::int32_t group) { return group >= 0 && group < kGroupCount; }

} // namespace

EngineCore::EngineCore() {
    m_releaseQueueMutex.Init();
    m_engineLock.Init();
    m_removalList.reserve(128);
    // Full gain until the first Update computes the real products.
    for (float& g : m_groupGains) g = 1.0f;
    for (std::int32_t i = 0; i < kCacheSize; ++i) m_generations[i].store(s_generations[i]);
    m_nextSoundDataId = s_nextSoundDataId;
    m_nextEmitterId = s_nextEmitterId;
    m_banks = new PriorityBankSet();
    m_banks->AddBank(-2147483647, 2147483647, EBP_ACCEPT_ALWAYS);
    // A second core alive at the same time does not displace the first.
    if (!s_instance) s_instance = this;
}

// Tears down in order of dependence: emitters, sound data, then the banks and the output driver
// that destroying an emitter still uses. No tick may be running, which is why the facade stops its
// threads before it deletes the core.
EngineCore::~EngineCore() {
    // Emitters first: destroying one gives its cursor back to its sound data.
    Vector<Emitter*> emitters;
    // The pointers are copied out and the tables emptied first, so that DestroyEmitter, which
    // takes the sound data lock, runs with no emitter lock held. Usage counts are ignored here.
    m_emitterLock.LockExclusive();
    m_newEmitterLock.LockExclusive();
    for (auto& entry : m_emitters) emitters.push_back(entry.second);
    for (auto& entry : m_newEmitters) emitters.push_back(entry.second);
    m_emitters.clear();
    m_newEmitters.clear();
    m_newEmitterLock.UnlockExclusive();
    m_emitterLock.UnlockExclusive();
    for (Emitter* e : emitters) DestroyEmitter(e);

    m_soundDataLock.LockExclusive();
    m_newSoundDataLock.LockExclusive();
    for (auto* table : {&m_soundData, &m_newSoundData}) {
        for (auto& entry : *table) {
            // Moves the slot past the number that outstanding handles carry, so they no longer
            // match.
            m_generations[static_cast<std::uint32_t>(entry.second->m_cacheIndex) % kCacheSize].fetch_add(1);
            delete entry.second;
        }
    }
    m_soundData.clear();
    m_newSoundData.clear();
    m_newSoundDataLock.UnlockExclusive();
    m_soundDataLock.UnlockExclusive();
    // DestroyEmitter queued sound data that the loop above has just deleted. The entries are
    // dropped, not freed again.
    m_releaseQueueMutex.Lock();
    m_releaseQueue.clear();
    m_releaseQueueMutex.Unlock();

    delete m_banks;
    m_banks = nullptr;
    delete m_outputDriver;
    m_outputDriver = nullptr;
    FileSystem::DestroyInstance();
    m_engineLock.Destroy();
    m_releaseQueueMutex.Destroy();
    // The larger value wins, which matters when two cores overlapped: if both started a slot at 3
    // and ended at 7 and 5, the slot stays at 7 whichever goes last, and no number in use before
    // comes back.
    for (std::int32_t i = 0; i < kCacheSize; ++i) s_generations[i] = std::max(s_generations[i], m_generations[i].load());
    s_nextSoundDataId = std::max(s_nextSoundDataId, m_nextSoundDataId);
    s_nextEmitterId = std::max(s_nextEmitterId, m_nextEmitterId);
    if (s_instance == this) s_instance = nullptr;
}

// Can be called again: the driver is made only once.
void EngineCore::Init() {
    if (!m_outputDriver) {
        m_outputDriver = new RemoteIODriver();
        m_outputDriver->Init();
    }
    FileSystem::GetInstance();
}

// Suspensions nest. Only the first stops the output, so after two Suspend calls one Resume leaves
// the count at 1 and the output stopped. Before Init there is no driver, and the call is not
// counted.
void EngineCore::Suspend() {
    if (!m_outputDriver) return;
    m_engineLock.Lock();
    if (m_suspendCount == 0) m_outputDriver->StopOutput();
    ++m_suspendCount;
    m_engineLock.Unlock();
}

void EngineCore::Resume() {
    if (!m_outputDriver) return;
    m_engineLock.Lock();
    // Only the step from 1 to 0 restarts the output. A Resume too many finds 0 and changes
    // nothing, so the count cannot go negative.
    if (m_suspendCount > 1) {
        --m_suspendCount;
    } else if (m_suspendCount == 1) {
        m_outputDriver->StartOutput();
        m_suspendCount = 0;
    }
    m_engineLock.Unlock();
}

bool EngineCore::IsSuspended() {
    m_engineLock.Lock();
    const bool suspended = m_suspendCount > 0;
    m_engineLock.Unlock();
    return suspended;
}

std::int32_t EngineCore::GetSuspendCount() {
    m_engineLock.Lock();
    const std::int32_t count = m_suspendCount;
    m_engineLock.Unlock();
    return count;
}

// Only sets the fade's goal; Update moves the level. During a suspension the fade therefore stands
// still.
void EngineCore::SetMasterVolume(float volume, float fade) {
    const float v = clamp01(volume);
    m_engineLock.Lock();
    // The added millisecond keeps the duration above zero when the caller asks for a fade of 0.
    m_masterFade.Retarget(v, fade + 0.001f);
    m_engineLock.Unlock();
}

// Bit i stands for group i, so a mask of 0x5 retargets groups 0 and 2 and leaves the others as
// they are.
void EngineCore::SetGroupVolume(std::uint32_t groupMask, float volume, float fade) {
    const float v = clamp01(volume);
    m_engineLock.Lock();
    for (std::int32_t i = 0; i < kGroupCount; ++i)
        if (groupMask & (1u << i)) m_groupFades[i].Retarget(v, fade + 0.001f);
    m_engineLock.Unlock();
}

float EngineCore::GetGroupVolume(std::int32_t group) {
    if (!validGroup(group)) return 0.0f;
    m_engineLock.Lock();
    const float target = m_groupFades[group].target;
    m_engineLock.Unlock();
    return target;
}

float EngineCore::GetMasterLevel() {
    m_engineLock.Lock();
    const float level = m_masterFade.Level();
    m_engineLock.Unlock();
    return level;
}

// The level at this point of the fade, unlike GetGroupVolume, which gives the level the fade is
// heading for.
float EngineCore::GetGroupLevel(std::int32_t group) {
    if (!validGroup(group)) return 0.0f;
    m_engineLock.Lock();
    const float level = m_groupFades[group].Level();
    m_engineLock.Unlock();
    return level;
}

// Group level times master level as of the last Update, so a volume change shows here only after
// the next pass.
float EngineCore::GetEffectiveGroupGain(std::int32_t group) {
    if (!validGroup(group)) return 0.0f;
    m_engineLock.Lock();
    const float gain = m_groupGains[group];
    m_engineLock.Unlock();
    return gain;
}

// The returned type number is the index in the table, or -1 when the table is full. No lock is
// taken; ZudEngine::Init registers before it starts the threads.
std::int32_t EngineCore::RegisterDataSourceCreator(DataSourceCreator creator) {
    if (m_dataSourceCreatorCount >= kCreatorTableSize) return -1;
    m_dataSourceCreators[m_dataSourceCreatorCount] = creator;
    return m_dataSourceCreatorCount++;
}

std::int32_t EngineCore::RegisterDecoder(DecoderCreator creator) {
    if (m_decoderCreatorCount >= kCreatorTableSize) return -1;
    m_decoderCreators[m_decoderCreatorCount] = creator;
    return m_decoderCreatorCount++;
}

DataSourceCreator EngineCore::GetDataSourceCreator(std::int32_t type) const {
    return type >= 0 && type < m_dataSourceCreatorCount ? m_dataSourceCreators[type] : nullptr;
}

// A slot registered with null and a number that was not registered give the same null, so callers
// cannot tell them apart.
DecoderCreator EngineCore::GetDecoderCreator(std::int32_t type) const {
    return type >= 0 && type < m_decoderCreatorCount ? m_decoderCreators[type] : nullptr;
}

// The core owns data from here on. The id comes from a counter under the main table lock and the
// insertion happens under the new table's lock, one after the other, so the caller must hold
// neither.
void EngineCore::AddNewSoundData(SoundData* data, std::int32_t* generation) {
    if (!data) return;
    m_soundDataLock.LockExclusive();
    data->m_id = m_nextSoundDataId++;
    m_soundDataLock.UnlockExclusive();
    m_newSoundDataLock.LockExclusive();
    data->m_cacheIndex = TakeCacheIndex();
    // Read before the entry is in the table, so it is the number this object starts with, even if
    // the object is released soon after.
    if (generation) *generation = GetGeneration(data->m_cacheIndex);
    m_newSoundData[data->m_id] = data;
    m_newSoundDataLock.UnlockExclusive();
}

// Several emitters of one sound data can end in the same pass, each queueing it. The flag, guarded
// by the queue mutex, keeps it in the list once.
void EngineCore::QueueSoundDataRelease(SoundData* data) {
    if (!data) return;
    m_releaseQueueMutex.Lock();
    if (!data->m_queued) {
        data->m_queued = 1;
        m_releaseQueue.push_back(data);
    }
    m_releaseQueueMutex.Unlock();
}

// The main table is read without locking here, so the caller must hold m_soundDataLock. The new
// table's lock is taken inside, and only when the main table has no match.
SoundData* EngineCore::FindSoundData(std::uint64_t id) {
    auto it = m_soundData.find(id);
    if (it != m_soundData.end()) return it->second;
    SoundData* found = nullptr;
    m_newSoundDataLock.LockShared();
    auto nit = m_newSoundData.find(id);
    if (nit != m_newSoundData.end()) found = nit->second;
    m_newSoundDataLock.UnlockShared();
    return found;
}

// Needs m_emitterLock held by the caller, for the search and for as long as the result is used:
// Update destroys emitters only while holding it exclusively.
Emitter* EngineCore::FindEmitter(std::uint64_t id) {
    auto it = m_emitters.find(id);
    if (it != m_emitters.end()) return it->second;
    Emitter* found = nullptr;
    m_newEmitterLock.LockShared();
    auto nit = m_newEmitters.find(id);
    if (nit != m_newEmitters.end()) found = nit->second;
    m_newEmitterLock.UnlockShared();
    return found;
}

std::int32_t EngineCore::GetGeneration(std::int32_t cacheIndex) const {
    // The unsigned cast keeps the remainder in range for a negative index: -1 would otherwise give
    // -1 and miss the array.
    return m_generations[static_cast<std::uint32_t>(cacheIndex) % kCacheSize].load();
}

std::size_t EngineCore::GetEmitterCount() {
    // Holding both locks makes the two sizes belong to the same moment. Where both are held, the
    // main table's lock comes first, as in the destructor and ForEachEmitterInGroups.
    m_emitterLock.LockShared();
    m_newEmitterLock.LockShared();
    const std::size_t count = m_emitters.size() + m_newEmitters.size();
    m_newEmitterLock.UnlockShared();
    m_emitterLock.UnlockShared();
    return count;
}

// Gives a finished emitter its id, group and cache slot, and lists it last. From the insertion on,
// other threads can reach it, so every field has to be set before.
void EngineCore::RegisterEmitter(Emitter* emitter, SoundData* data, HandleSeed* seed) {
    m_emitterLock.LockExclusive();
    emitter->m_id = m_nextEmitterId++;
    m_emitterLock.UnlockExclusive();
    data->m_mutex.Lock();
    emitter->m_group = validGroup(data->m_group) ? data->m_group : 0;
    // The sound data remembers the id, not the pointer; DestroyEmitter takes it out again by the
    // same id.
    data->m_emitters.push_back(emitter->m_id);
    data->m_mutex.Unlock();
    // This one reference is the one that CreateEmitterHandle adopts without counting again.
    // Starting at 0 would let Update collect the emitter before its owner has the handle.
    emitter->m_usageCount = 1;
    m_newEmitterLock.LockExclusive();
    emitter->m_cacheIndex = TakeCacheIndex();
    // Taken before the update pass can see it: once listed, a failed set-up may destroy it.
    if (seed) {
        seed->id = emitter->m_id;
        seed->cacheIndex = emitter->m_cacheIndex;
        seed->generation = GetGeneration(emitter->m_cacheIndex);
    }
    m_newEmitters[emitter->m_id] = emitter;
    m_newEmitterLock.UnlockExclusive();
}

Emitter* EngineCore::CreateEmitter(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount) {
    m_soundDataLock.LockShared();
    Emitter* emitter = CreateEmitterLocked(data, priority, bufferCount, nullptr);
    m_soundDataLock.UnlockShared();
    return emitter;
}

Emitter* EngineCore::CreateEmitterImmediate(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount) {
    m_soundDataLock.LockShared();
    Emitter* emitter = CreateEmitterImmediateLocked(data, priority, bufferCount, nullptr);
    m_soundDataLock.UnlockShared();
    return emitter;
}

// Shared path of both handle versions; create picks deferred or immediate set-up. Resolving and
// creating happen under one hold of the lock, so the sound data stays in place until the emitter
// is listed in it.
EmitterHandle EngineCore::CreateEmitterHandle(const SoundDataHandle& data, std::int32_t priority,
                                              const std::int32_t* bufferCount, CreateLocked create) {
    HandleSeed seed;
    m_soundDataLock.LockShared();
    SoundData* resolved = ResolveSoundData(data);
    Emitter* emitter = resolved ? (this->*create)(resolved, priority, bufferCount, &seed) : nullptr;
    m_soundDataLock.UnlockShared();
    if (!emitter) return EmitterHandle();
    // Id, generation and slot come from the seed, not from the emitter, which the update pass may
    // already have destroyed.
    return EmitterHandle(AdoptReference{}, seed.id, GetInstanceSlot(), emitter, seed.generation, seed.cacheIndex);
}

EmitterHandle EngineCore::CreateEmitter(const SoundDataHandle& data, std::int32_t priority,
                                        const std::int32_t* bufferCount) {
    return CreateEmitterHandle(data, priority, bufferCount, &EngineCore::CreateEmitterLocked);
}

EmitterHandle EngineCore::CreateEmitterImmediate(const SoundDataHandle& data, std::int32_t priority,
                                                 const std::int32_t* bufferCount) {
    return CreateEmitterHandle(data, priority, bufferCount, &EngineCore::CreateEmitterImmediateLocked);
}

Emitter* EngineCore::CreateEmitterLocked(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount,
                                         HandleSeed* seed) {
    Emitter* emitter = nullptr;
    // Data that is still loading, or lacks a source, decoder or channel count, gives null rather
    // than an emitter that waits.
    if (data && data->m_loadState == ESDS_READY && data->m_dataSource && data->m_decoder &&
        data->m_format.channels >= 1 && m_outputDriver) {
        if (MixerVoice* voice = m_outputDriver->CreateVoice(data->m_format, bufferCount)) {
            emitter = new Emitter();
            // No stream, cursor or buffers exist yet; the flag records that this work is
            // outstanding. The voice could be made already because the format is known from the
            // sound data.
            emitter->m_needsSetup = 1;
            emitter->m_priority = priority;
            emitter->m_bank = data->m_bank;
            emitter->m_voice = voice;
            emitter->m_soundData = data;
            RegisterEmitter(emitter, data, seed);
        }
    }
    return emitter;
}

// Opens stream, cursor, voice and buffers before it returns, so the cost falls on the caller, and
// a failure shows at once as null. The voice takes its format from the cursor, not from the sound
// data.
Emitter* EngineCore::CreateEmitterImmediateLocked(SoundData* data, std::int32_t priority,
                                                  const std::int32_t* bufferCount, HandleSeed* seed) {
    Emitter* emitter = nullptr;
    if (data && data->m_loadState == ESDS_READY && data->m_dataSource && data->m_decoder && m_outputDriver) {
        InputStream* stream = data->m_dataSource->CreateStream();
        DecoderCursor* cursor = stream ? data->m_decoder->CreateCursor(stream) : nullptr;
        MixerVoice* voice = nullptr;
        if (cursor && cursor->GetFormat().channels >= 1)
            voice = m_outputDriver->CreateVoice(cursor->GetFormat(), bufferCount);
        if (voice) {
            emitter = new Emitter();
            emitter->m_priority = priority;
            emitter->m_bank = data->m_bank;
            emitter->m_voice = voice;
            emitter->m_soundData = data;
            emitter->m_cursor = cursor;
            if (!emitter->SetUpBuffers()) {
                for (void* buffer : emitter->m_buffers) std::free(buffer);
                delete emitter;
                emitter = nullptr;
                m_outputDriver->DestroyVoice(voice);
            }
        }
        // Registered only once everything succeeded, so the update pass does not meet a half-built
        // emitter.
        if (emitter) {
            RegisterEmitter(emitter, data, seed);
        } else {
            // Undone in reverse order, the cursor before the stream it reads through. Either may
            // be null, depending on the step that failed.
            if (cursor) data->m_decoder->DestroyCursor(cursor);
            if (stream) data->m_dataSource->DestroyStream(stream);
        }
    }
    return emitter;
}

// The caller must have taken the emitter out of the tables already. The usage count is not looked
// at: handles still held stop matching through the raised generation.
void EngineCore::DestroyEmitter(Emitter* emitter) {
    if (!emitter) return;
    m_generations[static_cast<std::uint32_t>(emitter->m_cacheIndex) % kCacheSize].fetch_add(1);
    // Leaves its bank while the object still exists, so the bank keeps no pointer to freed memory.
    m_banks->Leave(emitter);
    if (emitter->m_voice && m_outputDriver) m_outputDriver->DestroyVoice(emitter->m_voice);
    emitter->m_voice = nullptr;
    // Must be asked before the cursor is destroyed below. With direct decoding the buffers are not
    // freed here, only forgotten.
    const bool direct = emitter->m_cursor && emitter->m_cursor->SupportsDirectDecode();
    if (!direct)
        for (void* buffer : emitter->m_buffers) std::free(buffer);
    emitter->m_buffers.clear();

    m_soundDataLock.LockShared();
    SoundData* data = emitter->m_soundData;
    if (emitter->m_cursor) {
        DecoderCursor* cursor = emitter->m_cursor;
        // Fetched first, since the cursor cannot be asked once it is gone.
        InputStream* stream = cursor->GetStream();
        // The cursor reads through the stream: it goes first.
        if (data && data->m_decoder)
            data->m_decoder->DestroyCursor(cursor);
        else
            delete cursor;
        if (stream) {
            if (data && data->m_dataSource)
                data->m_dataSource->DestroyStream(stream);
            else
                delete stream;
        }
        emitter->m_cursor = nullptr;
    }
    if (data) {
        // Removed from the list before the data is queued, so whoever handles the queue no longer
        // finds this emitter in it.
        data->RemoveEmitter(emitter->m_id);
        QueueSoundDataRelease(data);
    }
    m_soundDataLock.UnlockShared();
    delete emitter;
}

// One pass: driver, fades, new emitters, each emitter's own update, then removal. A suspended
// engine returns before all of it, so emitters are neither advanced nor removed meanwhile.
void EngineCore::Update(float dt) {
    m_engineLock.Lock();
    if (m_suspendCount > 0) {
        m_engineLock.Unlock();
        return;
    }
    // Negative and NaN steps both become 0, and long ones are cut: after a stall of 0.5 s the
    // fades advance by 0.1 s instead of jumping.
    if (!(dt >= 0.0f)) dt = 0.0f;
    if (dt > 0.1f) dt = 0.1f;
    if (m_outputDriver) m_outputDriver->Update(dt);
    m_masterFade.Advance(dt);
    const float master = m_masterFade.Level();
    for (std::int32_t i = 0; i < kGroupCount; ++i) {
        m_groupFades[i].Advance(dt);
        // A group at 0.5 under a master at 0.8 gives 0.4.
        m_groupGains[i] = m_groupFades[i].Level() * master;
    }
    // A private copy lets the emitter loops run without the engine lock, so volume calls do not
    // wait for them.
    float gains[kGroupCount];
    std::copy(m_groupGains, m_groupGains + kGroupCount, gains);
    m_engineLock.Unlock();

    PublishNew(m_emitters, m_emitterLock, m_newEmitters, m_newEmitterLock);
    m_emitterLock.LockShared();

    for (auto& entry : m_emitters) {
        Emitter* e = entry.second;
        e->m_mutex.Lock();
        e->m_gainFactor = gains[validGroup(e->m_group) ? e->m_group : 0];
        e->Update(dt);
        e->m_mutex.Unlock();
    }
    m_removalList.clear();
    // Erasing here would disturb the map being walked and needs the exclusive lock, so this loop
    // only collects. An emitter goes when nobody refers to it and it is done; a failed one goes
    // even if handles remain.
    for (auto& entry : m_emitters) {
        Emitter* e = entry.second;
        e->m_mutex.Lock();
        if ((e->m_usageCount == 0 && e->IsDoneLocked()) || e->m_failed || e->m_state == EES_FAILED)
            m_removalList.push_back(e);
        e->m_mutex.Unlock();
    }
    m_banks->Maintain();
    m_emitterLock.UnlockShared();

    if (!m_removalList.empty()) {
        // Waits until no facade call is still working on a resolved pointer, since those hold the
        // shared side.
        m_emitterLock.LockExclusive();
        while (!m_removalList.empty()) {
            Emitter* e = m_removalList.back();
            m_removalList.pop_back();
            m_emitters.erase(e->m_id);
            DestroyEmitter(e);
        }
        m_emitterLock.UnlockExclusive();
    }
}

void EngineCore::PlayEmitter(Emitter* emitter, bool loop, float fade) {
    if (!emitter) return;
    // Leaving first means that a replay applies for its place afresh instead of holding two.
    m_banks->Leave(emitter);
    if (!m_banks->Admit(emitter, emitter->m_bank)) {
        // The bank refused it, so anything still sounding is cut without a fade. The emitter's
        // mutex is not held yet, because StopEmitter takes it itself.
        StopEmitter(emitter, 0.0f);
        return;
    }
    emitter->m_mutex.Lock();
    // Both this test and the start level below read the previous request, so they must come before
    // it is overwritten.
    if (emitter->m_state == EES_PLAYING || emitter->m_requestedState == EER_PLAY) emitter->m_restartPending = 1;
    Fade& f = emitter->m_playFade;
    // Coming from a pause, the fade goes on from where it stands: paused at 0.4, it rises from 0.4
    // to 1. Otherwise it starts from silence.
    f.start = emitter->m_requestedState == EER_PAUSE ? f.Level() : 0.0f;
    f.target = 1.0f;
    f.elapsed = 0.0f;
    // Negative and NaN fades count as 0.
    f.duration = fade >= 0.0f ? fade : 0.0f;
    f.finished = 0;
    emitter->m_requestedState = EER_PLAY;
    emitter->m_loopRequested = loop ? 1 : 0;
    emitter->m_mutex.Unlock();
}

void EngineCore::PauseEmitter(Emitter* emitter, float fade) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    const std::int32_t requested = emitter->m_requestedState;
    // Already pausing or stopping: only a shorter fade takes over. With 2 s left, a fade of 0.5
    // shortens it and one of 3 is ignored. A stop remains a stop.
    if ((requested == EER_PAUSE || requested == EER_STOP) && fade < emitter->m_playFade.TimeLeft())
        emitter->m_playFade.Retarget(0.0f, fade);
    if (requested == EER_PLAY) {
        emitter->m_requestedState = EER_PAUSE;
        // If playback has not begun, there is nothing to fade out, and the fade is finished at
        // once.
        if (emitter->m_state == EES_PLAYING)
            emitter->m_playFade.Retarget(0.0f, fade);
        else
            emitter->m_playFade.SetFinished();
    }
    emitter->m_mutex.Unlock();
}

void EngineCore::ResumeEmitter(Emitter* emitter, float fade) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    // Acts only on a paused or pausing emitter. A requested stop is not taken back, and an emitter
    // that was not started stays silent.
    if (emitter->m_requestedState == EER_PAUSE ||
        (emitter->m_state == EES_PAUSED && emitter->m_requestedState != EER_STOP)) {
        emitter->m_requestedState = EER_PLAY;
        emitter->m_playFade.Retarget(1.0f, fade);
    }
    emitter->m_mutex.Unlock();
}

void EngineCore::StopEmitter(Emitter* emitter, float fade) {
    if (!emitter) return;
    // Its place in the bank is given up at once, even if the sound still fades out.
    m_banks->Leave(emitter);
    emitter->m_mutex.Lock();
    emitter->RequestStop(fade);
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterVolume(Emitter* emitter, float volume, float fade) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    // The goal is kept apart from the moving fade. Unlike master and group volumes, it is not
    // limited to 0..1 here.
    emitter->m_volume = volume;
    emitter->m_volumeFade.Retarget(volume, fade);
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterPitch(Emitter* emitter, float pitch, float fade) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    emitter->m_pitchFade.Retarget(pitch, fade);
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterGroup(Emitter* emitter, std::int32_t group) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    emitter->m_group = validGroup(group) ? group : 0;
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterParameter(Emitter* emitter, std::int32_t number, float value) {
    if (!emitter || number < 1 || number > 7) return;
    emitter->m_mutex.Lock();
    EmitterParameters& p = emitter->m_parameters;
    // Entry 0 is a filler, so the number indexes the table directly: 2 sets referenceDistance.
    // Numbers outside 1..7 were turned away above.
    float* fields[8] = {nullptr, &p.maxDistance, &p.referenceDistance, &p.rolloff,
                        &p.coneInner, &p.coneOuter, &p.coneOuterGain, &p.parameter7};
    *fields[number] = value;
    emitter->m_parameterChanged[number] = 1;
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterParameters(Emitter* emitter, const EmitterParameters& parameters) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    emitter->m_parameters = parameters;
    // Marks the whole array, whether or not a value differs from before.
    std::fill(std::begin(emitter->m_parameterChanged), std::end(emitter->m_parameterChanged), std::uint8_t{1});
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterPosition(Emitter* emitter, float x, float y, float z) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    emitter->m_position[0] = x;
    emitter->m_position[1] = y;
    emitter->m_position[2] = z;
    // Set under the same mutex as the three coordinates. Update holds that mutex while it runs the
    // emitter, so it cannot see a half-written position; velocity and direction work the same way.
    emitter->m_positionChanged = 1;
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterVelocity(Emitter* emitter, float x, float y, float z) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    emitter->m_velocity[0] = x;
    emitter->m_velocity[1] = y;
    emitter->m_velocity[2] = z;
    emitter->m_velocityChanged = 1;
    emitter->m_mutex.Unlock();
}

void EngineCore::SetEmitterDirection(Emitter* emitter, float x, float y, float z) {
    if (!emitter) return;
    emitter->m_mutex.Lock();
    emitter->m_direction[0] = x;
    emitter->m_direction[1] = y;
    emitter->m_direction[2] = z;
    emitter->m_directionChanged = 1;
    emitter->m_mutex.Unlock();
}

bool EngineCore::IsEmitterPlaying(Emitter* emitter) {
    if (!emitter) return false;
    emitter->m_mutex.Lock();
    const bool playing = emitter->IsPlayingLocked();
    emitter->m_mutex.Unlock();
    return playing;
}

bool EngineCore::IsEmitterDone(Emitter* emitter) {
    if (!emitter) return true;
    emitter->m_mutex.Lock();
    const bool done = emitter->IsDoneLocked();
    emitter->m_mutex.Unlock();
    return done;
}

// Visits the new table as well, so an emitter created since the last pass is not missed. fn must
// not create or remove emitters, as both table locks are held during the walk.
template <typename Fn>
void EngineCore::ForEachEmitterInGroups(std::uint32_t groupMask, Fn fn) {
    m_emitterLock.LockShared();
    m_newEmitterLock.LockShared();
    auto visit = [&](Emitter* e) {
        e->m_mutex.Lock();
        const std::int32_t group = e->m_group;
        // Released before fn runs, because the pause, resume and stop calls passed in take this
        // mutex themselves.
        e->m_mutex.Unlock();
        if (validGroup(group) && (groupMask & (1u << group))) fn(e);
    };
    for (auto& entry : m_emitters) visit(entry.second);
    for (auto& entry : m_newEmitters) visit(entry.second);
    m_newEmitterLock.UnlockShared();
    m_emitterLock.UnlockShared();
}

void EngineCore::PauseGroups(std::uint32_t groupMask, float fade) {
    ForEachEmitterInGroups(groupMask, [&](Emitter* e) { PauseEmitter(e, fade); });
}

void EngineCore::ResumeGroups(std::uint32_t groupMask, float fade) {
    ForEachEmitterInGroups(groupMask, [&](Emitter* e) { ResumeEmitter(e, fade); });
}

void EngineCore::StopGroups(std::uint32_t groupMask, float fade) {
    ForEachEmitterInGroups(groupMask, [&](Emitter* e) { StopEmitter(e, fade); });
}

} // namespace zud
