// The session's replicated peer table (one record per peer slot) and the
// Bluetooth session's host info.
#pragma once

#include "net/NetStruct.h"
#include "net/NetStructMembers.h"

class NetBitBuffer;

class NetStructPeerRecord : public NetStruct {
public:
    static constexpr int kMaxDataBytes = 64;

    NetStructPeerRecord();
    // Same values, bookkeeping and history; the copy lists its own members.
    NetStructPeerRecord(const NetStructPeerRecord& other);
    NetStructPeerRecord& operator=(const NetStructPeerRecord& other) = default;
    ~NetStructPeerRecord() override;

    // Empty: id -1, value 0, no data.
    void Free();

    NetStructInt<32u> peerId;
    NetStructUInt<8u> peerValue;
    NetStructBlob<kMaxDataBytes> peerData;
    // Not replicated: the last id the session acted on.
    int lastSeenId = -1;
};

class NetStructPeerTable {
public:
    static constexpr int kRecordCount = 32;

    NetStructPeerTable();
    virtual ~NetStructPeerTable();
    NetStructPeerTable(const NetStructPeerTable&) = delete;
    NetStructPeerTable& operator=(const NetStructPeerTable&) = delete;

    virtual bool HasPendingFor(int peer);
    // At most one record's section per packet: the first one with something pending.
    virtual bool WriteStream(NetBitBuffer& buffer, int peer, int sequence);
    virtual bool ReadStream(NetBitBuffer& buffer, int peer, int sequence);
    // Consumes a table section exactly as ReadStream would, keeping the local values.
    virtual void SkipStream(NetBitBuffer& buffer);
    virtual void OnPacketAcked(int peer, int sequence);
    virtual void OnPacketLost(int peer, int sequence);

    void SetLocalOwnerAll(bool own);

    int GetCount() const { return m_count; }
    NetStructPeerRecord& GetRecord(int index) { return m_records[index]; }
    const NetStructPeerRecord& GetRecord(int index) const { return m_records[index]; }
    // The record of a slot index, or null when out of range.
    NetStructPeerRecord* FindRecord(int index) { return (index >= 0 && index < m_count) ? &m_records[index] : nullptr; }

private:
    int m_count = kRecordCount;
    NetStructPeerRecord m_records[kRecordCount];
};

class BluetoothHostInfo : public NetStruct {
public:
    BluetoothHostInfo();
    BluetoothHostInfo(const BluetoothHostInfo& other);
    BluetoothHostInfo& operator=(const BluetoothHostInfo& other) = default;
    ~BluetoothHostInfo() override;

    NetStructString<256u> hostName;
    NetStructInt<32u> playerCount;
};
