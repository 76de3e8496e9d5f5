// Replicated structures: typed members listed in a fixed order, sent to each
// peer as delta state, with per-packet history for acknowledgement and loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

class NetBitBuffer;

// Base of every replicated member: the delivery bookkeeping of one value.
class NetStructMember {
public:
    static constexpr uint32_t kAllPeers = 0xFFFFFFFFu;

    explicit NetStructMember(uint32_t bits);
    virtual ~NetStructMember();
    NetStructMember(const NetStructMember&) = default;
    NetStructMember& operator=(const NetStructMember&) = default;

    // Reads the member as a section does and keeps the previous value.
    virtual void Skip(NetBitBuffer& buffer) = 0;
    // The value's encoding, without a presence bit.
    virtual void Write(NetBitBuffer& buffer) = 0;
    // Reads an encoding and assigns it; false (nothing assigned) when the data ran out.
    virtual bool Read(NetBitBuffer& buffer) = 0;
    virtual void OnReceived(int sequence) { (void)sequence; }
    virtual uint32_t GetBits() const { return m_bits; }

    // A real change: dirty, stamped, and needed again by every peer but the owner.
    void MarkChanged();

    uint64_t GetStamp() const { return m_stamp; }
    uint32_t GetAcknowledged() const { return m_acknowledged; }
    uint32_t GetSent() const { return m_sent; }
    uint32_t GetOwnerMask() const { return m_ownerMask; }
    bool IsDirty() const { return m_bDirty; }

protected:
    friend class NetStruct;

    uint32_t m_bits;
    uint64_t m_stamp = 0;
    uint32_t m_acknowledged = kAllPeers;
    uint32_t m_sent = kAllPeers;
    uint32_t m_ownerMask = 0;
    bool m_bDirty = false;
};

// Reads a presence bit (members of more than one bit) and then the value.
// True when a value was present and read whole.
bool NetReadMember(NetStructMember& member, NetBitBuffer& buffer);

class NetStruct {
public:
    static constexpr int kMaxMembers = 32;
    // A peer whose history holds more records than this is sent everything again.
    static constexpr size_t kMaxHistory = 32;

    enum EWriteResult { WRITE_NOTHING = 0, WRITE_DELTA = 1, WRITE_FULL = 2 };

    struct tPacketHistory {
        uint64_t stamp = 0;
        uint64_t mask = 0;
    };

    // The process-wide change counter.
    static uint64_t GetChangeCounter();

    NetStruct();
    virtual ~NetStruct();

    virtual int WriteStream(NetBitBuffer& buffer, int peer, int sequence);
    virtual int WriteStreamIf(bool enabled, NetBitBuffer& buffer, int peer, int sequence);
    virtual void WriteNothing(NetBitBuffer& buffer);
    virtual int ReadStream(NetBitBuffer& buffer, int peer, int sequence);
    virtual int ReadStreamIf(bool accept, NetBitBuffer& buffer, int peer, int sequence);
    virtual int SkipStream(NetBitBuffer& buffer);
    virtual bool TakeChanged();
    virtual uint32_t TakeChangedMask();
    virtual bool HasPendingFor(int peer);
    virtual bool IsAcknowledged();
    virtual bool IsAcknowledgedBy(int peer);
    virtual void MarkDeliveredTo(int peer);
    virtual int GetMaxBits();
    virtual int GetMaxBytes();
    virtual uint64_t OnPacketAcked(int peer, int sequence);
    virtual uint64_t OnPacketLost(int peer, int sequence);

    // Appends a member; members beyond the 32nd are ignored.
    void AddMember(NetStructMember* member);
    void SetLocalOwner(bool own);
    void ResetDelivery(uint32_t peerMask);
    void ResetDeliveryToAll();

    // Every member with its value, without delivery bookkeeping (announcements).
    int WriteFull(NetBitBuffer& buffer);
    // A section from outside the replication (announcements); nobody's delivery changes.
    int ReadFull(NetBitBuffer& buffer);
    // Consumes a section, keeping the local values; true when one was present.
    bool SkipSection(NetBitBuffer& buffer);

    int GetMemberCount() const { return m_memberCount; }
    NetStructMember* GetMember(int index) const;
    bool IsLocallyOwned() const { return m_bLocalOwner; }
    bool HasReceived() const { return m_bReceived; }
    // Every member has been read at least once since the structure stopped being owned here: its
    // values are all the sender's, none a default a lost packet left in place.
    bool HasReceivedAll() const { return m_memberCount > 0 && m_receivedMembers == AllMembersMask(); }
    // The records kept for a peer (tests and diagnostics).
    size_t GetHistorySize(int peer) const;

protected:
    // Copies take the history and the flags, not the member list: a copyable
    // structure adds its own members again in its copy constructor, and keeps
    // its list on assignment.
    NetStruct(const NetStruct& other);
    NetStruct& operator=(const NetStruct& other);

    int WriteMembers(bool enabled, NetBitBuffer& buffer, int peer, int sequence);
    int ReadMembers(bool accept, NetBitBuffer& buffer, int peer);
    void RecordPacket(int peer, int sequence, uint64_t mask);
    uint64_t AllMembersMask() const;

    NetStructMember* m_members[kMaxMembers] = {};
    int m_memberCount = 0;
    std::map<int, std::map<int, tPacketHistory>> m_history;
    bool m_bLocalOwner = false;
    bool m_bReceived = false;
    uint64_t m_receivedMembers = 0;
};
