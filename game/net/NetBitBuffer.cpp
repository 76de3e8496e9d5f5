/*
 * Packs bits into a fixed-size byte array, highest bit of a byte first, and unpacks them in the
 * same order. The read and write positions count bits and move independently over the one array.
 * Public methods check the space, then pass values in pieces of at most eight bits to PutChunk and
 * GetChunk; byte-aligned blocks are copied whole instead. A failed write sets a flag that blocks
 * later writes until Mark or Rollback clears it, so a caller can write a run of fields and test
 * for an error once at the end.
 */
#include "net/NetBitBuffer.h"

#include <cstring>
#include <new>

NetBitBuffer::NetBitBuffer(int capacity) {
    if (capacity <= 0) return;
    m_storage = new (std::nothrow) uint8_t[capacity];
    // m_capacity is still 0 here, so a failed allocation leaves an empty buffer whose writes fail
    // through the ordinary space checks.
    if (!m_storage) return;
    std::memset(m_storage, 0, capacity);
    m_capacity = capacity;
}

NetBitBuffer::NetBitBuffer(const NetBitBuffer& other) {
    if (other.m_capacity > 0) {
        m_storage = new (std::nothrow) uint8_t[other.m_capacity];
        if (m_storage) {
            std::memcpy(m_storage, other.m_storage, other.m_capacity);
            m_capacity = other.m_capacity;
            m_readPos = other.m_readPos;
            m_writePos = other.m_writePos;
        }
    }
}

NetBitBuffer::~NetBitBuffer() {
    delete[] m_storage;
}

void NetBitBuffer::SetData(const void* bytes, int length) {
    if (length < 0 || !bytes) length = 0;
    if (length > m_capacity) length = m_capacity;
    if (length > 0) std::memcpy(m_storage, bytes, length);
    m_writePos = 8 * length;
}

int NetBitBuffer::CopyOut(void* destination) const {
    const int used = GetBytesUsed();
    if (used > 0 && destination) std::memcpy(destination, m_storage, used);
    // The size is returned even for a null destination, so a caller can ask for it first and then
    // provide that much room.
    return used;
}

void NetBitBuffer::Mark() {
    m_markReadPos = m_readPos;
    m_markWritePos = m_writePos;
    m_errorFlags = 0;
}

void NetBitBuffer::Rollback() {
    m_readPos = m_markReadPos;
    m_writePos = m_markWritePos;
    m_errorFlags = 0;
    if (m_capacity == 0) return;
    int index = m_writePos / 8;
    const int offset = m_writePos % 8;
    if (offset != 0 && index < m_capacity) {
        // Keeps only the bits before the position: at offset 3 the mask is ~0x1F, so the top three
        // bits stay.
        m_storage[index] &= uint8_t(~(0xFFu >> offset));
        ++index;
    }
    if (index < m_capacity) std::memset(m_storage + index, 0, m_capacity - index);
}

// Bits from the write position on count as empty: the current byte keeps only
// the bits before the position, the following byte is overwritten.
void NetBitBuffer::PutChunk(uint32_t value, int n) {
    const int index = m_writePos / 8;
    const int offset = m_writePos % 8;
    // Left-aligns the n low bits and drops higher ones. Writing 5 in 3 bits at offset 6 gives b =
    // 0xA0: 0x02 goes into this byte and 0x80 into the next.
    const uint32_t b = (value << (8 - n)) & 0xFFu;
    m_storage[index] = uint8_t((m_storage[index] & ~(0xFFu >> offset)) | (b >> offset));
    if (index + 1 < m_capacity) m_storage[index + 1] = uint8_t((b << (8 - offset)) & 0xFFu);
    m_writePos += n;
}

uint32_t NetBitBuffer::GetChunk(int n) {
    const int index = m_readPos / 8;
    const int offset = m_readPos % 8;
    // Joins the tail of one byte with the head of the next into eight bits. At offset 0 the second
    // part is shifted out entirely, and past the end ByteAt supplies 0.
    const uint32_t combined = ((uint32_t(ByteAt(index)) << offset) | (uint32_t(ByteAt(index + 1)) >> (8 - offset))) & 0xFFu;
    m_readPos += n;
    return (combined >> (8 - n)) & ((1u << n) - 1u);
}

bool NetBitBuffer::WriteBit(uint32_t bit) {
    if (WriteBlocked() || GetFreeBits() < 1) return FailWrite();
    const uint8_t mask = uint8_t(0x80u >> (m_writePos % 8));
    if (bit)
        m_storage[m_writePos / 8] |= mask;
    else
        m_storage[m_writePos / 8] &= uint8_t(~mask);
    ++m_writePos;
    return true;
}

bool NetBitBuffer::WriteBits(uint32_t value, int n) {
    // A chunk touches two bytes, so it always needs 9 free bits.
    if (n < 1 || n > 8 || WriteBlocked() || GetFreeBits() < n || GetFreeBits() < 9) return FailWrite();
    PutChunk(value, n);
    return true;
}

bool NetBitBuffer::WriteUInt(uint32_t value, int n) {
    if (n < 1 || n > 32 || WriteBlocked()) return FailWrite();
    const int chunks = (n + 7) / 8;
    // For n = 10 there are two chunks and last is 2: the low eight bits go first, then the upper
    // two. ReadUInt must be given the same n.
    const int last = n - 8 * (chunks - 1);
    // The last chunk is the tightest; checking it up front keeps the write whole or absent.
    const int freeAtLast = GetFreeBits() - 8 * (chunks - 1);
    if (freeAtLast < last || freeAtLast < 9) return FailWrite();
    for (int i = 0; i < chunks; ++i) PutChunk((value >> (8 * i)) & 0xFFu, i + 1 < chunks ? 8 : last);
    return true;
}

bool NetBitBuffer::WriteBytes(const void* bytes, int count) {
    // The test of count against the capacity comes before 8 * count, which keeps a huge count from
    // overflowing the product.
    if (count < 0 || count > m_capacity || WriteBlocked() || GetFreeBits() < 8 * count || (count > 0 && !bytes)) return FailWrite();
    if (count == 0) return true;
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    if (m_writePos % 8 == 0) {
        std::memcpy(m_storage + m_writePos / 8, src, count);
        m_writePos += 8 * count;
    } else {
        // Off a byte boundary the free bits are no multiple of 8, so the check above guarantees at
        // least one spare bit and the last chunk has its nine.
        for (int i = 0; i < count; ++i) PutChunk(src[i], 8);
    }
    return true;
}

bool NetBitBuffer::WriteString(const char* text, int limit) {
    int n = text ? int(std::strlen(text)) : 0;
    if (limit > 0 && limit < n) n = limit;
    if (n > kStringMax) n = kStringMax;
    // Length byte and text are checked together, so a string that does not fit leaves no lone
    // length behind. Null text is written as length 0.
    if (WriteBlocked() || GetFreeBits() < 9 || GetFreeBits() < 8 + 8 * n) return FailWrite();
    PutChunk(uint32_t(n), 8);
    return WriteBytes(text, n);
}

uint32_t NetBitBuffer::ReadBit() {
    if (m_readPos >= 8 * m_capacity) {
        m_errorFlags |= ERROR_READ_OVERRUN;
        return 0;
    }
    const uint32_t bit = (m_storage[m_readPos / 8] >> (7 - m_readPos % 8)) & 1u;
    ++m_readPos;
    return bit;
}

uint32_t NetBitBuffer::ReadBits(int n) {
    if (n < 1 || n > 8 || GetUnreadBits() < n) {
        m_errorFlags |= ERROR_READ_OVERRUN;
        return 0;
    }
    return GetChunk(n);
}

uint32_t NetBitBuffer::ReadUInt(int n) {
    // A failed read returns 0, the same as a stored zero; only the error flag tells them apart.
    // The position does not move.
    if (n < 1 || n > 32 || GetUnreadBits() < n) {
        m_errorFlags |= ERROR_READ_OVERRUN;
        return 0;
    }
    uint32_t value = 0;
    for (int shift = 0; shift < n; shift += 8) {
        const int bits = n - shift < 8 ? n - shift : 8;
        value |= GetChunk(bits) << shift;
    }
    // Shifting a 32-bit one by 32 is undefined, hence the separate case.
    return n == 32 ? value : (value & ((1u << n) - 1u));
}

bool NetBitBuffer::ReadBytes(void* destination, int count) {
    if (count < 0 || count > m_capacity || GetUnreadBits() < 8 * count || (count > 0 && !destination)) {
        m_errorFlags |= ERROR_READ_OVERRUN;
        return false;
    }
    uint8_t* dst = static_cast<uint8_t*>(destination);
    if (m_readPos % 8 == 0) {
        if (count > 0) std::memcpy(dst, m_storage + m_readPos / 8, count);
        m_readPos += 8 * count;
    } else {
        for (int i = 0; i < count; ++i) dst[i] = uint8_t(GetChunk(8));
    }
    return true;
}

std::string NetBitBuffer::ReadString() {
    // An eight-bit length is at most 255, so the zero-filled array always ends in a terminator.
    // Text containing a zero byte comes back cut at that byte.
    char text[257] = {};
    const int n = int(ReadBits(8));
    if (n > 0 && !ReadBytes(text, n)) return std::string();
    return std::string(text);
}
