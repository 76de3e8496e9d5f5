/*
 * Stores a room's numbered integer slots and short byte strings, and tests rooms against search
 * filters. Two bit masks say which slots are used and which strings are present, so a slot set to
 * 0 differs from an unused one. The setters keep values and masks in step, and CopyFrom is the
 * base for copying, assigning and writing a chosen part. The stream and packet calls go straight
 * to the inner struct. CNetRoomFilter reads rooms only through their public getters.
 */
#include "net/CNetRoom.h"

#include "net/NetBitBuffer.h"

#include <cstring>

namespace {

// The strings that CopyFrom keeps for the flags.
uint32_t StringMaskFor(int flags) {
    // Bit i stands for string i: COPY_STRING_0 with COPY_STRINGS_3_4 gives 0x19, which is strings
    // 0, 3 and 4.
    uint32_t mask = 0;
    if (flags & CNetRoom::COPY_STRING_0) mask |= 0x01u;
    if (flags & CNetRoom::COPY_STRINGS_3_4) mask |= 0x18u;
    if (flags & CNetRoom::COPY_STRINGS_1_2) mask |= 0x06u;
    return mask;
}

} // namespace

CNetRoom::RoomStruct::RoomStruct() {
    for (auto& slot : slots) AddMember(&slot);
    for (auto& text : strings) AddMember(&text);
    AddMember(&used);
    AddMember(&present);
}

CNetRoom::CNetRoom() = default;

CNetRoom::CNetRoom(const CNetRoom& other) {
    CopyFrom(other, COPY_ALL);
}

CNetRoom& CNetRoom::operator=(const CNetRoom& other) {
    // Without this check, assigning a room to itself would empty it before the copy.
    if (this != &other) {
        // Reset also ends local ownership, which CopyFrom leaves as it is.
        Reset();
        CopyFrom(other, COPY_ALL);
    }
    return *this;
}

CNetRoom::~CNetRoom() = default;

void CNetRoom::SetSlot(int index, int value) {
    if (!ValidSlot(index)) return;
    // Marks the slot as used even when the value is 0. For index 3 this sets bit 0x08.
    m_struct.used.Set(m_struct.used.Get() | (1u << index));
    m_struct.slots[index].Set(value);
}

void CNetRoom::ClearSlot(int index) {
    if (!ValidSlot(index)) return;
    m_struct.slots[index].Set(0);
    m_struct.used.Set(m_struct.used.Get() & ~(1u << index));
}

int CNetRoom::GetSlot(int index) const {
    return ValidSlot(index) ? m_struct.slots[index].Get() : 0;
}

bool CNetRoom::IsSlotUsed(int index) const {
    return ValidSlot(index) && (m_struct.used.Get() & (1u << index)) != 0;
}

bool CNetRoom::SetString(int index, const void* data, int length) {
    // Null data is accepted with length 0. The string is then present but empty: HasString is true
    // and GetStringLength is 0, unlike after ClearString.
    if (!ValidString(index) || length < 0 || length > kMaxStringBytes || (length > 0 && !data)) return false;
    m_struct.present.Set(m_struct.present.Get() | (1u << index));
    m_struct.strings[index].SetData(data, length);
    return true;
}

void CNetRoom::ClearString(int index) {
    if (!ValidString(index)) return;
    m_struct.strings[index].SetData(nullptr, 0);
    m_struct.present.Set(m_struct.present.Get() & ~(1u << index));
}

int CNetRoom::GetString(int index, void* buffer, int size) const {
    return ValidString(index) ? m_struct.strings[index].GetData(buffer, size) : 0;
}

int CNetRoom::GetStringLength(int index) const {
    return ValidString(index) ? m_struct.strings[index].GetLength() : 0;
}

bool CNetRoom::HasString(int index) const {
    return ValidString(index) && (m_struct.present.Get() & (1u << index)) != 0;
}

void CNetRoom::Reset() {
    for (auto& slot : m_struct.slots) slot.Set(0);
    for (auto& text : m_struct.strings) text.SetData(nullptr, 0);
    m_struct.used.Set(0u);
    m_struct.present.Set(0u);
    m_struct.SetLocalOwner(false);
}

bool CNetRoom::TakeChanged() {
    return m_struct.TakeChanged();
}

void CNetRoom::ResetDeliveryToAll() {
    m_struct.ResetDeliveryToAll();
}

// Slots and strings left out of the copy end up empty, so that an unused slot
// always holds 0 and an absent string is always empty.
void CNetRoom::CopyFrom(const CNetRoom& other, int flags) {
    const uint32_t used = (flags & COPY_SLOTS) ? (other.m_struct.used.Get() & 0xFFu) : 0u;
    // A string is copied only if it is present and asked for: present strings 0, 2 and 4 (0x15)
    // with COPY_STRINGS_1_2 (0x06) leave 0x04, string 2 alone.
    const uint32_t present = other.m_struct.present.Get() & StringMaskFor(flags);
    for (int i = 0; i < kSlotCount; ++i)
        m_struct.slots[i].Set((used & (1u << i)) ? other.m_struct.slots[i].Get() : 0);
    for (int i = 0; i < kStringCount; ++i) {
        if (present & (1u << i))
            m_struct.strings[i].Set(other.m_struct.strings[i].Get());
        else
            m_struct.strings[i].SetData(nullptr, 0);
    }
    m_struct.used.Set(used);
    m_struct.present.Set(present);
}

bool CNetRoom::WriteWithFlags(NetBitBuffer& buffer, int flags) const {
    // The selection is made on a temporary room, so this one stays unchanged and parts left out
    // are written as empty.
    CNetRoom copy;
    copy.CopyFrom(*this, flags);
    return copy.m_struct.WriteFull(buffer) != NetStruct::WRITE_NOTHING;
}

bool CNetRoom::Read(NetBitBuffer& buffer) {
    const int result = m_struct.ReadFull(buffer);
    // The values are read straight into this room and Read does not put the old ones back, so
    // after a false result the content should not be relied on.
    return result != NetStruct::WRITE_NOTHING && !buffer.HasErrorFlag(NetBitBuffer::ERROR_READ_OVERRUN);
}

int CNetRoom::ToBytes(void* out, int size) const {
    NetBitBuffer buffer(kBufferBytes);
    if (!WriteWithFlags(buffer, COPY_ALL)) return -1;
    const int used = buffer.GetBytesUsed();
    // The size is checked before copying, so a buffer that is too small gets no partial data.
    if (!out || used > size) return -1;
    return buffer.CopyOut(out);
}

bool CNetRoom::FromBytes(const void* data, int length) {
    if (!data || length <= 0 || length > kBufferBytes) return false;
    NetBitBuffer buffer(kBufferBytes);
    buffer.SetData(data, length);
    return Read(buffer);
}

int CNetRoom::WriteStream(NetBitBuffer& buffer, int peer, int sequence) {
    return m_struct.WriteStream(buffer, peer, sequence);
}

int CNetRoom::ReadStream(NetBitBuffer& buffer, int peer, int sequence) {
    return m_struct.ReadStream(buffer, peer, sequence);
}

int CNetRoom::ReadStreamIf(bool accept, NetBitBuffer& buffer, int peer, int sequence) {
    return m_struct.ReadStreamIf(accept, buffer, peer, sequence);
}

uint64_t CNetRoom::OnPacketAcked(int peer, int sequence) {
    return m_struct.OnPacketAcked(peer, sequence);
}

uint64_t CNetRoom::OnPacketLost(int peer, int sequence) {
    return m_struct.OnPacketLost(peer, sequence);
}

CNetRoomFilter::~CNetRoomFilter() = default;

void CNetRoomFilter::Clear() {
    m_intConditions.clear();
    m_slotMask = 0;
    m_stringConditions.clear();
}

bool CNetRoomFilter::AddIntCondition(int slot, int comparison, int operand) {
    if (slot < 0 || slot >= CNetRoom::kSlotCount || comparison < CMP_EQUAL || comparison > CMP_AT_LEAST) return false;
    // A slot holds one condition at most: adding "above 3" and then "below 7" leaves only "below
    // 7". Invalid arguments are refused before this, so they do not cost the slot its earlier
    // condition.
    RemoveIntCondition(slot);
    m_intConditions.push_back({slot, comparison, operand});
    m_slotMask |= 1u << slot;
    return true;
}

void CNetRoomFilter::RemoveIntCondition(int slot) {
    if (slot < 0 || slot >= CNetRoom::kSlotCount) return;
    for (auto it = m_intConditions.begin(); it != m_intConditions.end();)
        it = it->slot == slot ? m_intConditions.erase(it) : std::next(it);
    m_slotMask &= ~(1u << slot);
}

bool CNetRoomFilter::AddStringCondition(int index, const void* data, int length, bool negate) {
    if (index < 0 || index >= CNetRoom::kStringCount || length < 0 || length > kMaxStringData ||
        (length > 0 && !data))
        return false;
    StringCondition condition;
    condition.index = index;
    condition.negate = negate;
    condition.length = length;
    if (length > 0) std::memcpy(condition.data, data, size_t(length));
    // String conditions add up, even on the same index, so several negated ones can rule out
    // several values.
    m_stringConditions.push_back(condition);
    return true;
}

// Every condition must hold, so a filter without conditions matches any room.
bool CNetRoomFilter::Matches(const CNetRoom& room) const {
    for (const IntCondition& c : m_intConditions) {
        // An unused slot fails every comparison, CMP_NOT_EQUAL included.
        if (!room.IsSlotUsed(c.slot)) return false;
        const int value = room.GetSlot(c.slot);
        bool holds;
        switch (c.comparison) {
        case CMP_EQUAL: holds = value == c.operand; break;
        case CMP_NOT_EQUAL: holds = value != c.operand; break;
        case CMP_BELOW: holds = value < c.operand; break;
        case CMP_AT_MOST: holds = value <= c.operand; break;
        case CMP_ABOVE: holds = value > c.operand; break;
        case CMP_AT_LEAST: holds = value >= c.operand; break;
        default: holds = false; break;
        }
        if (!holds) return false;
    }
    for (const StringCondition& c : m_stringConditions) {
        // An absent string fails a negated condition too: "not this text" needs some other text to
        // be present.
        if (!room.HasString(c.index)) return false;
        uint8_t text[CNetRoom::kMaxStringBytes];
        const int length = room.GetString(c.index, text, sizeof(text));
        // The lengths are compared first, so memcmp never reads past either text.
        const bool equal = length == c.length && (length == 0 || std::memcmp(text, c.data, size_t(length)) == 0);
        // Rejects equal text under a negated condition and different text under a plain one.
        if (equal == c.negate) return false;
    }
    return true;
}
