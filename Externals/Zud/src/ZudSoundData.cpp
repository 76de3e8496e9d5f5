/*
 * Releases what a sound owns and edits its emitter list under the object's mutex; the decoder is
 * deleted before the data source, and both pointers are then nulled.
 */
#include "ZudSoundData.h"

#include <algorithm>

namespace zud {

SoundData::~SoundData() {
    delete m_decoder;
    m_decoder = nullptr;
    delete m_dataSource;
    m_dataSource = nullptr;
    m_loadMutex.Destroy();
}

void SoundData::AddEmitter(std::uint64_t emitterId) {
    m_mutex.Lock();
    m_emitters.push_back(emitterId);
    m_mutex.Unlock();
}

void SoundData::RemoveEmitter(std::uint64_t emitterId) {
    m_mutex.Lock();
    m_emitters.erase(std::remove(m_emitters.begin(), m_emitters.end(), emitterId), m_emitters.end());
    m_mutex.Unlock();
}

} // namespace zud
