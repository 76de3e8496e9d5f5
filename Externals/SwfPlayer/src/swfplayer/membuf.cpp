/*
 * Holds bytes either in a heap block it owns or as a read-only view of memory owned elsewhere, and
 * m_read_only tells the two apart. Growth goes through set_capacity, which resize and append call
 * with sizes rounded up by capacity_for. On a view resize and append do nothing, until clear or an
 * assignment replaces it.
 */
#include "swfplayer/membuf.h"

#include "swfplayer/swfplayer_alloc.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace swfplayer {

membuf::membuf(const void* data, int size)
    : m_size(size), m_capacity(size), m_data(const_cast<void*>(data)), m_read_only(true) {}

// Copying a view gives a buffer that owns its bytes, since append allocates a block and copies
// into it.
membuf::membuf(const membuf& o) { append(o.data(), o.size()); }

membuf::membuf(membuf&& o) noexcept
    : m_size(o.m_size), m_capacity(o.m_capacity), m_data(o.m_data), m_read_only(o.m_read_only) {
    o.m_size = o.m_capacity = 0;
    o.m_data = nullptr;
    o.m_read_only = false;
}

membuf& membuf::operator=(const membuf& o) {
    // Without this test clear would free the bytes that append is about to copy.
    if (this != &o) {
        clear();
        append(o.data(), o.size());
    }
    return *this;
}

membuf& membuf::operator=(membuf&& o) noexcept {
    if (this != &o) {
        release();
        m_size = o.m_size;
        m_capacity = o.m_capacity;
        m_data = o.m_data;
        m_read_only = o.m_read_only;
        o.m_size = o.m_capacity = 0;
        o.m_data = nullptr;
        o.m_read_only = false;
    }
    return *this;
}

membuf::~membuf() { release(); }

// Leaves size and capacity as they were, so a caller that goes on using the object has to set them
// anew.
void membuf::release() {
    if (!m_read_only && m_capacity != 0) swfplayer_free(m_data);
    m_data = nullptr;
}

int membuf::capacity_for(int bytes) {
    if (bytes <= 0) return 256;
    // For 300 bytes the sum is 555, and clearing its low eight bits leaves 512.
    return (bytes + 255) & ~255;
}

void membuf::set_capacity(int capacity) {
    assert(!m_read_only);
    if (m_read_only || capacity < 0) return;
    if (capacity == 0) {
        swfplayer_free(m_data);
        m_data = nullptr;
    } else if (!m_data) {
        m_data = swfplayer_malloc(static_cast<std::size_t>(capacity));
    } else if (capacity > m_capacity) {
        m_data = swfplayer_realloc(m_data, static_cast<std::size_t>(capacity), static_cast<std::size_t>(m_capacity));
    }
    // A smaller capacity keeps the block and lowers just the recorded numbers, with the size cut
    // to fit.
    m_capacity = capacity;
    if (m_size > m_capacity) m_size = m_capacity;
}

void membuf::resize(int new_size) {
    if (new_size < 0 || m_read_only) return;
    // The null test makes even a resize to 0 allocate a block, of 256 bytes.
    if (new_size > m_capacity || !m_data) set_capacity(capacity_for(new_size));
    m_size = new_size;
}

void membuf::append(const void* bytes, int count) {
    if (count <= 0 || m_read_only) return;
    int old = m_size;
    if (old + count > m_capacity || !m_data) set_capacity(capacity_for(old + count));
    std::memcpy(data() + old, bytes, static_cast<std::size_t>(count));
    m_size = old + count;
}

void membuf::append(unsigned char byte) { append(&byte, 1); }

void membuf::clear() {
    release();
    m_size = 0;
    m_capacity = 0;
    m_read_only = false;
}

} // namespace swfplayer
