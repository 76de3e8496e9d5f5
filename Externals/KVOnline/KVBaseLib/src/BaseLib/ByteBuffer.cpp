#include "BaseLib/ByteBuffer.h"

#include <cstring>

namespace KVBaseLib {

void ByteBuffer::Write(const void* data, uint32_t length) {
    if (!data || length == 0) return;
    uint64_t end = static_cast<uint64_t>(writePosition) + length;
    if (end > UINT32_MAX) throw BufferException();
    if (storage.size() < end) storage.resize(static_cast<size_t>(end), 0);
    std::memcpy(storage.data() + writePosition, data, length);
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
