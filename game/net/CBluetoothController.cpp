/*
 * Runs the process's one Bluetooth session through a peer broker. Game calls pass from the
 * controller to Impl, which owns the PeerClient; reports come back on the client's thread and end
 * up in BluetoothEventQueue, or, for data, in per-peer queues that Receive empties. Broker
 * address, program and display name are globals under their own mutex, read when a link begins, so
 * they must be set before the session starts. Attempts, retries and packet queues share m_mutex,
 * which is released before the client is asked to connect, cancel or close. Time-outs and retries
 * advance only while Update is called.
 */
#include "net/CBluetoothController.h"

#include "net/CNetworkClock.h"
#include "platform/net/Connectivity.h"
#include "platform/peer/PeerClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace peer = platform::peer;

namespace {

std::mutex gInstanceMutex;
CBluetoothController* gInstance = nullptr;
// Guards the settings below. Open copies them and releases the lock before Begin, because the
// startBroker callback takes this non-recursive mutex again to record the pid.
std::mutex gSettingsMutex;
std::string gBrokerHost = platform::net::ProbeSettings{}.brokerHost;
int gBrokerPort = platform::net::ProbeSettings{}.brokerPort;
std::string gDisplayName = "Bluetooth Device";
std::string gBrokerProgram;
bool gBrokerEndsWithUs = false;
int gBrokerPid = 0;
// How long a broker program started by the game may take to answer.
constexpr int kBrokerStartMs = 15000;
// How long the broker may take to welcome a session (the real one answers in a few ms).
constexpr int kBrokerAnswerMs = 3000;
// Null means that Now reads the network clock.
std::atomic<CBluetoothController::TimeSource> gTimeSource{nullptr};

// Broker states to the controller's codes.
int StateCode(uint32_t state) {
    switch (state) {
    case peer::kPeerAvailable: return CBluetoothController::STATE_AVAILABLE;
    case peer::kPeerConnected: return CBluetoothController::STATE_CONNECTED;
    case peer::kPeerDisconnected: return CBluetoothController::STATE_DISCONNECTED;
    case peer::kPeerConnecting: return CBluetoothController::STATE_CONNECTING;
    // Any state without its own case reads as unavailable, so asking IsPeerInState for
    // STATE_UNAVAILABLE is also true for a state this switch does not know.
    default: return CBluetoothController::STATE_UNAVAILABLE;
    }
}

// The way back from StateCode, used to ask the client for peers by controller code. An unknown
// code turns into kPeerUnavailable.
uint32_t BrokerState(int code) {
    switch (code) {
    case CBluetoothController::STATE_AVAILABLE: return peer::kPeerAvailable;
    case CBluetoothController::STATE_CONNECTED: return peer::kPeerConnected;
    case CBluetoothController::STATE_DISCONNECTED: return peer::kPeerDisconnected;
    case CBluetoothController::STATE_CONNECTING: return peer::kPeerConnecting;
    default: return peer::kPeerUnavailable;
    }
}

// The payload is the bare four bytes of the id; readers compare the length with that before they
// use it.
void PostId(int report, uint32_t id) { BluetoothEventQueue().Post(report, &id, 4); }

} // namespace

std::vector<uint8_t> EncodeBluetoothPeerReport(const std::string& name, uint32_t peer) {
    // The zero fill ends the name, since at most 255 bytes are copied over it. "Ann" takes bytes 0
    // to 2, bytes 3 to 255 stay zero, and the id follows at 256 to 259 in the machine's byte
    // order.
    std::vector<uint8_t> out(BluetoothPeerReport::kBytes, 0);
    size_t n = std::min(name.size(), size_t(BluetoothPeerReport::kNameBytes - 1));
    std::memcpy(out.data(), name.data(), n);
    std::memcpy(out.data() + BluetoothPeerReport::kNameBytes, &peer, 4);
    return out;
}

bool DecodeBluetoothPeerReport(const uint8_t* data, int length, BluetoothPeerReport& out) {
    if (!data || length != BluetoothPeerReport::kBytes) return false;
    const char* name = reinterpret_cast<const char*>(data);
    // The bounded length keeps the read inside the name field even when no zero byte ends it.
    out.name.assign(name, strnlen(name, BluetoothPeerReport::kNameBytes - 1));
    std::memcpy(&out.peer, data + BluetoothPeerReport::kNameBytes, 4);
    return true;
}

CEventQueue& BluetoothEventQueue() {
    // Built once on first use, whichever thread comes first. It belongs to no controller, so
    // reports can outlast the instance that posted them.
    static CEventQueue queue(1);
    return queue;
}

std::string GetBluetoothDisplayName() {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gDisplayName;
}

void SetBluetoothDisplayName(const std::string& name) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    // Only a link that begins later reads this. A host that is already open needs Rename as well.
    gDisplayName = name;
}

// Owns the peer session and receives its reports.
class CBluetoothController::Impl : public peer::PeerListener {
public:
    explicit Impl(CBluetoothController& controller) : m_controller(controller) {}
    // The link is closed here and not left to the client's own destructor: m_localMutex and
    // m_localIds are declared after m_client and so are destroyed before it, while reports still
    // use them.
    ~Impl() override { Invalidate(); }

    // Begins the session's link and returns at once: the broker's welcome (or its failure) comes
    // on the peer client's thread, so a broker that does not answer never holds up a frame.
    bool Open(const std::string& id, int mode) {
        peer::PeerSessionOptions options;
        std::string program;
        bool endsWithUs = false;
        {
            std::lock_guard<std::mutex> lock(gSettingsMutex);
            options.host = gBrokerHost;
            options.port = gBrokerPort;
            options.displayName = gDisplayName;
            program = gBrokerProgram;
            endsWithUs = gBrokerEndsWithUs;
        }
        options.sessionId = id;
        // MODE_JOIN and every value other than host or peer open as a client.
        options.mode = mode == MODE_HOST ? peer::kModeServer : mode == MODE_PEER ? peer::kModePeer : peer::kModeClient;
        options.timeoutMs = kBrokerAnswerMs;
        // The first game process that finds no broker starts one.
        if (!program.empty() && options.host == "127.0.0.1") {
            const int port = options.port;
            // Captures copies, as the callback may run after Open has returned and its locals are
            // gone.
            options.startBroker = [program, port, endsWithUs](const std::atomic<bool>& stop) {
                int pid = 0;
                const bool started = peer::StartDetachedBroker(program, port, kBrokerStartMs, &pid, endsWithUs, &stop);
                // The pid is recorded whether or not the start counts as successful, so
                // StartedBrokerPid also covers a program that was launched but not ready in time.
                if (pid) {
                    std::lock_guard<std::mutex> lock(gSettingsMutex);
                    gBrokerPid = pid;
                }
                return started;
            };
        }
        // Set before Begin: OnOpenFailed may clear it from the client's thread, and setting it
        // afterwards would hide that failure.
        m_enabled = true;
        std::string error;
        if (!m_client.Begin(options, this, &error)) {
            std::fprintf(stderr, "Bluetooth: %s\n", error.c_str());
            m_enabled = false;
            PostId(BT_BROKER_NOT_ANSWERING, 0);
            return false;
        }
        m_client.SetAvailable(true);
        return true;
    }

    void OnOpened(uint32_t) override { RecordLocalId(); }

    // No broker, or one that did not welcome this side in time: Bluetooth is off for this session,
    // and the player is told the stand-in is not answering.
    void OnOpenFailed(const std::string& reason) override {
        std::fprintf(stderr, "Bluetooth: %s\n", reason.c_str());
        m_enabled = false;
        // With the flag cleared, the next StartServer or StartClient begins a new link on this
        // same Impl; while it is set they skip CreateSession.
        m_controller.m_created = false;
        PostId(BT_BROKER_NOT_ANSWERING, 0);
    }

    // Runs when the link opens and again after each StartServer or StartClient, since the own id
    // is 0 until it is known. Ids are only added: Impl survives a mode switch, and a late report
    // about an id from an earlier link must still be recognised as this process.
    void RecordLocalId() {
        std::lock_guard<std::mutex> lock(m_localMutex);
        if (m_client.OwnId()) m_localIds.insert(m_client.OwnId());
    }

    bool IsLocal(uint32_t id) {
        std::lock_guard<std::mutex> lock(m_localMutex);
        return m_localIds.count(id) != 0;
    }

    void Invalidate() {
        // Peers are dropped one by one, by Disconnect or Cancel according to their state, while
        // the link is still open to carry it. DestroySession comes through here twice, the second
        // time from the destructor, so the steps have to bear repeating.
        if (m_client.IsOpen()) {
            for (uint32_t id : m_client.PeersInState(peer::kPeerConnected)) m_client.Disconnect(id);
            for (uint32_t id : m_client.PeersInState(peer::kPeerConnecting)) m_client.Cancel(id);
            m_client.DisconnectAll();
            m_client.SetAvailable(false);
        }
        // A link still opening is given up as it is.
        m_client.Close();
    }

    void OnPeerState(uint32_t id, uint32_t state, const std::string& name) override {
        switch (state) {
        case peer::kPeerAvailable:
            // Without this check a process could list itself among the hosts it finds.
            if (IsLocal(id)) return;
            PostNamed(BT_PEER_AVAILABLE, m_controller.DisplayNameForPeer(id), id);
            break;
        case peer::kPeerUnavailable: PostId(BT_PEER_UNAVAILABLE, id); break;
        case peer::kPeerConnected:
            {
                CNetMutexLock lock(m_controller.m_mutex);
                for (auto& [peerId, t] : m_controller.m_attempts) m_controller.m_retries[peerId] = 0;
                m_controller.m_reconnecting = false;
            }
            PostId(BT_PEER_CONNECTED, id);
            // A host with its joiner stays in view, so that finders see its room taken rather
            // than gone, and takes nobody more until it advertises again.
            if (m_controller.m_mode == MODE_HOST) {
                m_controller.m_joinersWanted = false;
            } else {
                // The second call decides: a connected joiner ends up unavailable. Setting true
                // first makes the false a change even if it was unavailable before.
                m_client.SetAvailable(true);
                m_client.SetAvailable(false);
            }
            break;
        case peer::kPeerDisconnected:
            // A disconnect without a name is passed over whole: no report is posted and the
            // availability stays as it is.
            if (!name.empty()) {
                PostNamed(BT_PEER_DISCONNECTED, name, id);
                // A host that has nobody left takes joiners again.
                if (m_controller.m_mode != MODE_HOST) {
                    // The reverse order of the connected case, so the joiner ends up available
                    // again.
                    m_client.SetAvailable(false);
                    m_client.SetAvailable(true);
                } else if (m_client.PeersInState(peer::kPeerConnected).empty()) {
                    m_controller.m_joinersWanted = true;
                }
            }
            break;
        default: break;
        }
    }

    // Only a host that advertises takes joiners; anything else is refused.
    void OnConnectionRequest(uint32_t id, const std::string&) override {
        // m_available follows StartAdvertising and StopAdvertising, while JoinersWanted follows
        // the lobby's lock and player count. Failing either one gets the asker a refusal instead
        // of silence.
        if (m_controller.m_mode != MODE_HOST || !m_controller.m_available || !m_controller.JoinersWanted()) {
            m_client.Refuse(id);
            return;
        }
        if (!m_client.Accept(id)) std::fprintf(stderr, "\n\n\nBluetooth: accepting peer %u failed\n\n\n", id);
    }

    void OnConnectionFailed(uint32_t id, uint32_t) override {
        PostId(BT_CONNECT_FAILED, id);
        m_client.Disconnect(id);
    }

    void OnSessionFailed(uint32_t code) override {
        // Only this code turns Bluetooth off for the player. Any failure drops the peers, but the
        // session stays created and its link is not closed here.
        if (code == peer::kErrorBluetoothOff) m_enabled = false;
        m_client.DisconnectAll();
    }

    void OnData(uint32_t id, const uint8_t* data, size_t length) override { m_controller.OnData(id, data, length); }

    static void PostNamed(int report, const std::string& name, uint32_t id) {
        std::vector<uint8_t> bytes = EncodeBluetoothPeerReport(name, id);
        BluetoothEventQueue().Post(report, bytes.data(), int(bytes.size()));
    }

    peer::PeerClient m_client;
    // Atomic because the client's thread clears it while the game asks IsBluetoothEnabled.
    std::atomic<bool> m_enabled{true};

private:
    CBluetoothController& m_controller;
    std::mutex m_localMutex;
    std::set<uint32_t> m_localIds;
};

CBluetoothController* CBluetoothController::GetInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // Made on demand, so a call after DestroyInstance yields a new controller without a session.
    if (!gInstance) gInstance = new CBluetoothController();
    return gInstance;
}

void CBluetoothController::DestroyInstance() {
    CBluetoothController* c;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        c = gInstance;
        gInstance = nullptr;
    }
    // Deleted outside the lock: the destructor closes the session, and holding gInstanceMutex for
    // that long would block every GetInstance call.
    delete c;
}

void CBluetoothController::SetBroker(const std::string& host, int port) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gBrokerHost = host;
    gBrokerPort = port;
}

void CBluetoothController::SetTimeSource(TimeSource source) { gTimeSource = source; }

void CBluetoothController::SetBrokerProgram(const std::string& path, bool endWithThisProcess) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gBrokerProgram = path;
    gBrokerEndsWithUs = endWithThisProcess;
}

// Does its probing and starting in the caller's thread, unlike a session's link, and gives the
// program 3000 ms instead of the 15000 ms allowed there.
bool CBluetoothController::EnsureBroker() {
    std::string host, program;
    int port = 0;
    bool endsWithUs = false;
    {
        std::lock_guard<std::mutex> lock(gSettingsMutex);
        host = gBrokerHost;
        port = gBrokerPort;
        program = gBrokerProgram;
        endsWithUs = gBrokerEndsWithUs;
    }
    if (peer::ProbeBroker(host, port, 200)) return true;
    // The address is compared as text, so "localhost" does not count as this machine.
    if (program.empty() || host != "127.0.0.1") return false;
    int pid = 0;
    const bool started = peer::StartDetachedBroker(program, port, 3000, &pid, endsWithUs);
    if (pid) {
        std::lock_guard<std::mutex> lock(gSettingsMutex);
        gBrokerPid = pid;
    }
    return started;
}

int CBluetoothController::StartedBrokerPid() {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gBrokerPid;
}

CBluetoothController::CBluetoothController() = default;

// Defined here and not in the header because the unique_ptr can only delete Impl where the class
// is complete.
CBluetoothController::~CBluetoothController() { DestroySession(); }

uint32_t CBluetoothController::Now() {
    if (TimeSource source = gTimeSource.load()) return source();
    return uint32_t(CNetworkClock::GetInstance()->GetNetworkTime());
}

// Leaves the session at the second value. Callers pass the opposite one first, so that the second
// is a change even when the session already stood there.
void CBluetoothController::SetSessionAvailable(bool first, bool second) {
    if (!m_impl) return;
    m_impl->m_client.SetAvailable(first);
    m_impl->m_client.SetAvailable(second);
}

// MODE_NONE and MODE_PEER do nothing here; a peer session is opened through CreateSession.
void CBluetoothController::SetMode(int mode) {
    if (mode == MODE_HOST) StartServer();
    else if (mode == MODE_JOIN) StartClient();
}

void CBluetoothController::StartServer() {
    m_available = true;
    m_joinersWanted = true;
    // Coming from another mode, this closes the old link and clears m_created, so the next step
    // opens a new one. A host that is already open keeps its link and peers and only gets its two
    // flags back.
    if (m_mode != MODE_HOST) InvalidateSession();
    if (!m_created) CreateSession(m_sessionId, MODE_HOST);
    if (m_impl) m_impl->RecordLocalId();
}

void CBluetoothController::StartClient() {
    m_available = false;
    if (m_mode != MODE_JOIN) InvalidateSession();
    if (!m_created) CreateSession(m_sessionId, MODE_JOIN);
    if (m_impl) m_impl->RecordLocalId();
}

void CBluetoothController::CreateSession(const std::string& id, int mode) {
    // A created session wins even when another mode or id is asked for; invalidate it first to
    // change either.
    if (m_created) return;
    m_mode = mode;
    m_sessionId = id;
    if (!m_impl) m_impl = std::make_unique<Impl>(*this);
    // Created before the link begins: a failure reported at once on the client's thread clears it.
    m_created = true;
    if (!m_impl->Open(id, mode)) m_created = false;
}

void CBluetoothController::InvalidateSession() {
    if (!m_created) return;
    std::vector<uint32_t> pending;
    {
        CNetMutexLock lock(m_mutex);
        // Ids are copied out so that CancelPeer runs without m_mutex, which the client's thread
        // needs in OnData and OnPeerState.
        for (auto& [id, t] : m_attempts) pending.push_back(id);
        m_attempts.clear();
    }
    for (uint32_t id : pending) CancelPeer(id);
    m_created = false;
    m_impl->Invalidate();
    // Emptied after the link is closed, so packets that arrived during the closing do not show up
    // in the next session.
    CNetMutexLock lock(m_mutex);
    m_queues0.clear();
    m_queues1.clear();
}

void CBluetoothController::DestroySession() {
    InvalidateSession();
    m_created = false;
    m_impl.reset();
}

// Stops being available but keeps the link to the broker. A joiner also drops its peers; a host
// keeps those it has. Returns 0 only when no session exists.
int CBluetoothController::CloseSession() {
    if (!m_created) return 0;
    if (!m_impl) return 1;
    if (m_mode != MODE_HOST) m_impl->m_client.DisconnectAll();
    SetSessionAvailable(true, false);
    return 1;
}

int CBluetoothController::DisconnectAll() {
    if (m_impl && m_created) m_impl->m_client.DisconnectAll();
    CNetMutexLock lock(m_mutex);
    // Forgetting the attempts leaves Update nothing to retry.
    m_attempts.clear();
    return 1;
}

int CBluetoothController::StartAdvertising() {
    if (!m_created) return 0;
    m_available = true;
    m_joinersWanted = true;
    SetSessionAvailable(false, true);
    return 1;
}

void CBluetoothController::StopAdvertising() {
    if (!m_created) return;
    m_available = false;
    SetSessionAvailable(true, false);
}

bool CBluetoothController::HasPeersInState(int code) {
    // m_created is tested before m_impl is used: CreateSession makes the Impl first and sets the
    // flag after it, so a set flag implies an Impl.
    return m_created && !m_impl->m_client.PeersInState(BrokerState(code)).empty();
}

bool CBluetoothController::IsConnected() { return m_created && HasPeersInState(STATE_CONNECTED); }

bool CBluetoothController::IsConnecting() {
    // Between a time-out and the next try no peer is in the connecting state, so m_reconnecting
    // covers that pause.
    return m_created && (HasPeersInState(STATE_CONNECTING) || m_reconnecting);
}

bool CBluetoothController::IsPeerInState(uint32_t id, int code) {
    return m_created && StateCode(m_impl->m_client.StateOf(id)) == code;
}

uint32_t CBluetoothController::OwnPeerId() { return m_created ? m_impl->m_client.OwnId() : 0; }

uint32_t CBluetoothController::ConnectedPeerId() {
    if (!m_created) return 0;
    std::vector<uint32_t> connected = m_impl->m_client.PeersInState(peer::kPeerConnected);
    // Answers only when the peer is unambiguous: with two connected peers the result is 0, as with
    // none.
    return connected.size() == 1 ? connected[0] : 0;
}

std::string CBluetoothController::DisplayNameForPeer(uint32_t id) {
    if (id == 0 || !m_impl) return {};
    return m_impl->m_client.DisplayName(id);
}

int CBluetoothController::ConnectToPeer(uint32_t id) {
    // A host waits for requests and does not connect out. A result of 1 means the attempt began;
    // its outcome arrives as a report.
    if (!m_created || m_mode == MODE_HOST || IsPeerConnected(id)) return 0;
    m_impl->m_client.Connect(id, kConnectTimeoutMs);
    CNetMutexLock lock(m_mutex);
    // Starts the time-out for this peer. A retry from Update comes through here too and replaces
    // the 0 that marked the attempt as timed out.
    m_attempts[id] = Now();
    return 1;
}

int CBluetoothController::CancelPeer(uint32_t id) {
    if (!m_impl) return 1;
    if (m_impl->m_client.StateOf(id) == peer::kPeerConnecting) m_impl->m_client.Cancel(id);
    else m_impl->m_client.Disconnect(id);
    return 1;
}

int CBluetoothController::SendToAll(const void* data, int length, int selector) {
    if (!m_created || length < 0 || length > kMaxPacketBytes) return -1;
    // One extra byte in front carries the selector, reduced to 0 or 1. Three bytes sent with
    // selector 7 become a packet of four whose first byte is 1. Length 0 is allowed and sends the
    // selector alone, without reading data.
    std::vector<uint8_t> packet(size_t(length) + 1);
    packet[0] = selector ? 1 : 0;
    if (length) std::memcpy(packet.data() + 1, data, size_t(length));
    return m_impl->m_client.Send({}, packet.data(), packet.size()) ? 0 : -1;
}

int CBluetoothController::SendToConnected(const void* data, int length, int selector) {
    if (!m_created || !IsConnected() || length < 0 || length > kMaxPacketBytes) return -1;
    std::vector<uint8_t> packet(size_t(length) + 1);
    packet[0] = selector ? 1 : 0;
    if (length) std::memcpy(packet.data() + 1, data, size_t(length));
    std::vector<uint32_t> to = m_impl->m_client.PeersInState(peer::kPeerConnected);
    if (to.size() > peer::kMaxListedPeers) to.resize(peer::kMaxListedPeers);
    return m_impl->m_client.Send(to, packet.data(), packet.size()) ? 0 : -1;
}

void CBluetoothController::OnData(uint32_t id, const uint8_t* data, size_t length) {
    // Nothing without a selector; nothing larger than a receive buffer.
    if (length == 0 || length - 1 > size_t(kMaxPacketBytes)) return;
    CNetMutexLock lock(m_mutex);
    Queue& q0 = m_queues0[id];
    Queue& q1 = m_queues1[id];
    Queue& q = data[0] == 0 ? q0 : q1;
    // The limit holds for each peer and selector. A full queue keeps its older packets and drops
    // the new one, so what is received stays in order.
    if (q.size() >= kMaxQueuedPackets) return;
    q.emplace_back(data + 1, data + length);
}

int CBluetoothController::Receive(uint32_t id, void* buffer, int size, int selector) {
    if (!m_created || !IsConnected()) return -1;
    CNetMutexLock lock(m_mutex);
    auto& queues = selector ? m_queues1 : m_queues0;
    auto it = queues.find(id);
    if (it == queues.end() || it->second.empty()) return 0;
    std::vector<uint8_t> packet = std::move(it->second.front());
    it->second.pop_front();
    // The packet has already left the queue, so whatever does not fit is lost: a packet of 100
    // bytes read into a buffer of 60 returns 60, and the other 40 are gone. A negative size counts
    // as 0.
    int n = std::min(int(packet.size()), std::max(size, 0));
    if (n) std::memcpy(buffer, packet.data(), size_t(n));
    return n;
}

// Alternates between two phases. Normally it looks for attempts older than 40000 ms, cancels them
// and sets m_reconnecting; then it waits until more than 3000 ms have passed and makes one sweep
// that connects again or gives up. A peer that never answers gets its first attempt and five
// retries before BT_CONNECT_FAILED is posted.
void CBluetoothController::Update() {
    uint32_t now = Now();
    std::vector<uint32_t> connect, failed, cancel;
    {
        CNetMutexLock lock(m_mutex);
        if (m_reconnecting) {
            // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x00000100
            // gives 512. No time-outs are checked during this wait.
            if (now - m_lastSweep <= uint32_t(kRetryDelayMs)) return;
            for (auto& [id, t] : m_attempts) {
                auto r = m_retries.find(id);
                if (r == m_retries.end()) {
                    m_retries[id] = 1;
                    connect.push_back(id);
                } else if (r->second < kMaxRetries) {
                    ++r->second;
                    connect.push_back(id);
                } else {
                    // Back to 0, so that a later ConnectToPeer to the same peer has its full
                    // number of retries again.
                    r->second = 0;
                    failed.push_back(id);
                }
            }
            m_reconnecting = false;
        } else {
            for (auto& [id, t] : m_attempts) {
                if (t != 0 && now - t > uint32_t(kConnectTimeoutMs)) {
                    // Zero means no attempt is running, which keeps later passes from timing it
                    // out again before ConnectToPeer writes a new time.
                    t = 0;
                    m_reconnecting = true;
                    m_lastSweep = now;
                    cancel.push_back(id);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(10));
            }
        }
    }
    // The lists are worked off after the lock is released, because ConnectToPeer takes m_mutex
    // itself and the client's thread needs it for its reports.
    for (uint32_t id : cancel) CancelPeer(id);
    for (uint32_t id : connect) ConnectToPeer(id);
    for (uint32_t id : failed) PostId(BT_CONNECT_FAILED, id);
}

bool CBluetoothController::Rename(const std::string& name) {
    // Leaves the stored display name alone, so the caller has to set that too or the next link
    // opens under the old one.
    if (!m_created || !m_impl || m_mode != MODE_HOST) return false;
    return m_impl->m_client.Rename(name);
}

void CBluetoothController::ReportAvailablePeers() {
    if (!m_created || !m_impl) return;
    for (uint32_t id : m_impl->m_client.PeersInState(peer::kPeerAvailable))
        if (!m_impl->IsLocal(id)) Impl::PostNamed(BT_PEER_AVAILABLE, DisplayNameForPeer(id), id);
}

// Until a session has been tried there is nothing to judge by, and Bluetooth counts as on.
bool CBluetoothController::IsBluetoothEnabled() { return m_impl ? m_impl->m_enabled.load() : true; }

bool CBluetoothController::GetAttempt(uint32_t id, uint32_t& time, int& retries) {
    CNetMutexLock lock(m_mutex);
    auto it = m_attempts.find(id);
    // On false, time and retries are left untouched.
    if (it == m_attempts.end()) return false;
    time = it->second;
    auto r = m_retries.find(id);
    retries = r == m_retries.end() ? 0 : r->second;
    return true;
}

// Impl hears the client directly as its listener; this and the next three lead other callers to
// the same handling and do nothing without an Impl.
void CBluetoothController::OnPeerState(uint32_t peer, uint32_t state, const std::string& name) {
    if (m_impl) m_impl->OnPeerState(peer, state, name);
}
void CBluetoothController::OnConnectionRequest(uint32_t peer, const std::string& name) {
    if (m_impl) m_impl->OnConnectionRequest(peer, name);
}
void CBluetoothController::OnConnectionFailed(uint32_t peer, uint32_t code) {
    if (m_impl) m_impl->OnConnectionFailed(peer, code);
}
void CBluetoothController::OnSessionFailed(uint32_t code) {
    if (m_impl) m_impl->OnSessionFailed(code);
}
