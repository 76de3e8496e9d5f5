/*
 * Frames a table of peer records as one section of a packet, opened by a flag bit that tells
 * whether anything follows. Writer and reader walk the records in the same order and stop at the
 * first one that carries data; the table itself writes no index, so a record is known by its
 * position alone. Acknowledgements and losses go to all records, which do their own bookkeeping.
 * The Bluetooth host info is a separate struct that registers its members in the same way.
 */
#include "net/NetStructPeerTable.h"

#include "net/NetBitBuffer.h"

NetStructPeerRecord::NetStructPeerRecord() : peerId(0), peerValue(0) {
    AddMember(&peerId);
    AddMember(&peerValue);
    AddMember(&peerData);
    // The record starts out empty, with the same id that Free sets.
    peerId.Set(-1);
}

NetStructPeerRecord::NetStructPeerRecord(const NetStructPeerRecord& other)
    : NetStruct(other), peerId(other.peerId), peerValue(other.peerValue), peerData(other.peerData),
      lastSeenId(other.lastSeenId) {
    AddMember(&peerId);
    AddMember(&peerValue);
    AddMember(&peerData);
}

NetStructPeerRecord::~NetStructPeerRecord() = default;

// Leaves lastSeenId alone, so the id last acted on can still be compared after the record is
// emptied.
void NetStructPeerRecord::Free() {
    peerId.Set(-1);
    peerValue.Set(0u);
    peerData.SetData(nullptr, 0);
}

NetStructPeerTable::NetStructPeerTable() = default;
NetStructPeerTable::~NetStructPeerTable() = default;

bool NetStructPeerTable::HasPendingFor(int peer) {
    for (auto& record : m_records)
        if (record.HasPendingFor(peer)) return true;
    return false;
}

bool NetStructPeerTable::WriteStream(NetBitBuffer& buffer, int peer, int sequence) {
    // With nothing pending the section is a single 0 bit, which ReadStream and SkipStream take as
    // the whole section.
    if (!HasPendingFor(peer)) {
        buffer.WriteBit(0);
        return false;
    }
    buffer.WriteBit(1);
    for (auto& record : m_records)
        if (record.WriteStream(buffer, peer, sequence) != NetStruct::WRITE_NOTHING) return true;
    return false;
}

bool NetStructPeerTable::ReadStream(NetBitBuffer& buffer, int peer, int sequence) {
    // A buffer with no bits left counts as an empty section, the same as a 0 flag.
    if (buffer.GetUnreadBits() < 1 || !buffer.ReadFlag()) return false;
    for (auto& record : m_records) {
        const int before = buffer.GetBitsRead();
        if (record.ReadStream(buffer, peer, sequence) != NetStruct::WRITE_NOTHING) return true;
        // A record's section that could not even start means the data has ended.
        if (buffer.GetBitsRead() == before) return false;
    }
    return false;
}

void NetStructPeerTable::SkipStream(NetBitBuffer& buffer) {
    if (buffer.GetUnreadBits() < 1 || !buffer.ReadFlag()) return;
    for (auto& record : m_records) {
        // Stops under the same conditions as ReadStream, so that whatever follows the table is
        // read from the right bit.
        const int before = buffer.GetBitsRead();
        if (record.SkipSection(buffer)) return;
        if (buffer.GetBitsRead() == before) return;
    }
}

void NetStructPeerTable::OnPacketAcked(int peer, int sequence) {
    for (auto& record : m_records) record.OnPacketAcked(peer, sequence);
}

void NetStructPeerTable::OnPacketLost(int peer, int sequence) {
    for (auto& record : m_records) record.OnPacketLost(peer, sequence);
}

void NetStructPeerTable::SetLocalOwnerAll(bool own) {
    for (auto& record : m_records) record.SetLocalOwner(own);
}

BluetoothHostInfo::BluetoothHostInfo() : playerCount(0) {
    AddMember(&hostName);
    AddMember(&playerCount);
}

BluetoothHostInfo::BluetoothHostInfo(const BluetoothHostInfo& other)
    : NetStruct(other), hostName(other.hostName), playerCount(other.playerCount) {
    AddMember(&hostName);
    AddMember(&playerCount);
}

BluetoothHostInfo::~BluetoothHostInfo() = default;
