// Buffer of the null driver: only the client copy exists; the platform operations do nothing.
#pragma once

#include "video/IBuffer.h"

namespace zorvik::video {

class CNullBuffer : public IBuffer {
public:
    CNullBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size, void* data, bool ownsData)
        : IBuffer(type, usage, size, data, ownsData) {}

    void commit(bool) override {}
    void releasePlatformStorage() override {}
    void* mapImpl(E_BUFFER_MAP_ACCESS) override { return nullptr; }
    void unmapImpl() override {}
    void* getMappedPointer() override { return nullptr; }
    // Another null buffer of the same type, usage and size over the same client copy. The copy
    // stays the source's; the clone keeps the source alive so the shared copy outlives it.
    boost::intrusive_ptr<IBuffer> clone() override;

    // The buffer whose client copy this clone shares; null for an original.
    IBuffer* getCloneSource() const { return m_source.get(); }

private:
    boost::intrusive_ptr<IBuffer> m_source;
};

} // namespace zorvik::video
