// The message manager of a running session: stream 1 of the reliable channel,
// an outbox sorted by priority that is resent until every addressee has
// acknowledged, star relay through the host, and an inbox free of duplicates.
#pragma once

#include "net/CMessageManager.h"
#include "net/CNetMutex.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

class NetBitBuffer;

class CNetMessageManager : public CMessageManager {
public:
    static constexpr int kStream = 1;
    // Sequence numbers of a sender this far below its highest count as received.
    static constexpr int kDuplicateWindow = 4096;

    // Makes this the manager that CMessageManager::Create installs.
    static void Install();

    CNetMessageManager();
    ~CNetMessageManager() override;

    void Queue(CMessage* message) override;
    void Broadcast(CMessage* message) override;
    void SendTo(CMessage* message, int peerId) override;
    CMessage* FindMessage(const char* typeName) override;
    void PurgeInbox() override;
    void UpdateOutbox() override;
    void Clear(bool full) override;

    bool WriteStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void ReadStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void OnPacketAcked(int peerId, uint16_t sequence);
    void OnPacketLost(int peerId, uint16_t sequence);

    size_t GetOutboxCount();
    size_t GetInboxCount();
    // Number of recorded packets whose acknowledgement or loss is still awaited.
    size_t GetPacketRecordCount();

private:
    using MessageId = std::pair<int32_t, int32_t>; // sender, sequence
    struct SenderRecord {
        int32_t highest = 0;
        std::set<int32_t> seen;
    };

    // Handles a message as received (from the wire, or local-only); takes ownership.
    void HandleReceived(CMessage* message, bool fromWire);
    bool WasReceived(int32_t sender, int32_t sequence);
    void RecordReceived(int32_t sender, int32_t sequence);
    void PutInInbox(CMessage* message);
    void SettlePacket(int peerId, uint16_t sequence, bool acked);

    CNetMutex m_inboxMutex;
    CNetMutex m_outboxMutex;
    CNetMutex m_receiveMutex;
    CNetMutex m_packetMutex;
    std::list<CMessage*> m_inbox;
    std::list<CMessage*> m_outbox;
    std::map<int32_t, SenderRecord> m_senders;
    std::map<std::pair<int, uint16_t>, std::vector<MessageId>> m_packets;
    // Stream 1 was free and is this manager's to give back.
    bool m_bOwnsStream = false;
};
