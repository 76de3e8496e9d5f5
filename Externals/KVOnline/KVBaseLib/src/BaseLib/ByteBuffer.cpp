#include "BaseLib/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace KVBaseLib {

void ByteBuffer::Write(const void* data, uint32_t length) {
    if (!data || length == 0) return;
    uint64_t end = static_cast<uint64_t>(writePosition) + length;
    if (end > UINT32_MAX) throw BufferException();
    // A gap between the end and the write position reads as zeros; the new bytes are copied
    // straight in (growing the storage without filling it first).
    if (storage.size() < writePosition) storage.resize(writePosition, 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t over = std::min<size_t>(length, storage.size() - writePosition);
    if (over > 0) std::memcpy(storage.data() + writePosition, bytes, over);
    if (over < length) storage.insert(storage.end(), bytes + over, bytes + length);
    writePosition = static_cast<uint32_t>(end);
}

void ByteBuffer::Read(void* destination, uint32_t length) {
    if (static_cast<uint64_t>(readPosition) + length > storage.size()) throw BufferException();
    if (length == 0) return;
    std::memcpy(destination, storage.data() + readPosition, length);
    readPosition += length;
}

void ByteBuffer::CopyFrom(const ByteBuffer& source, int32_t start, uint32_t length) {
    uint64_t from = (start >= 0 && static_cast<uint64_t>(start) < source.storage.size())
                        ? static_cast<uint64_t>(start)
                        : source.readPosition;
    if (from + length > source.storage.size()) throw BufferException();
    if (length == 0) return;
    if (&source == this) {
        // Copying from itself: take the bytes first, the write may move the storage.
        std::vector<uint8_t> bytes(storage.begin() + static_cast<std::ptrdiff_t>(from),
                                   storage.begin() + static_cast<std::ptrdiff_t>(from + length));
        Write(bytes.data(), length);
        return;
    }
    Write(source.storage.data() + from, length);
}

}  // namespace KVBaseLib
