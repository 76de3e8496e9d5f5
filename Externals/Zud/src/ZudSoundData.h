// A sound registered with the engine core: the data source holding its bytes, the
// decoder that opens cursors over streams of it, its format and its emitters.
#pragma once

#include "ZudDataSource.h"
#include "ZudDecoder.h"
#include "ZudEngineObject.h"

#include <atomic>
#include <cstdint>

namespace zud {

// Load states.
enum ESoundDataState : std::int32_t {
    ESDS_FAILED = -1,
    ESDS_READY = 0,
    ESDS_WAITING = 3,
};

class SoundData : public EngineObject {
public:
    SoundData() { m_loadMutex.Init(); }
    // Deletes the owned decoder and data source.
    ~SoundData() override;

    // Appends an emitter id; under the object's mutex.
    void AddEmitter(std::uint64_t emitterId);
    // Removes an emitter id; under the object's mutex.
    void RemoveEmitter(std::uint64_t emitterId);

    std::int32_t m_group = 0;
    std::int32_t m_bank = 0;
    SoundFormat m_format;
    DataSource* m_dataSource = nullptr;
    Decoder* m_decoder = nullptr;
    // Guarded by the object's mutex.
    Vector<std::uint64_t> m_emitters;
    // Set while it sits in the engine core's release queue (guarded by the queue's mutex).
    std::uint8_t m_queued = 0;
    // Written under the load mutex; read without it (a load may run for long).
    std::atomic<std::int32_t> m_loadState{ESDS_READY};
    // 0 probe, 1 bytes to memory, 2 decode to memory.
    std::int32_t m_loadMode = 0;
    Mutex m_loadMutex;
};

} // namespace zud
