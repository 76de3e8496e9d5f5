#include "net/CNetConnectionManager.h"

#include "net/CNetConnection.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/CTransportManager.h"
#include "net/NetChannels.h"
#include "net/NetEvents.h"
#include "net/NetHandshake.h"

#include <atomic>
#include <iterator>

namespace {
std::atomic<CNetConnectionManager*> g_connections{nullptr};
}

CNetConnectionManager* CNetConnectionManager::GetInstance() {
    return g_connections.load();
}

int CNetConnectionManager::Create() {
    CNetConnectionManager* manager = g_connections.load();
    if (!manager) {
        manager = new CNetConnectionManager();
        g_connections.store(manager);
    }
    manager->Start();
    return 0;
}

void CNetConnectionManager::Destroy() {
    CNetConnectionManager* manager = g_connections.load();
    if (!manager) return;
    manager->Shutdown();
    {
        CNetMutexLock lock(NetConnectionMutex());
        g_connections.store(nullptr);
    }
    delete manager;
}

CNetConnectionManager::CNetConnectionManager() = default;

CNetConnectionManager::~CNetConnectionManager() {
    for (auto& slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
}

int CNetConnectionManager::Start() {
    NetSetUnknownSenderHandler(NET_CHANNEL_HANDSHAKE, 0, [](const NetAddress& from, const uint8_t* data, int length) {
        if (CNetConnectionManager* manager = CNetConnectionManager::GetInstance()) manager->OnHandshake(from, data, length);
    });
    NetSetUnknownSenderHandler(NET_CHANNEL_NONE, 0, [](const NetAddress&, const uint8_t*, int) {});
    CNetSession* session = CNetSession::GetInstance();
    for (int i = 0; i < 3; ++i) m_kinds[i] = session ? session->GetTransportKind(i) : 0;
    {
        CNetMutexLock lock(NetConnectionMutex());
        for (auto& slot : m_slots) {
            delete slot;
            slot = nullptr;
        }
        m_sources.clear();
    }
    if (CTransportManager::Create() != 0) return -1;
    CTransportManager* transports = CTransportManager::GetInstance();
    for (int kind : m_kinds) transports->OpenKind(kind);
    m_bStarted = true;
    return 0;
}

void CNetConnectionManager::Shutdown() {
    // Channels go first so that no frame arriving meanwhile creates a connection.
    NetClearChannel(NET_CHANNEL_HANDSHAKE);
    NetClearChannel(NET_CHANNEL_NONE);
    {
        CNetMutexLock lock(NetConnectionMutex());
        m_bStarted = false;
        for (auto& slot : m_slots)
            if (slot) slot->Close();
        for (auto& slot : m_slots) {
            delete slot;
            slot = nullptr;
        }
        m_sources.clear();
    }
    // Not under the connection mutex: the worker thread is joined here.
    CTransportManager::Destroy();
    m_events.Clear();
}

int CNetConnectionManager::SlotOf(int peerId) const {
    CNetSession* session = CNetSession::GetInstance();
    if (!session || peerId < 0) return -1;
    const int index = NetPeerBitIndex(session->PeerBit(peerId));
    return (index >= 0 && index < kMaxConnections) ? index : -1;
}

CNetConnection* CNetConnectionManager::GetOrCreate(int peerId) {
    const int slot = SlotOf(peerId);
    if (slot < 0) return nullptr;
    if (!m_slots[slot]) m_slots[slot] = new CNetConnection();
    return m_slots[slot];
}

CNetConnection* CNetConnectionManager::FindByPeerId(int peerId) {
    const int slot = SlotOf(peerId);
    if (slot < 0) return nullptr;
    CNetConnection* connection = m_slots[slot];
    return (connection && connection->GetPeerId() == peerId) ? connection : nullptr;
}

CNetConnection* CNetConnectionManager::FindByAddress(const NetAddress& address) {
    for (CNetConnection* connection : m_slots)
        if (connection && NetAddress::Match(connection->GetAddress(), address)) return connection;
    return nullptr;
}

int CNetConnectionManager::GetChannelKind(int channel) const {
    return m_kinds[NetGetChannelTransportIndex(channel)];
}

int CNetConnectionManager::Now() const {
    CNetworkClock* clock = CNetworkClock::FindInstance();
    return clock ? clock->GetLocalTime() : 0;
}

uint64_t CNetConnectionManager::SourceKey(const NetAddress& address) {
    if (address.HasKind(NET_KIND_UDP)) return (uint64_t(1) << 32) | address.GetIp(NET_KIND_UDP);
    if (address.HasKind(NET_KIND_TCP)) return (uint64_t(2) << 32) | address.GetIp(NET_KIND_TCP);
    return address.Identity();
}

CNetConnectionManager::SourceRecord& CNetConnectionManager::Source(uint64_t key, int now) {
    auto found = m_sources.find(key);
    if (found != m_sources.end()) return found->second;
    // Forged sources are many: records that say nothing any more go first, then the oldest.
    if (m_sources.size() >= kMaxSourceRecords) {
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            const bool quiet = (!it->second.resting || now - it->second.restUntil >= 0) &&
                               now - it->second.noticeWindow >= kSourceRestMs;
            it = quiet ? m_sources.erase(it) : std::next(it);
        }
        if (m_sources.size() >= kMaxSourceRecords) m_sources.erase(m_sources.begin());
    }
    SourceRecord& record = m_sources[key];
    record.noticeWindow = now;
    return record;
}

bool CNetConnectionManager::IsSourceResting(const NetAddress& address) {
    CNetMutexLock lock(NetConnectionMutex());
    auto found = m_sources.find(SourceKey(address));
    return found != m_sources.end() && found->second.resting && Now() - found->second.restUntil < 0;
}

int CNetConnectionManager::CountHalfOpen() {
    CNetMutexLock lock(NetConnectionMutex());
    int count = 0;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_ACCEPTING) ++count;
    return count;
}

int CNetConnectionManager::CountHalfOpenFrom(const NetAddress& address) {
    CNetMutexLock lock(NetConnectionMutex());
    const uint64_t key = SourceKey(address);
    int count = 0;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_ACCEPTING &&
            SourceKey(connection->GetAddress()) == key)
            ++count;
    return count;
}

void CNetConnectionManager::RefuseJoin(const NetAddress& from, bool noSeat) {
    CNetSession* session = CNetSession::GetInstance();
    if (!noSeat || !session) return;
    const int now = Now();
    SourceRecord& record = Source(SourceKey(from), now);
    if (now - record.noticeWindow >= kSourceRestMs) {
        record.noticeWindow = now;
        record.notices = 0;
    }
    if (record.notices >= kMaxRefusalNotices) return;
    ++record.notices;
    session->OnJoinRefused(from);
}

void CNetConnectionManager::Update() {
    std::vector<CNetConnection*> closed;
    {
        CNetMutexLock lock(NetConnectionMutex());
        const int now = Now();
        for (auto& slot : m_slots) {
            if (!slot) continue;
            // A join left unconfirmed after all its answers ends, and its source rests.
            if (slot->HasExpired(now)) {
                SourceRecord& record = Source(SourceKey(slot->GetAddress()), now);
                record.resting = true;
                record.restUntil = now + kSourceRestMs;
                slot->Expire();
            }
            slot->Update();
            if (slot->GetState() == CNetConnection::STATE_CLOSED) {
                closed.push_back(slot);
                slot = nullptr;
            }
        }
    }
    // Transports are removed outside the connection mutex: the table mutex is always taken first.
    CTransportManager* transports = CTransportManager::GetInstance();
    for (CNetConnection* connection : closed) {
        if (transports) transports->RemoveTransports(connection->GetAddress());
        delete connection;
    }
}

int CNetConnectionManager::ConnectTo(int peerId, const NetAddress& address) {
    CNetConnection* connection;
    {
        CNetMutexLock lock(NetConnectionMutex());
        connection = GetOrCreate(peerId);
    }
    if (!connection) return -1;
    return connection->Connect(peerId, address);
}

int CNetConnectionManager::AcceptFrom(int peerId, const NetAddress& address, uint64_t joinToken) {
    CNetSession* session = CNetSession::GetInstance();
    if (session && session->IsGameStarted()) return -1;
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = GetOrCreate(peerId);
    if (!connection) return -1;
    return connection->Accept(peerId, address, joinToken);
}

int CNetConnectionManager::SendTo(int channel, int peerId, const void* data, int len) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = FindByPeerId(peerId);
    return connection ? connection->Send(channel, data, len) : 0;
}

int CNetConnectionManager::SendToAllConnected(int channel, const void* data, int len) {
    CNetMutexLock lock(NetConnectionMutex());
    int sent = 0;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_CONNECTED &&
            connection->Send(channel, data, len) >= 0)
            ++sent;
    return sent;
}

int CNetConnectionManager::Broadcast(int channel, const void* data, int len) {
    CTransportManager* transports = CTransportManager::GetInstance();
    return transports ? transports->Broadcast(GetChannelKind(channel), channel, data, len) : -1;
}

void CNetConnectionManager::ClosePeer(int peerId) {
    CNetMutexLock lock(NetConnectionMutex());
    if (CNetConnection* connection = FindByPeerId(peerId)) connection->Close();
}

void CNetConnectionManager::CloseAll() {
    CNetMutexLock lock(NetConnectionMutex());
    for (CNetConnection* connection : m_slots)
        if (connection) connection->Close();
}

void CNetConnectionManager::SendRemoved(int removedId, bool notify) {
    NetHandshakePacket packet;
    packet.type = NET_HANDSHAKE_PEER_REMOVED;
    packet.id = removedId;
    packet.other = notify ? 1 : 0;
    uint8_t payload[kNetHandshakeBufferSize];
    const int size = NetWriteHandshake(packet, payload, sizeof(payload));
    if (size < 0) return;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_CONNECTED)
            connection->Send(NET_CHANNEL_HANDSHAKE, payload, size);
}

void CNetConnectionManager::RemovePeer(int peerId, bool notify) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetSession* session = CNetSession::GetInstance();
    const bool host = CNetSession::IsHost();
    const int own = session ? session->GetOwnPeerId() : -1;
    CNetConnection* connection = FindByPeerId(peerId);
    if (host && connection && connection->GetState() == CNetConnection::STATE_CONNECTED) SendRemoved(peerId, notify);
    if (host || peerId != own) {
        if (connection) connection->Close();
    } else {
        CloseAll();
    }
    if (notify) m_events.Post(NET_EVENT_REMOVED, &peerId, sizeof(peerId));
}

NetAddress CNetConnectionManager::GetPeerAddress(int peerId) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = FindByPeerId(peerId);
    return connection ? connection->GetAddress() : NetAddress();
}

bool CNetConnectionManager::IsPeerConnected(int peerId) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetConnection* connection = FindByPeerId(peerId);
    return connection && connection->GetState() == CNetConnection::STATE_CONNECTED;
}

int CNetConnectionManager::CountConnections() {
    CNetMutexLock lock(NetConnectionMutex());
    int count = 0;
    for (CNetConnection* connection : m_slots)
        if (connection && connection->GetState() == CNetConnection::STATE_CONNECTED) ++count;
    return count;
}

std::vector<int> CNetConnectionManager::CollectPeerIds(bool all) {
    std::vector<int> ids;
    if (all || CNetSession::IsHost()) {
        CNetMutexLock lock(NetConnectionMutex());
        for (CNetConnection* connection : m_slots)
            if (connection) ids.push_back(connection->GetPeerId());
    } else if (CNetSession* session = CNetSession::GetInstance()) {
        if (session->GetHostPeerId() >= 0) ids.push_back(session->GetHostPeerId());
    }
    return ids;
}

void CNetConnectionManager::SendHeartbeats() {
    CNetMutexLock lock(NetConnectionMutex());
    CNetworkClock* clock = CNetworkClock::FindInstance();
    const int now = clock ? clock->GetLocalTime() : 0;
    for (CNetConnection* connection : m_slots)
        if (connection) connection->Heartbeat(now);
}

void CNetConnectionManager::OnHandshake(const NetAddress& from, const uint8_t* data, int length) {
    CNetMutexLock lock(NetConnectionMutex());
    CNetSession* session = CNetSession::GetInstance();
    NetHandshakePacket packet;
    if (!m_bStarted || !session || !NetReadHandshake(data, length, packet)) return;
    const int own = session->GetOwnPeerId();

    switch (packet.type) {
    case NET_HANDSHAKE_REQUEST: {
        if (session->IsGameStarted()) return;
        int id = packet.id;
        CNetConnection* known = nullptr;
        if (id < 0) {
            for (CNetConnection* connection : m_slots)
                if (connection && connection->GetState() != CNetConnection::STATE_CLOSED &&
                    connection->GetJoinToken() == packet.token) {
                    id = connection->GetPeerId();
                    known = connection;
                    break;
                }
        } else {
            known = FindByPeerId(id);
            if (known && known->GetState() == CNetConnection::STATE_CLOSED) known = nullptr;
        }
        // A join that would open a new connection: bounded per source and in total, and not
        // for a source resting after a join it left unconfirmed.
        if (!known) {
            auto rest = m_sources.find(SourceKey(from));
            if (rest != m_sources.end() && rest->second.resting && Now() - rest->second.restUntil < 0) return;
            if (CountHalfOpenFrom(from) >= kMaxHalfOpenPerSource || CountHalfOpen() >= kMaxHalfOpenJoins) return;
        }
        if (id < 0) id = session->AllocatePeerId();
        if (id < 0) {
            RefuseJoin(from, true);
            return;
        }
        // A sender may not take this side's id, nor the id of a peer that joined with another token
        // or is connected from another address.
        if (id < 0 || id == own) return;
        if (CNetConnection* existing = FindByPeerId(id)) {
            if (existing->GetState() != CNetConnection::STATE_CLOSED && existing->GetJoinToken() != packet.token) return;
            if (existing->GetState() == CNetConnection::STATE_CONNECTED && !NetAddress::Match(existing->GetAddress(), from))
                return;
        }
        AcceptFrom(id, from, packet.token);
        break;
    }
    case NET_HANDSHAKE_ACCEPT: {
        // Only the peer this side asked to join, answering its own token, may give this side an id.
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetPeerId() != packet.id || connection->GetJoinToken() != packet.token) return;
        const int state = connection->GetState();
        if (state != CNetConnection::STATE_CONNECTING && state != CNetConnection::STATE_CONNECTED) return;
        if (packet.other >= 0 && packet.other != own) session->SetOwnPeerId(packet.other);
        connection->Confirm(from);
        connection->SendHandshake(NET_HANDSHAKE_CONFIRM);
        break;
    }
    case NET_HANDSHAKE_CONFIRM: {
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetPeerId() != packet.id || connection->GetJoinToken() != packet.token) return;
        const int state = connection->GetState();
        if (state != CNetConnection::STATE_ACCEPTING && state != CNetConnection::STATE_CONNECTED) return;
        connection->Confirm(from);
        // A source that completes a join is a real one: whatever it was owed is forgotten.
        m_sources.erase(SourceKey(from));
        break;
    }
    case NET_HANDSHAKE_PEER_REMOVED: {
        // Only the host announces removals.
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetState() != CNetConnection::STATE_CONNECTED ||
            !CNetSession::IsHostId(connection->GetPeerId()))
            return;
        RemovePeer(packet.id, packet.other != 0);
        break;
    }
    case NET_HANDSHAKE_LEAVING: {
        // A peer announces only its own leaving.
        CNetConnection* connection = FindByAddress(from);
        if (!connection || connection->GetState() != CNetConnection::STATE_CONNECTED ||
            connection->GetPeerId() != packet.id)
            return;
        if (CNetSession::IsHost())
            RemovePeer(packet.id, false);
        else
            connection->Close();
        break;
    }
    default: break;
    }
}
