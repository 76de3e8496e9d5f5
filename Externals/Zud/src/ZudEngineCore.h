// The sound engine's model: registered sound data, playing emitters, 32 sound groups
// and a master volume with fades, the priority banks and the output driver. The update
// pass advances fades, feeds decoded audio to the voices and retires finished emitters;
// the maintenance pass publishes new sound data, runs background loads and destroys sound
// data that nothing uses (ZudEngineCoreSoundData.cpp).
#pragma once

#include "ZudDataSource.h"
#include "ZudDecoder.h"
#include "ZudEmitter.h"
#include "ZudHandle.h"
#include "ZudObject.h"
#include "ZudSoundData.h"
#include "ZudThread.h"

#include <atomic>
#include <cstdint>
#include <list>

namespace zud {

class OutputDriver;

constexpr std::int32_t kGroupCount = 32;
constexpr std::int32_t kCacheSize = 16;
constexpr std::int32_t kCreatorTableSize = 31;
// Largest block a sound is copied or decoded into (the memory data source counts in 32 bits).
constexpr std::int64_t kMaxMemorySoundBytes = std::int64_t{128} << 20;

// What a handle of a newly made object is built from, taken before the object is listed.
struct HandleSeed {
    std::uint64_t id = Handle::kInvalidId;
    std::int32_t generation = 0;
    std::int32_t cacheIndex = 0;
};

class EngineCore : public ZudObject {
public:
    using SoundDataMap = Map<std::uint64_t, SoundData*>;
    using EmitterMap = Map<std::uint64_t, Emitter*>;

    // Becomes the process-wide engine core when there is none yet.
    EngineCore();
    // Destroys every emitter and sound data, the banks, the output driver and the file layer.
    virtual ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    // The process-wide engine core, or null. Handles keep the address of this pointer.
    static EngineCore* GetInstance() { return s_instance; }
    static EngineCore* const* GetInstanceSlot() { return &s_instance; }

    // Creates (and initialises) the output driver when there is none, then the file layer.
    virtual void Init();
    virtual void Suspend();
    virtual void Resume();
    virtual bool IsSuspended();
    // The maintenance pass: publishes new sound data, then works through as many queued
    // releases as were queued when it started, destroying unused or failed sound data and
    // running the background loads of the others.
    virtual void UpdateSources();
    // The update pass; dt is clamped to 0..0.1 s.
    virtual void Update(float dt);
    virtual void DestroyEmitter(Emitter* emitter);
    virtual void SetGroupVolume(std::uint32_t groupMask, float volume, float fade);
    virtual void SetMasterVolume(float volume, float fade);

    // The group's target volume; 0 outside 0..31.
    float GetGroupVolume(std::int32_t group);
    // Current levels (under the engine lock).
    float GetMasterLevel();
    float GetGroupLevel(std::int32_t group);
    // Group level x master level as of the last update pass.
    float GetEffectiveGroupGain(std::int32_t group);
    std::int32_t GetSuspendCount();

    // Takes ownership of a driver before Init (the caller has initialised it).
    void SetOutputDriver(OutputDriver* driver) { m_outputDriver = driver; }
    OutputDriver* GetOutputDriver() const { return m_outputDriver; }
    PriorityBankSet& GetBanks() { return *m_banks; }

    // Appends to the creator tables; the index, or -1 when the table is full.
    std::int32_t RegisterDataSourceCreator(DataSourceCreator creator);
    std::int32_t RegisterDecoder(DecoderCreator creator);
    DataSourceCreator GetDataSourceCreator(std::int32_t type) const;
    DecoderCreator GetDecoderCreator(std::int32_t type) const;

    // Gives a sound data its id and cache index and puts it into the table of new sound data.
    // The core owns it from then on. The generation of its cache index is stored when asked.
    void AddNewSoundData(SoundData* data, std::int32_t* generation = nullptr);
    // Queues a sound data for the maintenance pass unless it is queued already.
    void QueueSoundDataRelease(SoundData* data);

    // Emitter creation. The sound data must be ready with a data source and a decoder; null
    // buffer count means 3 stream buffers. Null on failure. The emitter's cursor is opened by
    // its first update (CreateEmitter) or at once (CreateEmitterImmediate).
    // The emitter comes with one reference (usage count 1) that belongs to the caller, taken
    // before it is listed, so that an update pass running meanwhile cannot retire it before
    // the caller's handle holds it; the handle adopts it, or the caller calls Release.
    Emitter* CreateEmitter(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount);
    Emitter* CreateEmitterImmediate(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount);
    // The same through handles: the returned handle holds the emitter's one reference.
    EmitterHandle CreateEmitter(const SoundDataHandle& data, std::int32_t priority, const std::int32_t* bufferCount);
    EmitterHandle CreateEmitterImmediate(const SoundDataHandle& data, std::int32_t priority,
                                         const std::int32_t* bufferCount);

    // Sound data. Types index the creator tables; the handle holds the one reference of the
    // new sound data; an invalid handle on failure, with nothing left behind.
    // Ready at once: the format is read through a stream and a cursor.
    SoundDataHandle CreateSoundData(std::int32_t sourceType, const void* sourceParams, std::int32_t decoderType,
                                    const void* decoderParams, std::int32_t group);
    // Waiting for the maintenance pass, which loads it by mode: 0 probe, 1 bytes to memory,
    // 2 decode to memory, anything else ready with a zero format.
    SoundDataHandle CreateSoundDataAsync(std::int32_t sourceType, const void* sourceParams, std::int32_t decoderType,
                                         const void* decoderParams, std::int32_t group, std::uint16_t loadMode);
    // A new sound data over a memory copy of a ready sound data's bytes (same decoder, group).
    SoundDataHandle LoadSoundDataToMemory(const SoundDataHandle& data);
    // A new sound data over the fully decoded samples of a ready sound data (raw PCM).
    SoundDataHandle DecodeSoundDataToMemory(const SoundDataHandle& data);
    bool IsSoundDataReady(const SoundDataHandle& data);
    // Handles of the emitters made from a sound data (registered ones first), up to capacity.
    std::int32_t GetSoundDataEmitters(const SoundDataHandle& data, EmitterHandle* out, std::int32_t capacity);

    // Handle resolution: the cached object while the generation of its cache index is
    // unchanged, else the tables (registered, then new), refreshing the handle's cache.
    // Call with the emitter table lock, or the sound data table lock, held shared.
    // The handle must be of the matching kind.
    Emitter* ResolveEmitter(const Handle& handle);
    SoundData* ResolveSoundData(const Handle& handle);

    // Operations on one emitter. The caller holds the emitter table lock shared (so the emitter
    // cannot be destroyed meanwhile); each takes the emitter's mutex itself.
    void PlayEmitter(Emitter* emitter, bool loop, float fade);
    void PauseEmitter(Emitter* emitter, float fade);
    void ResumeEmitter(Emitter* emitter, float fade);
    void StopEmitter(Emitter* emitter, float fade);
    void SetEmitterVolume(Emitter* emitter, float volume, float fade);
    void SetEmitterPitch(Emitter* emitter, float pitch, float fade);
    // 0..31; anything else is group 0.
    void SetEmitterGroup(Emitter* emitter, std::int32_t group);
    // Parameters 1..7; others are ignored.
    void SetEmitterParameter(Emitter* emitter, std::int32_t number, float value);
    void SetEmitterParameters(Emitter* emitter, const EmitterParameters& parameters);
    void SetEmitterPosition(Emitter* emitter, float x, float y, float z);
    void SetEmitterVelocity(Emitter* emitter, float x, float y, float z);
    void SetEmitterDirection(Emitter* emitter, float x, float y, float z);
    bool IsEmitterPlaying(Emitter* emitter);
    // True for null.
    bool IsEmitterDone(Emitter* emitter);

    // Every emitter (registered, then new) whose group bit is in the mask.
    void PauseGroups(std::uint32_t groupMask, float fade);
    void ResumeGroups(std::uint32_t groupMask, float fade);
    void StopGroups(std::uint32_t groupMask, float fade);

    // Looks an id up in the registered emitters, then in the new ones; call with the emitter
    // table lock held shared.
    Emitter* FindEmitter(std::uint64_t id);
    SoundData* FindSoundData(std::uint64_t id);
    std::int32_t GetGeneration(std::int32_t cacheIndex) const;
    // Registered plus new emitters.
    std::size_t GetEmitterCount();
    // Registered plus new sound data.
    std::size_t GetSoundDataCount();

    RWSpinLock& GetSoundDataTableLock() { return m_soundDataLock; }
    RWSpinLock& GetNewSoundDataLock() { return m_newSoundDataLock; }
    RWSpinLock& GetEmitterTableLock() { return m_emitterLock; }
    RWSpinLock& GetNewEmitterLock() { return m_newEmitterLock; }
    Mutex& GetEngineLock() { return m_engineLock; }

protected:
    std::int32_t TakeCacheIndex() { return static_cast<std::int32_t>(m_nextCacheIndex.fetch_add(1) % kCacheSize); }
    // Gives the emitter its id and cache index, ties it to its sound data and lists it as new.
    void RegisterEmitter(Emitter* emitter, SoundData* data, HandleSeed* seed);
    // With the sound data table lock held shared.
    Emitter* CreateEmitterLocked(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount,
                                 HandleSeed* seed);
    Emitter* CreateEmitterImmediateLocked(SoundData* data, std::int32_t priority, const std::int32_t* bufferCount,
                                          HandleSeed* seed);
    using CreateLocked = Emitter* (EngineCore::*)(SoundData*, std::int32_t, const std::int32_t*, HandleSeed*);
    // Resolves the sound data, creates the emitter one way or the other and hands its creation
    // reference to the returned handle.
    EmitterHandle CreateEmitterHandle(const SoundDataHandle& data, std::int32_t priority,
                                      const std::int32_t* bufferCount, CreateLocked create);
    // A sound data over a new data source and decoder of the given types: ready with the
    // format read through a stream and a cursor, or waiting for its load. Null on failure,
    // with nothing left behind.
    SoundData* MakeSoundData(std::int32_t sourceType, const void* sourceParams, std::int32_t decoderType,
                             const void* decoderParams, std::int32_t group, bool readNow);
    // Lists a new sound data with the one reference its handle will hold.
    SoundDataHandle AdoptNewSoundData(SoundData* data);
    // Under the sound data table lock shared and the sound data's load mutex.
    void LoadInBackground(SoundData* data);
    // Destroys a sound data already erased from the tables (its generation already counted):
    // its emitters first, then the sound data with its decoder and data source.
    void DestroySoundData(SoundData* data, const Vector<std::uint64_t>& emitterIds);
    // Moves the objects made since the last pass into the registered table, both locks
    // taken exclusive.
    template <typename Object>
    static void PublishNew(Map<std::uint64_t, Object*>& registered, RWSpinLock& registeredLock,
                           Map<std::uint64_t, Object*>& fresh, RWSpinLock& freshLock) {
        registeredLock.LockExclusive();
        freshLock.LockExclusive();
        if (!fresh.empty()) {
            for (auto& entry : fresh) registered[entry.first] = entry.second;
            fresh.clear();
        }
        freshLock.UnlockExclusive();
        registeredLock.UnlockExclusive();
    }
    template <typename Fn>
    void ForEachEmitterInGroups(std::uint32_t groupMask, Fn fn);

    SoundDataMap m_soundData;
    std::uint64_t m_nextSoundDataId = 1;
    SoundDataMap m_newSoundData;
    RWSpinLock m_soundDataLock;
    RWSpinLock m_newSoundDataLock;
    std::list<SoundData*, ZudStlAllocator<SoundData*>> m_releaseQueue;
    Mutex m_releaseQueueMutex;
    EmitterMap m_emitters;
    std::uint64_t m_nextEmitterId = 1;
    EmitterMap m_newEmitters;
    Vector<Emitter*> m_removalList;
    RWSpinLock m_emitterLock;
    RWSpinLock m_newEmitterLock;
    PriorityBankSet* m_banks = nullptr;
    Fade m_masterFade;
    Fade m_groupFades[kGroupCount];
    float m_groupGains[kGroupCount];
    Mutex m_engineLock;
    DataSourceCreator m_dataSourceCreators[kCreatorTableSize] = {};
    std::int32_t m_dataSourceCreatorCount = 0;
    DecoderCreator m_decoderCreators[kCreatorTableSize] = {};
    std::int32_t m_decoderCreatorCount = 0;
    OutputDriver* m_outputDriver = nullptr;
    std::atomic<std::int32_t> m_generations[kCacheSize];
    // Sound data and emitters take turns on it; each takes the next value modulo 16.
    std::atomic<std::uint32_t> m_nextCacheIndex{0};
    std::int32_t m_suspendCount = 0;

private:
    static EngineCore* s_instance;
    // Where the next core of the process carries on, so that ids are never used twice and
    // handles left over from a destroyed core never meet a cache generation they knew.
    static std::uint64_t s_nextSoundDataId;
    static std::uint64_t s_nextEmitterId;
    static std::int32_t s_generations[kCacheSize];
};

} // namespace zud
