// The game's one door into the sound engine. The facade owns the two engine threads
// (update pass and maintenance pass, each about every 33 ms) and forwards every operation
// to the engine core; without an engine core each operation gives its fixed answer.
// Sound data and emitters are named by value handles (ZudHandle.h).
// The listener keeps the output driver's defaults: the game places its emitters in
// listener space, and no operation here moves the listener.
#pragma once

#include "ZudEmitter.h"
#include "ZudHandle.h"
#include "ZudObject.h"

#include <cstdint>

namespace zud {

class EngineCore;
struct UpdateThread;

// Decoder types registered by Init, in registration order.
enum EEngineDecoderType : std::int32_t {
    EEDT_RAW = 0,
    EEDT_WAV = 1,
    EEDT_OGG = 2,
    EEDT_MPC = 3,
    EEDT_MUSIC = 4,
    // Registered empty: creating with it always fails.
    EEDT_EMPTY = 5,
};

// Data-source types registered by Init.
enum EEngineSourceType : std::int32_t {
    EEST_MEMORY = 0,
    EEST_FILE = 1,
};

// Flags of CreateSoundDataFromFile.
constexpr std::uint32_t kSoundFileToMemory = 0x1;
// Exactly this value: decode to memory.
constexpr std::uint32_t kSoundFileDecode = 0x2;
// The low 16 bits are then the background load mode.
constexpr std::uint32_t kSoundFileAsync = 0x10000;

class ZudEngine : public ZudObject {
public:
    // The facade, made on the first call together with the engine core (when there is none).
    static ZudEngine* GetInstance();
    // The facade when one exists, else null; never makes one.
    static ZudEngine* PeekInstance() { return s_instance; }
    // Destroys the facade (threads, engine core and every object with it) and clears the
    // instance; handles still held resolve to nothing from then on.
    static void DestroyInstance();

    // Stops the threads, then destroys the engine core.
    virtual ~ZudEngine();
    ZudEngine(const ZudEngine&) = delete;
    ZudEngine& operator=(const ZudEngine&) = delete;

    // The core's start-up, the creator tables (data sources 0 memory, 1 file; decoders 0 raw,
    // 1 WAV, 2 Ogg Vorbis, 3 Musepack, 4 interactive music, 5 empty), both engine threads
    // (unless manual ticks were asked for) and the clock stamp.
    virtual void Init();
    // Stops and frees both threads; the engine core stays.
    virtual void Shutdown();
    virtual void Suspend();
    virtual void Resume();
    // True without an engine core.
    virtual bool IsSuspended();

    // Seconds of CLOCK_MONOTONIC (or of the time source set for tests).
    static double GetTime();
    // Null restores the monotonic clock.
    static void SetTimeSource(double (*source)());

    // The passes, as the engine threads run them (user: the facade). A host loop may call
    // them itself instead, after SetManualTicks(true) before Init.
    static void UpdateTick(void* user, std::int32_t argument);
    static void MaintenanceTick(void* user, std::int32_t argument);
    void SetManualTicks(bool manual) { m_manualTicks = manual; }
    bool HasThreads() const { return m_updateThread || m_maintenanceThread; }

    EngineCore* GetEngineCore() const { return m_core; }

    void SetMasterVolume(float volume, float fade);
    void SetGroupVolume(std::uint32_t groupMask, float volume, float fade);
    // The group's target volume (also during a fade); 0 outside 0..31.
    float GetGroupVolume(std::int32_t group);

    SoundDataHandle CreateSoundData(std::int32_t sourceType, const void* sourceParams, std::int32_t decoderType,
                                    const void* decoderParams, std::int32_t group);
    SoundDataHandle CreateSoundDataAsync(std::int32_t sourceType, const void* sourceParams, std::int32_t decoderType,
                                         const void* decoderParams, std::int32_t group, std::uint16_t loadMode);
    SoundDataHandle LoadSoundDataToMemory(const SoundDataHandle& data);
    SoundDataHandle DecodeSoundDataToMemory(const SoundDataHandle& data);
    bool IsSoundDataValid(const SoundDataHandle& data);
    bool IsSoundDataReady(const SoundDataHandle& data);
    std::int32_t GetSoundDataEmitters(const SoundDataHandle& data, EmitterHandle* out, std::int32_t capacity);

    // Null buffer count: 3 stream buffers.
    EmitterHandle CreateEmitter(const SoundDataHandle& data, std::int32_t priority, const std::int32_t* bufferCount);
    EmitterHandle CreateEmitterImmediate(const SoundDataHandle& data, std::int32_t priority,
                                         const std::int32_t* bufferCount);
    void PlayEmitter(const EmitterHandle& emitter, bool loop, float fade);
    void PauseEmitter(const EmitterHandle& emitter, float fade);
    void ResumeEmitter(const EmitterHandle& emitter, float fade);
    void StopEmitter(const EmitterHandle& emitter, float fade);
    void PauseGroups(std::uint32_t groupMask, float fade);
    void ResumeGroups(std::uint32_t groupMask, float fade);
    void StopGroups(std::uint32_t groupMask, float fade);
    void SetEmitterVolume(const EmitterHandle& emitter, float volume, float fade);
    void SetEmitterPitch(const EmitterHandle& emitter, float pitch, float fade);
    void SetEmitterGroup(const EmitterHandle& emitter, std::int32_t group);
    void SetEmitterParameter(const EmitterHandle& emitter, std::int32_t number, float value);
    void SetEmitterParameters(const EmitterHandle& emitter, const EmitterParameters& parameters);
    void SetEmitterPosition(const EmitterHandle& emitter, float x, float y, float z);
    void SetEmitterVelocity(const EmitterHandle& emitter, float x, float y, float z);
    void SetEmitterDirection(const EmitterHandle& emitter, float x, float y, float z);
    bool IsEmitterValid(const EmitterHandle& emitter);
    bool IsEmitterPlaying(const EmitterHandle& emitter);
    // True when the handle resolves to nothing.
    bool IsEmitterDone(const EmitterHandle& emitter);

protected:
    // A facade over the given core (null: a facade without a core).
    explicit ZudEngine(EngineCore* core) : m_core(core) {}
    // Derived facades install themselves through this.
    static void SetInstance(ZudEngine* engine) { s_instance = engine; }
    void StopThreads();
    // Runs fn on the resolved emitter under the emitter table lock (shared); nothing when the
    // handle resolves to nothing.
    template <typename Fn>
    void WithEmitter(const EmitterHandle& emitter, Fn fn);

    UpdateThread* m_updateThread = nullptr;
    UpdateThread* m_maintenanceThread = nullptr;
    double m_previousUpdateTime = 0.0;
    EngineCore* m_core = nullptr;
    bool m_manualTicks = false;

private:
    static ZudEngine* s_instance;
};

// A sound data from a file (data-source type 1) through the facade: flags with bit 16 load
// it in the background with the low 16 bits as load mode; otherwise it is made at once and,
// with bit 0, copied into memory, or, with flags exactly 2, decoded into memory (the
// intermediate handle is released). An invalid handle without a facade or on failure.
SoundDataHandle CreateSoundDataFromFile(const char* path, std::int32_t decoderType, std::uint32_t flags,
                                        std::int32_t group);

} // namespace zud
