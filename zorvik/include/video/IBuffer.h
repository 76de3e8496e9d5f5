// Engine vertex or index buffer: a client copy that a driver may mirror in platform storage.
// The base keeps the client copy, its ownership, the dirty/stale state and nested mappings;
// drivers supply the platform side through the six pure operations.
#pragma once

#include "IReferenceCounted.h"
#include "video/EBufferTypes.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IBuffer : public IReferenceCounted {
public:
    // Owned data must come from allocateClientData (the engine array allocation).
    IBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size, void* data, bool ownsData);
    ~IBuffer() override;

    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Replaces (or with size 0 drops) the client copy; see the flag rules in the source.
    void reset(u32 size, void* data, bool takeOwnership);

    // Write mappings take EBMA_WRITE .. EBMA_READ_WRITE_CLIENT, read mappings EBMA_READ and
    // EBMA_READ_CLIENT. Null when there is nothing to map. Every non-null result is ended by one
    // unmap; mappings nest up to 31 deep.
    void* map(E_BUFFER_MAP_ACCESS access);
    const void* mapConst(E_BUFFER_MAP_ACCESS access);
    void unmap();

    // Platform side.
    // Creates or updates platform storage from the client copy (clears EBF_DIRTY, sets
    // EBF_COMMITTED), optionally dropping the client copy afterwards.
    virtual void commit(bool releaseClientCopy) = 0;
    virtual void releasePlatformStorage() = 0;
    // Maps the platform copy (or falls back to the client copy) and records the map state.
    virtual void* mapImpl(E_BUFFER_MAP_ACCESS access) = 0;
    // Ends the platform mapping and clears EBF_PLATFORM_MAPPED.
    virtual void unmapImpl() = 0;
    virtual void* getMappedPointer() = 0;
    // A new buffer of the same kind, type, usage and size holding the same data.
    virtual boost::intrusive_ptr<IBuffer> clone() = 0;

    // Moves the buffer to another usage: platform storage is released first, and a client copy
    // becomes dirty unless the new usage is client-only.
    void changeUsage(E_BUFFER_USAGE usage) {
        if (usage == m_usage) return;
        if (hasFlags(EBF_COMMITTED)) releasePlatformStorage();
        m_usage = usage;
        if (usage != EBU_CLIENT_ONLY && m_data) setFlags(EBF_DIRTY, true);
    }

    void* getData() const { return m_data; }
    u32 getSize() const { return m_size; }
    E_BUFFER_TYPE getType() const { return static_cast<E_BUFFER_TYPE>(m_type); }
    E_BUFFER_USAGE getUsage() const { return static_cast<E_BUFFER_USAGE>(m_usage); }
    u8 getFlags() const { return m_flags; }
    bool hasFlags(u8 flags) const { return (m_flags & flags) == flags; }
    bool isClientOnly() const { return m_usage == EBU_CLIENT_ONLY; }

    // Low 5 bits: open mappings; top 3 bits: access of the first open mapping; 0 = not mapped.
    u8 getMapState() const { return m_mapState; }
    u32 getMapCount() const { return m_mapState & MapCountMask; }
    E_BUFFER_MAP_ACCESS getMapAccess() const { return static_cast<E_BUFFER_MAP_ACCESS>(m_mapState >> 5); }
    bool isMapped() const { return m_mapState != 0; }

    static constexpr u8 MapCountMask = 0x1f;
    static constexpr u8 makeMapState(u32 count, u32 access) {
        return static_cast<u8>(((access & 7u) << 5) | (count & MapCountMask));
    }

    // Engine array allocation for client copies a buffer owns.
    static void* allocateClientData(u32 size);
    static void freeClientData(void* data);

protected:
    void setFlags(u8 flags, bool on) { m_flags = on ? static_cast<u8>(m_flags | flags) : static_cast<u8>(m_flags & ~flags); }
    void setUsage(E_BUFFER_USAGE usage) { m_usage = usage; }
    void setMapState(u8 state) { m_mapState = state; }

private:
    // Adds one nested mapping; false (state unchanged) when the count is full.
    bool addNestedMapping();

    void* m_data = nullptr;
    u32 m_size = 0;
    u8 m_type = EBT_VERTEX;
    u8 m_usage = EBU_STATIC;
    u8 m_flags = 0;
    u8 m_mapState = 0;
};

// A scoped mapping: EBMA_READ and EBMA_READ_CLIENT map for reading, the others for writing.
// Unmaps on destruction when the mapping succeeded.
struct SMappedBuffer {
    SMappedBuffer() = default;
    SMappedBuffer(boost::intrusive_ptr<IBuffer> buffer, E_BUFFER_MAP_ACCESS access);
    ~SMappedBuffer();
    SMappedBuffer(SMappedBuffer&& other) noexcept;
    SMappedBuffer& operator=(SMappedBuffer&& other) noexcept;
    SMappedBuffer(const SMappedBuffer&) = delete;
    SMappedBuffer& operator=(const SMappedBuffer&) = delete;

    boost::intrusive_ptr<IBuffer> Buffer;
    void* Pointer = nullptr;
};

} // namespace zorvik::video
