// Bit stream in which multiplayer packet bodies are written and read.
#pragma once

#include <cstdint>
#include <string>

// Owns its storage, whose size is fixed at construction. Copying duplicates the bytes and both
// positions; assignment is deleted, so two objects cannot come to share and free one array.
class NetBitBuffer {
public:
    // Separate bits, so both errors can be set at once. Only the write flag blocks further calls;
    // reads go on after an overrun.
    enum : uint32_t {
        ERROR_READ_OVERRUN = 1,
        ERROR_WRITE_OVERFLOW = 2,
    };
    static constexpr int kStringMax = 255;

    explicit NetBitBuffer(int capacity);
    NetBitBuffer(const NetBitBuffer& other);
    NetBitBuffer& operator=(const NetBitBuffer&) = delete;
    virtual ~NetBitBuffer();

    // Copies length bytes to the start; the write position ends after them.
    // A length beyond the capacity is cut to it.
    void SetData(const void* bytes, int length);
    int CopyOut(void* destination) const;
    // Rounds up to whole bytes: 10 written bits occupy 2 bytes.
    int GetBytesUsed() const { return (m_writePos + 7) / 8; }
    int GetBitsWritten() const { return m_writePos; }
    int GetBitsRead() const { return m_readPos; }
    int GetFreeBits() const { return 8 * m_capacity - m_writePos; }
    int GetUnreadBits() const { return m_writePos - m_readPos; }
    int GetCapacity() const { return m_capacity; }
    // Null when the capacity is 0. The pointer belongs to the buffer and dies with it.
    const uint8_t* GetData() const { return m_storage; }

    void Mark();
    void Rollback();
    bool HasError() const { return m_errorFlags != 0; }
    bool HasErrorFlag(uint32_t flag) const { return (m_errorFlags & flag) != 0; }
    void SetErrorFlag(uint32_t flag) { m_errorFlags |= flag; }

    bool WriteBit(uint32_t bit);
    bool WriteFlag(bool flag) { return WriteBit(flag ? 1u : 0u); }
    bool WriteBits(uint32_t value, int n);
    bool WriteUInt(uint32_t value, int n);
    bool WriteBytes(const void* bytes, int count);
    // Strings longer than 255 bytes (after the limit) are cut to 255.
    bool WriteString(const char* text, int limit);

    uint32_t ReadBit();
    bool ReadFlag() { return ReadBit() != 0; }
    uint32_t ReadBits(int n);
    uint32_t ReadUInt(int n);
    bool ReadBytes(void* destination, int count);
    std::string ReadString();

private:
    void PutChunk(uint32_t value, int n);
    uint32_t GetChunk(int n);
    // Lets GetChunk look one byte ahead even when it reads from the last byte.
    uint8_t ByteAt(int index) const { return index < m_capacity ? m_storage[index] : 0; }
    bool WriteBlocked() const { return (m_errorFlags & ERROR_WRITE_OVERFLOW) != 0; }
    bool FailWrite() {
        m_errorFlags |= ERROR_WRITE_OVERFLOW;
        return false;
    }

    // Either null with m_capacity 0, or an owned array of exactly m_capacity bytes.
    uint8_t* m_storage = nullptr;
    int m_capacity = 0;
    // Both positions are in bits, not bytes.
    int m_readPos = 0;
    int m_writePos = 0;
    // Positions saved by Mark for Rollback; without a Mark they are 0, so Rollback then empties
    // the buffer.
    int m_markReadPos = 0;
    int m_markWritePos = 0;
    uint32_t m_errorFlags = 0;
};
