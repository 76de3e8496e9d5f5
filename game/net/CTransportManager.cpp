/*
 * Owns the process's transports in a fixed table of atomic slots and moves frames through them.
 * Outgoing data is framed, matched to a transport by kind and reachability, and sent; incoming
 * data comes from each transport's Poll back through ReadFrames to the channel dispatch. A worker
 * thread drives polling and heartbeats, except in Bluetooth mode, where Update has to be called
 * from elsewhere. The table mutex guards adding, removing and polling, while lookups read the
 * slots without it. Shutdown has to stop the worker before the transports are deleted.
 */
#include "net/CTransportManager.h"

#include "net/CNetConnectionManager.h"
#include "net/CNetSession.h"
#include "net/CTcpTransport.h"
#include "net/CUdpTransport.h"
#include "net/NetChannels.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netdb.h>
#include <unistd.h>

namespace {

std::atomic<CTransportManager*> g_manager{nullptr};
// One per kind 1 to 4: the kind's transports have been opened.
std::atomic<bool> g_opened[5];
std::atomic<CTransportManager::TransportFactory> g_factories[5];
std::atomic<CTransportManager::PeerNameResolver> g_nameResolver{nullptr};
std::mutex g_settingsMutex;
NetTransportSettings g_settings;

// How long Shutdown lets queued datagrams leave before their sockets close.
constexpr int kShutdownDrainMs = 100;

// Lives on the stack of ReadFrames for one parse, so holding the sender's address by reference is
// enough.
class FrameDispatcher : public INetFrameSink {
public:
    FrameDispatcher(CTransport* transport, const NetAddress& from) : m_transport(transport), m_from(from) {}

    void OnFrame(int channel, const uint8_t* payload, int length) override {
        // The pong leaves through the transport that brought the ping, even a receive-only one,
        // because that flag only keeps FindTransport from choosing it. The ping itself is still
        // dispatched below.
        if (channel == NET_CHANNEL_PING && CTransportManager::IsInitialised())
            CTransportManager::SendFrame(m_transport, m_from, NET_CHANNEL_PONG, nullptr, 0);
        NetDispatchFrame(channel, m_from, payload, length);
    }

private:
    CTransport* m_transport;
    const NetAddress& m_from;
};

} // namespace

int CTransportManager::Create() {
    CTransportManager* manager = g_manager.load();
    if (!manager) {
        manager = new CSocketTransportManager();
        g_manager.store(manager);
    }
    // Runs for an existing manager too, which starts the worker again after a Shutdown.
    manager->Init();
    return g_manager.load() ? 0 : -1;
}

void CTransportManager::Destroy() {
    CTransportManager* manager = g_manager.load();
    if (!manager) return;
    // Comes before the pointer is cleared, so frames handled while the worker winds down still
    // find the manager.
    manager->Shutdown();
    g_manager.store(nullptr);
    delete manager;
}

bool CTransportManager::IsInitialised() {
    CTransportManager* manager = g_manager.load();
    return manager && manager->m_bInitialised;
}

CTransportManager* CTransportManager::GetInstance() {
    return g_manager.load();
}

void CTransportManager::SetTransportFactory(int kind, TransportFactory factory) {
    // The socket kinds are built by OpenKind itself, so a factory for them is ignored. The test
    // also keeps the index inside the array.
    if (kind == NET_KIND_BLUETOOTH_A || kind == NET_KIND_BLUETOOTH_B) g_factories[kind].store(factory);
}

void CTransportManager::SetPeerNameResolver(PeerNameResolver resolver) {
    g_nameResolver.store(resolver);
}

CTransportManager::CTransportManager() {
    // AddTransport takes a null slot as free, so each one is set explicitly.
    for (auto& slot : m_table) slot.store(nullptr);
}

CTransportManager::~CTransportManager() {
    for (auto& slot : m_table) delete slot.exchange(nullptr);
}

// A repeated Init keeps the transports already in the table.
int CTransportManager::Init() {
    // Cleared before the thread starts, or WorkerMain would see the old stop request and return at
    // once.
    m_bStop.store(false);
    // A failed start leaves m_bWorkerStarted false, so a later Init tries again.
    if (CNetSession::GetMode() != NET_SESSION_MODE_BLUETOOTH && !m_bWorkerStarted)
        m_bWorkerStarted = StartThread() == 0;
    m_bInitialised = true;
    return 0;
}

void CTransportManager::Shutdown() {
    m_bInitialised = false;
    m_bStop.store(true);
    // The join happens without the table mutex held: the worker takes that mutex in Update, and
    // waiting for it while holding the lock would deadlock.
    if (m_bWorkerStarted) {
        JoinThread();
        m_bWorkerStarted = false;
    }
    // Let frames already queued (such as leaving notices) go out before the sockets close.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShutdownDrainMs);
    // One deadline covers all slots, so the whole drain lasts about 100 ms however many sockets
    // have data queued. Empty slots and other transport types give a null cast and are passed
    // over.
    for (auto& slot : m_table) {
        auto* udp = dynamic_cast<CUdpTransport*>(slot.load());
        while (udp && udp->GetSocket().GetQueuedCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CNetMutexLock lock(m_tableMutex);
    for (auto& slot : m_table) delete slot.exchange(nullptr);
    // Lets OpenKind build the transports again after the next Init.
    for (auto& opened : g_opened) opened.store(false);
}

void CTransportManager::SetSettings(const NetTransportSettings& settings) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings = settings;
}

NetTransportSettings CTransportManager::GetSettings() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_settings;
}

namespace {
std::atomic<bool> g_lanLocalOnly{false};
} // namespace

NetTransportSettings LanTransportSettings(const NetTransportSettings& current, bool localOnly, bool networkUp) {
    NetTransportSettings out = current;
    // Only settings that still hold the default broadcast address are moved, and only if local
    // play is asked for or the network is down. With networkUp and localOnly both true they move;
    // with networkUp alone they stay. The discovery port is kept either way.
    if (current.broadcastIpv4 != CTransportManager::kBroadcastIpv4 || (networkUp && !localOnly)) return out;
    out.broadcastIpv4 = htonl(0x7FFFFFFFu);
    out.advertisedIpv4 = htonl(0x7F000001u);
    return out;
}

bool IsLoopbackDiscovery(const NetTransportSettings& settings) { return settings.broadcastIpv4 == htonl(0x7FFFFFFFu); }

void SetLanLocalOnly(bool on) { g_lanLocalOnly = on; }
bool IsLanLocalOnly() { return g_lanLocalOnly; }

int CTransportManager::OpenKind(int kind) {
    if (kind < NET_KIND_UDP || kind > NET_KIND_BLUETOOTH_B) return -1;
    // The exchange lets just one caller open a kind, even when two threads ask together; later
    // callers get 0.
    if (g_opened[kind].exchange(true)) return 0;
    switch (kind) {
    case NET_KIND_UDP:
        // Two sockets share the work: this one listens on the known discovery port and is skipped
        // by FindTransport, while the next takes any port, sends, and supplies the published
        // address.
        AddTransport(new CUdpTransport(GetSettings().discoveryPort, CTransport::FLAG_RECEIVE_ONLY));
        AddTransport(new CUdpTransport(0, CTransport::FLAG_PUBLISHED | CTransport::FLAG_BROADCAST));
        break;
    case NET_KIND_TCP:
        // The published flag is what makes the constructor listen; the port actually bound is read
        // back through GetLocalAddress.
        AddTransport(new CTcpTransport(0, CTransport::FLAG_PUBLISHED | CTransport::FLAG_RECEIVE_ONLY));
        break;
    default: {
        TransportFactory factory = g_factories[kind].load();
        if (!factory) return -1;
        AddTransport(factory(CTransport::FLAG_PUBLISHED));
        break;
    }
    }
    return 0;
}

// Takes ownership in every case: the table deletes a stored transport later, and one that finds no
// slot is deleted here, so the caller must not touch it after -1.
int CTransportManager::AddTransport(CTransport* transport) {
    if (!transport) return -1;
    CNetMutexLock lock(m_tableMutex);
    for (int i = 0; i < kMaxTransports; ++i) {
        if (!m_table[i].load()) {
            m_table[i].store(transport);
            return i;
        }
    }
    delete transport;
    return -1;
}

void CTransportManager::RemoveTransports(const NetAddress& address) {
    CNetMutexLock lock(m_tableMutex);
    for (auto& slot : m_table) {
        CTransport* transport = slot.load();
        if (transport && transport->Matches(address)) {
            // The slot is emptied before the delete, so a lookup that reads it from now on finds
            // null. UDP sockets match no peer and therefore survive a peer's departure.
            slot.store(nullptr);
            delete transport;
        }
    }
}

// The table keeps ownership; the pointer is good only until RemoveTransports or Shutdown deletes
// the transport.
CTransport* CTransportManager::FindTransport(int kind, const NetAddress& address) {
    for (auto& slot : m_table) {
        CTransport* transport = slot.load();
        if (transport && transport->GetKind() == kind && transport->CanReach(address)) return transport;
    }
    return nullptr;
}

NetAddress CTransportManager::GetLocalAddress(int kind) {
    NetAddress result;
    for (auto& slot : m_table) {
        CTransport* transport = slot.load();
        if (!transport || !(transport->GetFlags() & CTransport::FLAG_PUBLISHED)) continue;
        const int transportKind = transport->GetKind();
        if (kind != 0 && transportKind != kind) continue;
        // When several published transports share a kind, the one in the highest slot supplies the
        // component.
        result.CopyKind(transportKind, transport->GetLocalAddress());
    }
    const uint32_t advertised = GetSettings().advertisedIpv4;
    // Replaces only the IP and keeps the port each socket reported, since peers need the real port
    // to connect.
    if (advertised != 0)
        for (int ipKind : {int(NET_KIND_UDP), int(NET_KIND_TCP)})
            if (result.HasKind(ipKind)) result.SetIp(ipKind, advertised, result.GetPort(ipKind));
    return result;
}

int CTransportManager::ConnectTo(const NetAddress& address) {
    if (!m_bInitialised) return -1;
    // Starts as the full address and loses each kind that a live transport already reaches, so no
    // second connection to the same peer is made.
    NetAddress missing = address;
    for (auto& slot : m_table) {
        CTransport* transport = slot.load();
        if (transport && transport->CanReach(address)) missing.ClearKind(transport->GetKind());
    }
    int result = 0;
    for (int kind : {int(NET_KIND_TCP), int(NET_KIND_BLUETOOTH_A), int(NET_KIND_BLUETOOTH_B)}) {
        if (!missing.HasKind(kind)) continue;
        CTransport* transport = nullptr;
        if (kind == NET_KIND_TCP) {
            transport = new CTcpTransport(0, 0);
        } else {
            TransportFactory factory = g_factories[kind].load();
            if (factory) transport = factory(0);
        }
        // A full table has already deleted the transport, so it must not be used further.
        if (!transport || AddTransport(transport) < 0) continue;
        result = transport->Connect(address);
    }
    // The outcome of the last Connect tried, or 0 when none was needed or possible.
    return result;
}

int CTransportManager::AdvertiseLocalAddress(const NetAddress& address) {
    for (auto& slot : m_table) {
        CTransport* transport = slot.load();
        if (transport && NetAddress::Match(transport->GetLocalAddress(), address)) return transport->StartAdvertising();
    }
    return 0;
}

int CTransportManager::SendFrame(CTransport* transport, const NetAddress& to, int channel, const void* data, int len) {
    // The cast turns a negative length into a huge one, so -1 becomes 4294967295 and fails the
    // same test as an oversized payload.
    if (uint32_t(len) > uint32_t(kNetFrameMaxPayload)) return -1;
    uint8_t frame[kNetFrameMaxSize];
    const int size = NetWriteFrame(frame, sizeof(frame), channel, data, len);
    if (size < 0 || !transport) return -1;
    return transport->Send(to, frame, size);
}

NetFrameParseResult CTransportManager::ReadFrames(CTransport* transport, const NetAddress& from, const void* data,
                                                  int len) {
    FrameDispatcher dispatcher(transport, from);
    return NetParseFrames(static_cast<const uint8_t*>(data), len, dispatcher);
}

int CTransportManager::SendToKind(int kind, const NetAddress& to, int channel, const void* data, int len) {
    CTransport* transport = FindTransport(kind, to);
    if (!transport) return -1;
    return SendFrame(transport, to, channel, data, len);
}

// Sends one copy over each kind the address holds and returns the last kind's result: if UDP
// succeeds and TCP then fails, the result is -1. An empty address also gives -1.
int CTransportManager::SendToAddress(int channel, const NetAddress& to, const void* data, int len) {
    int result = -1;
    int kinds[4];
    const int count = to.ListKinds(kinds);
    for (int i = 0; i < count; ++i) result = SendToKind(kinds[i], to, channel, data, len);
    return result;
}

int CTransportManager::Ping(const NetAddress& to) {
    return SendToAddress(NET_CHANNEL_PING, to, nullptr, 0);
}

int CTransportManager::Broadcast(int kind, int channel, const void* data, int len) {
    NetAddress to;
    if (kind == NET_KIND_BLUETOOTH_A || kind == NET_KIND_BLUETOOTH_B)
        to.MakeId(kind, NetAddress::kAllPeers);
    else if (kind == NET_KIND_UDP || kind == NET_KIND_TCP)
        to.MakeIp(kind, GetSettings().broadcastIpv4, GetSettings().discoveryPort);
    else
        return 0;
    return SendToKind(kind, to, channel, data, len);
}

void CTransportManager::PollTransports() {
    if (!m_bInitialised || m_bStop.load()) return;
    CNetMutexLock lock(m_tableMutex);
    for (auto& slot : m_table) {
        // Checked per slot so that Shutdown's join waits for one transport's Poll at most, not for
        // the whole table.
        if (m_bStop.load()) break;
        CTransport* transport = slot.load();
        if (transport) transport->Poll();
    }
}

void CTransportManager::Update() {
    // Held over both steps: a transport is deleted only under this mutex.
    CNetMutexLock lock(m_tableMutex);
    // Locks the table mutex a second time on this thread, and a listener's AddTransport a third,
    // so the mutex has to be recursive.
    PollTransports();
    if (CNetConnectionManager* connections = CNetConnectionManager::GetInstance()) connections->SendHeartbeats();
}

int CTransportManager::CountTransports() {
    int count = 0;
    for (auto& slot : m_table)
        if (slot.load()) ++count;
    return count;
}

CTransport* CTransportManager::GetTransport(int slot) {
    return (slot >= 0 && slot < kMaxTransports) ? m_table[slot].load() : nullptr;
}

// Joins here because the base destructor runs after m_worker is gone, and destroying a joinable
// std::thread ends the process. After Shutdown there is nothing left to join.
CSocketTransportManager::~CSocketTransportManager() {
    m_bStop.store(true);
    JoinThread();
}

int CSocketTransportManager::StartThread() {
    try {
        m_worker = std::thread(&CSocketTransportManager::WorkerMain, this);
    } catch (...) {
        return -1;
    }
    return 0;
}

void CSocketTransportManager::JoinThread() {
    if (m_worker.joinable()) m_worker.join();
}

void CSocketTransportManager::WorkerMain() {
    while (!m_bStop.load()) {
        Update();
        // The pause follows the work, so a round takes 10 ms plus the time Update needs.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
}

std::string CSocketTransportManager::GetHostName(const NetAddress& address) {
    if (address.HasKind(NET_KIND_UDP) || address.HasKind(NET_KIND_TCP)) {
        const int kind = address.HasKind(NET_KIND_UDP) ? NET_KIND_UDP : NET_KIND_TCP;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = address.GetIp(kind);
        char host[NI_MAXHOST] = {};
        // NI_NAMEREQD makes the lookup fail when the host has no name, instead of returning the
        // numeric address as text. A failure returns empty without trying the Bluetooth ids.
        if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof(sa), host, sizeof(host), nullptr, 0, NI_NAMEREQD) != 0)
            return std::string();
        return std::string(host);
    }
    if (address.HasKind(NET_KIND_BLUETOOTH_A) || address.HasKind(NET_KIND_BLUETOOTH_B)) {
        const int kind = address.HasKind(NET_KIND_BLUETOOTH_A) ? NET_KIND_BLUETOOTH_A : NET_KIND_BLUETOOTH_B;
        PeerNameResolver resolver = g_nameResolver.load();
        return resolver ? resolver(address.GetId(kind)) : std::string();
    }
    return std::string();
}

std::string CSocketTransportManager::GetLocalHostName() {
    char name[1024] = {};
    // The last byte is held back because a truncated name may come without a terminator.
    if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
    return std::string(name);
}
