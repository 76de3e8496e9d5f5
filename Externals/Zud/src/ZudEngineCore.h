// The sound engine's model: registered sound data, playing emitters, 32 sound groups
// and a master volume with fades, the priority banks and the output driver. The update
// pass advances fades, feeds decoded audio to the voices and retires finished emitters.
#pragma once

#include "ZudDataSource.h"
#include "ZudDecoder.h"
#include "ZudEmitter.h"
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
    // The core owns it from then on.
    void AddNewSoundData(SoundData* data);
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

    RWSpinLock& GetSoundDataTableLock() { return m_soundDataLock; }
    RWSpinLock& GetNewSoundDataLock() { return m_newSoundDataLock; }
    RWSpinLock& GetEmitterTableLock() { return m_emitterLock; }
    RWSpinLock& GetNewEmitterLock() { return m_newEmitterLock; }
    Mutex& GetEngineLock() { return m_engineLock; }

protected:
    std::int32_t TakeCacheIndex() { return static_cast<std::int32_t>(m_nextCacheIndex.fetch_add(1) % kCacheSize); }
    // Gives the emitter its id and cache index, ties it to its sound data and lists it as new.
    void RegisterEmitter(Emitter* emitter, SoundData* data);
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
};

} // namespace zud
