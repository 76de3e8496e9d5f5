// Room description of a session (eight integer slots, five byte strings) and
// the filter with which a joining side chooses the rooms it wants to see.
#pragma once

#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

#include <cstdint>
#include <vector>

class NetBitBuffer;

class CNetRoom {
public:
    static constexpr int kSlotCount = 8;
    static constexpr int kStringCount = 5;
    static constexpr int kMaxStringBytes = 256;
    static constexpr int kBufferBytes = 2048;
    // Slot 0 of every session's room.
    static constexpr int kProtocolMagic = int(0xB000BEE5u);

    // Which parts CopyFrom takes.
    enum ECopyFlags {
        COPY_SLOTS = 1,
        COPY_STRING_0 = 2,
        COPY_STRINGS_3_4 = 4,
        COPY_STRINGS_1_2 = 8,
        COPY_ANNOUNCEMENT = 7,
        COPY_ALL = 15,
    };

    CNetRoom();
    CNetRoom(const CNetRoom& other);
    // Reset, then everything of the other room.
    CNetRoom& operator=(const CNetRoom& other);
    virtual ~CNetRoom();

    // Out-of-range indices are ignored.
    virtual void SetSlot(int index, int value);
    // False (nothing changed) for an index out of range or more than 256 bytes.
    virtual bool SetString(int index, const void* data, int length);
    // Empties every slot and string and gives up ownership.
    virtual void Reset();
    virtual bool TakeChanged();
    virtual void ResetDeliveryToAll();
    virtual void OnIdle() {}

    void ClearSlot(int index);
    int GetSlot(int index) const;
    bool IsSlotUsed(int index) const;
    void ClearString(int index);
    // Copies at most size bytes of the string; the number copied.
    int GetString(int index, void* buffer, int size) const;
    int GetStringLength(int index) const;
    bool HasString(int index) const;
    uint32_t GetUsedMask() const { return m_struct.used.Get(); }
    uint32_t GetPresentMask() const { return m_struct.present.Get(); }

    void CopyFrom(const CNetRoom& other, int flags);
    // A copy narrowed by the flags, written whole.
    bool WriteWithFlags(NetBitBuffer& buffer, int flags) const;
    // A whole room as WriteWithFlags writes it; false when none was present or the data ran out.
    bool Read(NetBitBuffer& buffer);
    // The whole room as bytes; their number, or -1 when it does not fit.
    int ToBytes(void* out, int size) const;
    bool FromBytes(const void* data, int length);

    // The session's stream operations.
    int WriteStream(NetBitBuffer& buffer, int peer, int sequence);
    int ReadStream(NetBitBuffer& buffer, int peer, int sequence);
    int ReadStreamIf(bool accept, NetBitBuffer& buffer, int peer, int sequence);
    uint64_t OnPacketAcked(int peer, int sequence);
    uint64_t OnPacketLost(int peer, int sequence);

    NetStruct& GetStruct() { return m_struct; }

private:
    struct RoomStruct : NetStruct {
        RoomStruct();
        RoomStruct(const RoomStruct&) = delete;
        RoomStruct& operator=(const RoomStruct&) = delete;
        NetStructInt<32u> slots[kSlotCount];
        NetStructBlob<kMaxStringBytes> strings[kStringCount];
        NetStructUInt<8u> used;
        NetStructUInt<5u> present;
    };

    static bool ValidSlot(int index) { return index >= 0 && index < kSlotCount; }
    static bool ValidString(int index) { return index >= 0 && index < kStringCount; }

    RoomStruct m_struct;
};

class CNetRoomFilter {
public:
    enum EComparison {
        CMP_EQUAL = 0,
        CMP_NOT_EQUAL = 1,
        CMP_BELOW = 2,
        CMP_AT_MOST = 3,
        CMP_ABOVE = 4,
        CMP_AT_LEAST = 5,
    };
    static constexpr int kMaxStringData = 64;

    struct IntCondition {
        int slot = 0;
        int comparison = CMP_EQUAL;
        int operand = 0;
    };
    struct StringCondition {
        int index = 0;
        bool negate = false;
        uint8_t data[kMaxStringData] = {};
        int length = 0;
    };

    CNetRoomFilter() = default;
    CNetRoomFilter(const CNetRoomFilter&) = default;
    CNetRoomFilter& operator=(const CNetRoomFilter&) = default;
    virtual ~CNetRoomFilter();
    virtual void Clear();

    // Replaces any condition on the slot; false for a slot or comparison out of range.
    bool AddIntCondition(int slot, int comparison, int operand);
    void RemoveIntCondition(int slot);
    // False for an index out of range or more than 64 bytes of data.
    bool AddStringCondition(int index, const void* data, int length, bool negate);

    bool Matches(const CNetRoom& room) const;

    uint32_t GetSlotMask() const { return m_slotMask; }
    const std::vector<IntCondition>& GetIntConditions() const { return m_intConditions; }
    const std::vector<StringCondition>& GetStringConditions() const { return m_stringConditions; }

private:
    std::vector<IntCondition> m_intConditions;
    uint32_t m_slotMask = 0;
    std::vector<StringCondition> m_stringConditions;
};
