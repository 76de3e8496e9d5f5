#include "Online/DataPacket.h"

#include "Online/XPlayerUtils.h"

#include <cstring>
#include <new>

namespace {

void PutBig(uint8_t* at, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

uint32_t GetBig(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
    return value;
}

void PutLittle(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittle(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Stores a word at the end mark and moves the mark past it; room has been checked.
int32_t PutWord(uint8_t* buffer, int32_t& end, uint32_t value, int bytes, bool little) {
    if (little)
        PutLittle(buffer + end, value);
    else
        PutBig(buffer + end, value, bytes);
    end += bytes;
    return 1;
}

// Reads a big- or little-endian word at the cursor; with too few bytes left the value is zero
// and the cursor stays.
template <typename T>
int32_t TakeWord(const uint8_t* buffer, int32_t& cursor, int32_t remaining, bool little, T* value) {
    constexpr int bytes = int(sizeof(T));
    if (remaining < bytes) {
        if (value) *value = 0;
        return 0;
    }
    if (value) *value = static_cast<T>(little ? GetLittle(buffer + cursor) : GetBig(buffer + cursor, bytes));
    cursor += bytes;
    return 1;
}

char* NewText(const uint8_t* bytes, int32_t count) {
    char* text = new char[static_cast<size_t>(count) + 1];
    if (count > 0) std::memcpy(text, bytes, static_cast<size_t>(count));
    text[count] = '\0';
    return text;
}

}  // namespace

// ---- DataPacket ----

void DataPacket::freeText() {
    delete[] m_text;
    m_text = nullptr;
}

void DataPacket::setText(const char* text) {
    freeText();
    m_text = XPlayerStrdup(text);
}

void DataPacket::serialize(uint8_t* output, int32_t* count) const {
    int32_t size = getSize();
    if (output) {
        PutBig(output, static_cast<uint32_t>(size), 2);
        if (size > 0) std::memcpy(output + 2, getBuffer(), static_cast<size_t>(size));
    }
    if (count) *count = size + 2;
}

int32_t DataPacket::deserialize(const uint8_t* input, int32_t count) {
    if (!input || count < 2) return -1;
    int32_t length = static_cast<int32_t>(GetBig(input, 2));
    if (count < length + 2) return -1;
    if (!setData(input + 2, length)) return -1;
    return length + 2;
}

// ---- DefaultDataPacket ----

DefaultDataPacket::DefaultDataPacket() = default;

DefaultDataPacket::~DefaultDataPacket() { freeText(); }

int32_t DefaultDataPacket::pushByte(uint8_t value) {
    if (m_length > kCapacity - 1) return 0;
    m_buffer[m_length++] = value;
    return 1;
}

int32_t DefaultDataPacket::readByte(uint8_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), false, value); }

int32_t DefaultDataPacket::pushInt(int32_t value) {
    if (m_length > kCapacity - 4) return 0;
    return PutWord(m_buffer, m_length, static_cast<uint32_t>(value), 4, false);
}

int32_t DefaultDataPacket::readInt(int32_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), false, value); }

int32_t DefaultDataPacket::pushIntLE(int32_t value) {
    if (m_length > kCapacity - 4) return 0;
    return PutWord(m_buffer, m_length, static_cast<uint32_t>(value), 4, true);
}

int32_t DefaultDataPacket::readIntLE(int32_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), true, value); }

int32_t DefaultDataPacket::pushShort(int16_t value) {
    if (m_length > kCapacity - 2) return 0;
    return PutWord(m_buffer, m_length, static_cast<uint16_t>(value), 2, false);
}

int32_t DefaultDataPacket::readShort(int16_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), false, value); }

int32_t DefaultDataPacket::pushBytes8(const uint8_t* bytes, int32_t count) {
    if (count < 0 || count > 255 || (count > 0 && !bytes) || m_length + 1 + count > kCapacity) return 0;
    m_buffer[m_length++] = static_cast<uint8_t>(count);
    if (count > 0) std::memcpy(m_buffer + m_length, bytes, static_cast<size_t>(count));
    m_length += count;
    return 1;
}

int32_t DefaultDataPacket::readBytes8(char** text) {
    if (text) *text = nullptr;
    if (Remaining() < 1) return 0;
    int32_t count = m_buffer[m_cursor];
    if (Remaining() - 1 < count) return 0;
    if (text) *text = NewText(m_buffer + m_cursor + 1, count);
    m_cursor += 1 + count;
    return 1;
}

int32_t DefaultDataPacket::pushIntArray8(const int32_t* values, int32_t count) {
    if (count < 0 || count > 255 || (count > 0 && !values) || m_length + 1 + 4 * count > kCapacity) return 0;
    m_buffer[m_length++] = static_cast<uint8_t>(count);
    for (int32_t i = 0; i < count; ++i, m_length += 4)
        std::memcpy(m_buffer + m_length, &values[i], 4);
    return 1;
}

int32_t DefaultDataPacket::readIntArray8(int32_t** values) {
    if (values) *values = nullptr;
    if (Remaining() < 1) return 0;
    int32_t count = m_buffer[m_cursor];
    if ((Remaining() - 1) / 4 < count) return 0;
    if (values) {
        int32_t* array = new int32_t[static_cast<size_t>(count) + 1];
        for (int32_t i = 0; i < count; ++i) std::memcpy(&array[i], m_buffer + m_cursor + 1 + 4 * i, 4);
        array[count] = 0;
        *values = array;
    }
    m_cursor += 1 + 4 * count;
    return 1;
}

int32_t DefaultDataPacket::addPacket(DataPacket* other) {
    if (!other) return m_length;
    int32_t size = other->getSize();
    if (size > 0xffff || m_length + 2 + size > kCapacity) return m_length;
    PutBig(m_buffer + m_length, static_cast<uint32_t>(size), 2);
    if (size > 0) std::memcpy(m_buffer + m_length + 2, other->getBuffer(), static_cast<size_t>(size));
    m_length += 2 + size;
    return m_length;
}

int32_t DefaultDataPacket::readPacket(DataPacket** out) {
    if (!out) return 0;
    *out = nullptr;
    if (Remaining() < 2) return 0;
    int32_t size = static_cast<int32_t>(GetBig(m_buffer + m_cursor, 2));
    if (Remaining() - 2 < size) return 0;
    auto* packet = new DefaultDataPacket();
    packet->setData(m_buffer + m_cursor + 2, size);
    m_cursor += 2 + size;
    *out = packet;
    return 1;
}

bool DefaultDataPacket::setData(const uint8_t* bytes, int32_t count) {
    if (count < 0 || count > kCapacity || (count > 0 && !bytes)) return false;
    if (count > 0) std::memcpy(m_buffer, bytes, static_cast<size_t>(count));
    m_length = count;
    m_cursor = 0;
    return true;
}

// ---- DataPacketLobby ----

DataPacketLobby::DataPacketLobby() = default;

DataPacketLobby::~DataPacketLobby() {
    freeText();
    if (m_buffer != m_inline) delete[] m_buffer;
}

bool DataPacketLobby::MoveToHeap(int32_t kept) {
    auto* heap = new (std::nothrow) uint8_t[static_cast<size_t>(m_capacity)]();
    if (!heap) return false;
    if (kept > 0) std::memcpy(heap, m_buffer, static_cast<size_t>(kept));
    if (m_buffer != m_inline) delete[] m_buffer;
    m_buffer = heap;
    m_room = m_capacity;
    return true;
}

bool DataPacketLobby::Grow(int64_t needed) {
    int64_t capacity = m_capacity;
    while (capacity < needed) capacity *= 2;
    if (capacity > INT32_MAX) return false;
    const int32_t previous = m_capacity;
    m_capacity = static_cast<int32_t>(capacity);
    if (!MoveToHeap(m_cursor)) {
        m_capacity = previous;
        return false;
    }
    return true;
}

int32_t DataPacketLobby::pushByte(uint8_t value) {
    if (!Reserve(1)) return 0;
    m_buffer[m_cursor++] = value;
    return 1;
}

int32_t DataPacketLobby::readByte(uint8_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), false, value); }

int32_t DataPacketLobby::pushInt(int32_t value) {
    if (!Reserve(4)) return 0;
    return PutWord(m_buffer, m_cursor, static_cast<uint32_t>(value), 4, false);
}

int32_t DataPacketLobby::readInt(int32_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), false, value); }

int32_t DataPacketLobby::pushIntLE(int32_t value) {
    if (!Reserve(4)) return 0;
    return PutWord(m_buffer, m_cursor, static_cast<uint32_t>(value), 4, true);
}

int32_t DataPacketLobby::readIntLE(int32_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), true, value); }

int32_t DataPacketLobby::pushShort(int16_t value) {
    if (!Reserve(2)) return 0;
    return PutWord(m_buffer, m_cursor, static_cast<uint16_t>(value), 2, false);
}

int32_t DataPacketLobby::readShort(int16_t* value) { return TakeWord(m_buffer, m_cursor, Remaining(), false, value); }

int32_t DataPacketLobby::pushRaw(const uint8_t* bytes, uint16_t count) {
    if (!bytes || count == 0 || !Reserve(count)) return 0;
    std::memcpy(m_buffer + m_cursor, bytes, count);
    m_cursor += count;
    return 1;
}

int32_t DataPacketLobby::pushBytes16(const uint8_t* bytes, int32_t count) {
    if (!bytes || count <= 0 || count > 0x7fff || !Reserve(2 + int64_t(count))) return 0;
    PutBig(m_buffer + m_cursor, static_cast<uint32_t>(count), 2);
    std::memcpy(m_buffer + m_cursor + 2, bytes, static_cast<size_t>(count));
    m_cursor += 2 + count;
    return 1;
}

int32_t DataPacketLobby::readBytes16(char** text) {
    if (text) *text = nullptr;
    if (Remaining() < 2) return 0;
    uint32_t length = GetBig(m_buffer + m_cursor, 2);
    if (length >= 0x8000 || length == 0 || int64_t(length) > Remaining() - 2) return 0;
    if (text) *text = NewText(m_buffer + m_cursor + 2, static_cast<int32_t>(length));
    m_cursor += 2 + static_cast<int32_t>(length);
    return 1;
}

int32_t DataPacketLobby::pushString16(const char* text, int32_t length) {
    if (!text || length < 0 || length >= 0x8000) length = 0;
    if (!Reserve(2 + int64_t(length))) return 0;
    PutBig(m_buffer + m_cursor, static_cast<uint32_t>(length), 2);
    if (length > 0) std::memcpy(m_buffer + m_cursor + 2, text, static_cast<size_t>(length));
    m_cursor += 2 + length;
    return 1;
}

int32_t DataPacketLobby::readString16(char** text, int32_t* length) {
    if (text) *text = nullptr;
    if (length) *length = 0;
    int16_t declared = 0;
    int32_t start = m_cursor;
    if (!readShort(&declared)) return 0;
    if (declared < 0 || declared > Remaining()) {
        m_cursor = start;
        return 0;
    }
    if (text) *text = NewText(m_buffer + m_cursor, declared);
    if (length) *length = declared;
    m_cursor += declared;
    return 1;
}

int32_t DataPacketLobby::addPacket(DataPacket* other) {
    if (!other) return m_cursor;
    int32_t size = other->getSize();
    if (size < 0 || size > 0xffff || !Reserve(2 + int64_t(size))) {
        XPlayerDebugPrint("addPacket failed : memory leak\n");
        return m_cursor;
    }
    PutBig(m_buffer + m_cursor, static_cast<uint32_t>(size), 2);
    if (size > 0) std::memcpy(m_buffer + m_cursor + 2, other->getBuffer(), static_cast<size_t>(size));
    m_cursor += 2 + size;
    return m_cursor;
}

int32_t DataPacketLobby::readPacket(DataPacket** out) {
    if (!out) return 0;
    *out = nullptr;
    if (Remaining() < 2) return 0;
    int32_t size = static_cast<int32_t>(GetBig(m_buffer + m_cursor, 2));
    if (Remaining() - 2 < size) return 0;
    auto* packet = new DataPacketLobby();
    if (!packet->setData(m_buffer + m_cursor + 2, size)) {
        delete packet;
        return 0;
    }
    m_cursor += 2 + size;
    *out = packet;
    return 1;
}

void DataPacketLobby::finalize() {
    m_size = m_cursor;
    PutBig(m_buffer, static_cast<uint32_t>(m_cursor - kHeaderBytes), 2);
}

bool DataPacketLobby::setData(const uint8_t* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return false;
    if (count > m_room) {
        const int32_t previous = m_capacity;
        if (count > m_capacity) m_capacity = count;
        if (!MoveToHeap(0)) {
            m_capacity = previous;
            return false;
        }
    }
    if (count > 0) std::memcpy(m_buffer, bytes, static_cast<size_t>(count));
    m_size = count;
    m_cursor = 0;
    return true;
}

void DataPacketLobby::beginMessage(uint32_t type) {
    pushByte(1);
    pushByte(2);
    pushInt(static_cast<int32_t>(type));
}

int32_t DataPacketLobby::readMessageType() {
    int32_t type = 0;
    return readInt(&type) ? type : 0;
}

int32_t DataPacketLobby::readShortValue() {
    int16_t value = 0;
    return readShort(&value) ? value : 0;
}
