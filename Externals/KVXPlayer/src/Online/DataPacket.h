// Packets of typed values for the player client's socket connections. DataPacketLobby is the lobby
// protocol's packet: two bytes reserved for a 16-bit big-endian length, then the body (the bytes
// 1 and 2, a 32-bit message type, the fields), growing by doubling. DefaultDataPacket is the base
// connection's fixed 4096-byte packet. Pushes return 1 when written and 0 when nothing was
// written; reads return 1 on success and 0 on failure with the output cleared. No read ever passes
// the bytes the packet holds.
#pragma once

#include <cstdint>

class DataPacket {
public:
    virtual ~DataPacket() = default;

    virtual int32_t pushByte(uint8_t value) = 0;
    virtual int32_t readByte(uint8_t* value) = 0;
    virtual int32_t pushInt(int32_t value) = 0;
    virtual int32_t readInt(int32_t* value) = 0;
    virtual int32_t pushIntLE(int32_t value) = 0;
    virtual int32_t readIntLE(int32_t* value) = 0;
    virtual int32_t pushShort(int16_t value) = 0;
    virtual int32_t readShort(int16_t* value) = 0;
    virtual int32_t pushBytes8(const uint8_t* bytes, int32_t count) = 0;
    // A new text (delete[]) with a terminator.
    virtual int32_t readBytes8(char** text) = 0;
    virtual int32_t pushIntArray8(const int32_t* values, int32_t count) = 0;
    // A new array (delete[]) ended by a 0 value.
    virtual int32_t readIntArray8(int32_t** values) = 0;
    virtual int32_t pushRaw(const uint8_t* bytes, uint16_t count) = 0;
    virtual int32_t pushBytes16(const uint8_t* bytes, int32_t count) = 0;
    // A new text (delete[]) with a terminator; length 0 gives none and 0.
    virtual int32_t readBytes16(char** text) = 0;
    virtual int32_t reserved17() { return 0; }
    virtual int32_t reserved18() { return 0; }
    virtual int32_t pushString16(const char* text, int32_t length) { (void)text, (void)length; return 0; }
    virtual int32_t readString16(char** text, int32_t* length) {
        if (text) *text = nullptr;
        if (length) *length = 0;
        return 0;
    }
    // Appends the other packet's bytes behind a 16-bit length; the new length.
    virtual int32_t addPacket(DataPacket* other) = 0;
    // A new packet of the same class holding the next length-prefixed bytes; none (and nothing
    // read) when the declared length passes the bytes left.
    virtual int32_t readPacket(DataPacket** out) = 0;
    virtual void finalize() = 0;
    virtual int32_t getSize() const = 0;
    virtual const uint8_t* getBuffer() const = 0;
    // False when the bytes do not fit.
    virtual bool setData(const uint8_t* bytes, int32_t count) = 0;

    DataPacket* getNext() const { return m_next; }
    void setNext(DataPacket* next) { m_next = next; }
    int32_t getKind() const { return m_kind; }
    void setKind(int32_t kind) { m_kind = kind; }
    int32_t getNumber() const { return m_number; }
    void setNumber(int32_t number) { m_number = number; }
    const char* getText() const { return m_text; }
    void setText(const char* text);
    bool isKind1or3() const { return m_kind == 1 || m_kind == 3; }
    bool isKind2() const { return m_kind == 2; }

    // 16-bit length then the bytes; count = size + 2.
    void serialize(uint8_t* output, int32_t* count) const;
    // -1 when fewer than the declared bytes are given (or they do not fit); else the bytes used.
    int32_t deserialize(const uint8_t* input, int32_t count);

    virtual void beginMessage(uint32_t type) { (void)type; }
    virtual int32_t readMessageType() { return -1; }
    virtual void pushShortValue(int16_t value) { (void)value; }
    virtual int32_t readShortValue() { return -1; }

protected:
    DataPacket() = default;
    void freeText();

    DataPacket* m_next = nullptr;
    int32_t m_kind = 1;
    char* m_text = nullptr;
    int32_t m_number = 0;
};

class DefaultDataPacket : public DataPacket {
public:
    static constexpr int32_t kCapacity = 4096;

    DefaultDataPacket();
    ~DefaultDataPacket() override;

    int32_t pushByte(uint8_t value) override;
    int32_t readByte(uint8_t* value) override;
    int32_t pushInt(int32_t value) override;
    int32_t readInt(int32_t* value) override;
    int32_t pushIntLE(int32_t value) override;
    int32_t readIntLE(int32_t* value) override;
    int32_t pushShort(int16_t value) override;
    int32_t readShort(int16_t* value) override;
    int32_t pushBytes8(const uint8_t* bytes, int32_t count) override;
    int32_t readBytes8(char** text) override;
    int32_t pushIntArray8(const int32_t* values, int32_t count) override;
    int32_t readIntArray8(int32_t** values) override;
    int32_t pushRaw(const uint8_t*, uint16_t) override { return 0; }
    int32_t pushBytes16(const uint8_t*, int32_t) override { return 0; }
    int32_t readBytes16(char** text) override {
        if (text) *text = nullptr;
        return 0;
    }
    int32_t addPacket(DataPacket* other) override;
    int32_t readPacket(DataPacket** out) override;
    void finalize() override {}
    int32_t getSize() const override { return m_length; }
    const uint8_t* getBuffer() const override { return m_buffer; }
    bool setData(const uint8_t* bytes, int32_t count) override;

private:
    int32_t Remaining() const { return m_length - m_cursor; }
    uint8_t m_buffer[kCapacity] = {};
    int32_t m_cursor = 0;
    int32_t m_length = 0;
};

class DataPacketLobby : public DataPacket {
public:
    static constexpr int32_t kInitialCapacity = 4096;
    static constexpr int32_t kHeaderBytes = 2;

    DataPacketLobby();
    ~DataPacketLobby() override;
    DataPacketLobby(const DataPacketLobby&) = delete;
    DataPacketLobby& operator=(const DataPacketLobby&) = delete;

    int32_t pushByte(uint8_t value) override;
    int32_t readByte(uint8_t* value) override;
    int32_t pushInt(int32_t value) override;
    int32_t readInt(int32_t* value) override;
    int32_t pushIntLE(int32_t value) override;
    int32_t readIntLE(int32_t* value) override;
    int32_t pushShort(int16_t value) override;
    int32_t readShort(int16_t* value) override;
    int32_t pushBytes8(const uint8_t*, int32_t) override { return 0; }
    int32_t readBytes8(char** text) override {
        if (text) *text = nullptr;
        return 0;
    }
    int32_t pushIntArray8(const int32_t*, int32_t) override { return 0; }
    int32_t readIntArray8(int32_t** values) override {
        if (values) *values = nullptr;
        return 0;
    }
    int32_t pushRaw(const uint8_t* bytes, uint16_t count) override;
    int32_t pushBytes16(const uint8_t* bytes, int32_t count) override;
    int32_t readBytes16(char** text) override;
    int32_t pushString16(const char* text, int32_t length) override;
    int32_t readString16(char** text, int32_t* length) override;
    int32_t addPacket(DataPacket* other) override;
    int32_t readPacket(DataPacket** out) override;
    void finalize() override;
    int32_t getSize() const override { return m_size; }
    const uint8_t* getBuffer() const override { return m_buffer; }
    bool setData(const uint8_t* bytes, int32_t count) override;

    void beginMessage(uint32_t type) override;
    int32_t readMessageType() override;
    void pushShortValue(int16_t value) override { pushShort(value); }
    int32_t readShortValue() override;

    int32_t getCapacity() const { return m_capacity; }
    int32_t getCursor() const { return m_cursor; }

private:
    // The first bytes of the buffer live in the packet itself: most lobby messages are a few
    // dozen bytes, and a packet is made for each of them.
    static constexpr int32_t kInlineBytes = 256;

    // Room for count more bytes at the cursor, doubling the buffer as often as needed.
    bool Reserve(int64_t count) {
        const int64_t needed = int64_t(m_cursor) + count;
        return needed <= m_room || Grow(needed);
    }
    bool Grow(int64_t needed);
    // A heap buffer of the capacity (at least needed bytes) holding the first kept bytes.
    bool MoveToHeap(int32_t kept);
    int32_t Remaining() const { return m_size - m_cursor; }
    int32_t m_capacity = kInitialCapacity;
    // The bytes usable in m_buffer: kInlineBytes until the buffer moves to the heap, then the
    // capacity.
    int32_t m_room = kInlineBytes;
    uint8_t* m_buffer = m_inline;
    int32_t m_cursor = kHeaderBytes;
    int32_t m_size = 0;
    uint8_t m_inline[kInlineBytes] = {};
};
