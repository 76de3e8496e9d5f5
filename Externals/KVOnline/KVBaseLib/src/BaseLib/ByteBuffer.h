// A growable byte buffer with separate read and write positions. Not synchronised: a buffer
// belongs to one thread at a time.
#pragma once

#include "BaseLib/BufferException.h"

#include <cstdint>
#include <vector>

namespace KVBaseLib {

class ByteBuffer {
public:
    static constexpr uint32_t kReserved = 4096;

    ByteBuffer() { storage.reserve(kReserved); }
    ByteBuffer(const ByteBuffer&) = default;
    ByteBuffer& operator=(const ByteBuffer&) = default;
    virtual ~ByteBuffer() = default;

    // Puts length bytes at the write position (growing the data as needed); nothing for no data
    // or length 0.
    void Write(const void* data, uint32_t length);
    // Takes length bytes from the read position; throws BufferException, moving nothing, when
    // fewer remain.
    void Read(void* destination, uint32_t length);
    // Writes length bytes of source from start (or from its read position when start is outside
    // its data); source is unchanged. Throws BufferException when it holds too few bytes.
    void CopyFrom(const ByteBuffer& source, int32_t start, uint32_t length);

    uint32_t GetReadPosition() const { return readPosition; }
    uint32_t GetWritePosition() const { return writePosition; }
    // Number of valid bytes.
    uint32_t Size() const { return static_cast<uint32_t>(storage.size()); }
    const uint8_t* Data() const { return storage.data(); }
    const std::vector<uint8_t>& Storage() const { return storage; }

private:
    uint32_t readPosition = 0;
    uint32_t writePosition = 0;
    std::vector<uint8_t> storage;
};

}  // namespace KVBaseLib
