/*
 * Keeps a buffer's client array, the flags that relate it to a platform copy, and a count of
 * nested mappings. reset swaps the client array and marks it dirty, which later decides whether
 * mapConst may read the platform copy. The first map or mapConst chooses between the client array
 * and mapImpl; nested ones only raise the count, so each successful mapping needs its own unmap.
 * SMappedBuffer ties that pair to a scope.
 */
#include "video/IBuffer.h"

#include "os.h"

#include <cstring>
#include <utility>

namespace zorvik::video {

IBuffer::IBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, u32 size, void* data, bool ownsData)
    : m_data(data), m_size(size), m_type(type), m_usage(usage) {
    m_flags = ownsData ? EBF_OWNS_DATA : 0;
    // An empty or client-only buffer has nothing to upload, so it starts without EBF_DIRTY.
    if (size != 0 && usage != EBU_CLIENT_ONLY && data) m_flags |= EBF_DIRTY;
}

IBuffer::~IBuffer() { reset(0, nullptr, true); }

void* IBuffer::allocateClientData(u32 size) { return new (memory::EMH_NONE) u8[size]; }

void IBuffer::freeClientData(void* data) {
    if (data) ::operator delete[](data, memory::EMH_NONE);
}

void IBuffer::reset(u32 size, void* data, bool takeOwnership) {
    const bool clientOnly = m_usage == EBU_CLIENT_ONLY;
    if (size == 0) {
        // Data handed over with size 0 is not kept; free it rather than leak it.
        if (data && takeOwnership && data != m_data) freeClientData(data);
        if (m_data && (m_flags & EBF_OWNS_DATA)) {
            freeClientData(m_data);
            if (!clientOnly) m_flags |= EBF_DIRTY;
        }
        m_flags = static_cast<u8>((m_flags & ~EBF_STALE) | EBF_OWNS_DATA);
        m_data = nullptr;
        m_size = 0;
        return;
    }

    if (data != m_data) {
        if (m_data && (m_flags & EBF_OWNS_DATA)) freeClientData(m_data);
        m_data = data;
        // A null array of the same size changes nothing to upload; a new array or a new size does.
        if (!clientOnly && (data || size != m_size)) m_flags |= EBF_DIRTY;
    } else if (data && !clientOnly) {
        // The same client array handed in again carries new contents.
        m_flags |= EBF_DIRTY;
    }
    m_size = size;
    if (data && !takeOwnership)
        m_flags &= static_cast<u8>(~EBF_OWNS_DATA);
    else
        m_flags |= EBF_OWNS_DATA;
    if (!data) m_flags &= static_cast<u8>(~EBF_STALE);
}

bool IBuffer::addNestedMapping() {
    // One more increment at the full count would carry out of the count bits and corrupt the
    // access stored beside them.
    if ((m_mapState & MapCountMask) == MapCountMask) {
        os::Log::write("mapping buffer: too many nested mappings", 3);
        return false;
    }
    ++m_mapState;
    return true;
}

void* IBuffer::map(E_BUFFER_MAP_ACCESS access) {
    if (m_mapState != 0) {
        if (!addNestedMapping()) return nullptr;
        return (m_flags & EBF_PLATFORM_MAPPED) ? getMappedPointer() : m_data;
    }
    if ((m_flags & EBF_COMMITTED) && (access < EBMA_WRITE_CLIENT || !m_data))
        return mapImpl((access & 1) ? EBMA_READ_WRITE : EBMA_WRITE);
    if (!m_data) return nullptr;
    m_mapState = makeMapState(1, access);
    if (m_usage != EBU_CLIENT_ONLY) m_flags |= EBF_DIRTY;
    return m_data;
}

const void* IBuffer::mapConst(E_BUFFER_MAP_ACCESS access) {
    if (m_mapState != 0) {
        if (!addNestedMapping()) return nullptr;
        return (m_flags & EBF_PLATFORM_MAPPED) ? getMappedPointer() : m_data;
    }
    if (access == EBMA_READ_CLIENT && m_data) {
        // The client array is out of date: map the platform copy briefly, copy it over, then drop
        // that mapping so the state below records only the client one.
        if (m_flags & EBF_STALE) {
            const void* platform = mapImpl(EBMA_READ);
            if (platform && platform != m_data) std::memcpy(m_data, platform, m_size);
            m_flags &= static_cast<u8>(~EBF_STALE);
            if (m_flags & EBF_PLATFORM_MAPPED) unmapImpl();
            m_mapState = 0;
        }
        m_mapState = makeMapState(1, EBMA_READ_CLIENT);
        return m_data;
    }
    // A dirty client array is newer than the platform copy, so only a committed buffer without
    // pending changes is read from the platform.
    if ((m_flags & (EBF_COMMITTED | EBF_DIRTY)) == EBF_COMMITTED) return mapImpl(EBMA_READ);
    if (!m_data) return nullptr;
    m_mapState = makeMapState(1, access);
    return m_data;
}

void IBuffer::unmap() {
    // Counts 0 and 1 both end here, so an unmap without a mapping just leaves the state at zero.
    if ((m_mapState & MapCountMask) < 2) {
        if (m_flags & EBF_PLATFORM_MAPPED) unmapImpl();
        m_mapState = 0;
    } else {
        --m_mapState;
    }
}

SMappedBuffer::SMappedBuffer(boost::intrusive_ptr<IBuffer> buffer, E_BUFFER_MAP_ACCESS access)
    : Buffer(std::move(buffer)) {
    if (!Buffer) return;
    Pointer = access <= EBMA_READ_CLIENT ? const_cast<void*>(Buffer->mapConst(access)) : Buffer->map(access);
}

SMappedBuffer::~SMappedBuffer() {
    // A failed mapping left Pointer null and raised no count, so there is nothing to undo.
    if (Pointer) Buffer->unmap();
}

SMappedBuffer::SMappedBuffer(SMappedBuffer&& other) noexcept
    : Buffer(std::move(other.Buffer)), Pointer(std::exchange(other.Pointer, nullptr)) {}

SMappedBuffer& SMappedBuffer::operator=(SMappedBuffer&& other) noexcept {
    if (this != &other) {
        // Unmap before Buffer is replaced, since that may drop the last reference to the old
        // buffer.
        if (Pointer) Buffer->unmap();
        Buffer = std::move(other.Buffer);
        Pointer = std::exchange(other.Pointer, nullptr);
    }
    return *this;
}

} // namespace zorvik::video
