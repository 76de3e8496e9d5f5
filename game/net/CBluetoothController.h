// The Bluetooth peer-to-peer session of the process over the local peer broker: one session for
// both Bluetooth transports, told apart by a one-byte selector; per-peer receive queues;
// connection attempts with a time-out and retries; peer reports posted to the Bluetooth event
// queue. The broker's reports arrive on the peer client's thread.
#pragma once

#include "net/CEventQueue.h"
#include "net/CNetMutex.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Reports posted to the Bluetooth event queue.
enum EBluetoothReport {
    BT_PEER_AVAILABLE = 0x1000001,   // 256 name bytes, zero-filled, then the peer id (u32)
    BT_PEER_UNAVAILABLE = 0x1000002, // peer id
    BT_PEER_CONNECTED = 0x1000003,   // peer id
    BT_PEER_DISCONNECTED = 0x1000004, // as BT_PEER_AVAILABLE
    BT_CONNECT_FAILED = 0x1000006,   // peer id
    BT_BROKER_NOT_ANSWERING = 0x1000007, // 0: the session's link to the broker never opened
};

struct BluetoothPeerReport {
    static constexpr int kNameBytes = 256;
    static constexpr int kBytes = kNameBytes + 4;
    std::string name;
    uint32_t peer = 0;
};
// The 260 bytes of a named report; the name is cut to 255 bytes.
std::vector<uint8_t> EncodeBluetoothPeerReport(const std::string& name, uint32_t peer);
// False unless exactly 260 bytes.
bool DecodeBluetoothPeerReport(const uint8_t* data, int length, BluetoothPeerReport& out);

// The process-wide queue of the reports above (expiry on).
CEventQueue& BluetoothEventQueue();
// The name a new session advertises; "Bluetooth Device" at first.
std::string GetBluetoothDisplayName();
void SetBluetoothDisplayName(const std::string& name);

class CBluetoothController {
public:
    static constexpr uint32_t kAllPeers = 0xFFFFFFFFu;
    static constexpr int kConnectTimeoutMs = 40000;
    static constexpr int kRetryDelayMs = 3000;
    static constexpr int kMaxRetries = 5;
    static constexpr size_t kMaxQueuedPackets = 256;
    static constexpr int kMaxPacketBytes = 4096;

    enum EMode { MODE_NONE = 0, MODE_HOST = 1, MODE_JOIN = 2, MODE_PEER = 3 };
    enum EPeerState { STATE_AVAILABLE = 1, STATE_UNAVAILABLE = 2, STATE_CONNECTED = 3, STATE_DISCONNECTED = 4, STATE_CONNECTING = 5 };

    using TimeSource = uint32_t (*)();

    static CBluetoothController* GetInstance();
    static void DestroyInstance();
    // Where the broker listens (the connectivity settings' broker address by default).
    static void SetBroker(const std::string& host, int port);
    // The broker program a session starts (detached) when no broker answers; none by default.
    // endWithThisProcess: the started broker also ends when this process ends, however it ends
    // (a test's broker); otherwise it stays for the other games of the machine.
    static void SetBrokerProgram(const std::string& path, bool endWithThisProcess = false);
    // True when the broker answers; when it does not and it would listen on this machine, the
    // broker program (when set) is started first. The form of "Bluetooth is on" here.
    static bool EnsureBroker();
    // The process id of the broker this process started, 0 when none.
    static int StartedBrokerPid();
    // Network milliseconds; the network clock's time unless set (tests set a virtual clock).
    static void SetTimeSource(TimeSource source);

    CBluetoothController();
    ~CBluetoothController();
    CBluetoothController(const CBluetoothController&) = delete;
    CBluetoothController& operator=(const CBluetoothController&) = delete;

    // A session's link to the broker opens in the background (IsCreated from the start, its own
    // id once welcomed); when it cannot open, IsCreated turns false, Bluetooth is off and
    // BT_BROKER_NOT_ANSWERING is posted.
    void SetMode(int mode);
    void StartServer();
    void StartClient();
    void CreateSession(const std::string& id, int mode);
    void InvalidateSession();
    void DestroySession();
    int CloseSession();
    int DisconnectAll();
    int StartAdvertising();
    void StopAdvertising();
    bool HasPeersInState(int code);
    bool IsConnected();
    bool IsConnecting();
    bool IsPeerInState(uint32_t id, int code);
    bool IsPeerConnected(uint32_t id) { return IsPeerInState(id, STATE_CONNECTED); }
    uint32_t OwnPeerId();
    uint32_t ConnectedPeerId();
    std::string DisplayNameForPeer(uint32_t id);
    int ConnectToPeer(uint32_t id);
    int CancelPeer(uint32_t id);
    int SendToAll(const void* data, int length, int selector);
    int SendToConnected(const void* data, int length, int selector);
    // One packet of that peer and selector into the buffer: its length, 0 when none, -1 without
    // a connected session.
    int Receive(uint32_t id, void* buffer, int size, int selector);
    // The reconnect step.
    void Update();
    // A host's new display name (its peer-info text), passed on to those who see it.
    bool Rename(const std::string& name);
    // Whether a host takes joiners now (a full session or a running race does not); a request
    // is refused otherwise. On from the host's start and each advertising; off once a joiner
    // is connected.
    void SetJoinersWanted(bool wanted) { m_joinersWanted = wanted; }
    bool JoinersWanted() const { return m_joinersWanted; }
    // Every peer the broker reports available now, reported again as found (a joiner that looks
    // anew for hosts it has been told of already).
    void ReportAvailablePeers();

    bool IsServer() const { return m_mode == MODE_HOST; }
    bool IsClient() const { return m_mode == MODE_JOIN; }
    bool IsPeer() const { return m_created && m_mode == MODE_PEER; }
    bool IsCreated() const { return m_created; }
    int GetMode() const { return m_mode; }
    bool IsAvailable() const { return m_available; }
    // False once the session failed with the Bluetooth-off code, or no broker answered.
    bool IsBluetoothEnabled();
    const std::string& GetSessionId() const { return m_sessionId; }
    // The bookkeeping of connection attempts: attempt time (0 when none pending) and retries.
    bool GetAttempt(uint32_t id, uint32_t& time, int& retries);
    bool IsReconnecting() const { return m_reconnecting; }

    // The session's reports, as the peer client delivers them (public for the client's thread).
    void OnPeerState(uint32_t peer, uint32_t state, const std::string& name);
    void OnConnectionRequest(uint32_t peer, const std::string& name);
    void OnConnectionFailed(uint32_t peer, uint32_t code);
    void OnSessionFailed(uint32_t code);
    void OnData(uint32_t peer, const uint8_t* data, size_t length);

private:
    class Impl;
    using Queue = std::deque<std::vector<uint8_t>>;
    uint32_t Now();
    void SetSessionAvailable(bool first, bool second);

    std::atomic<bool> m_created{false};
    std::unique_ptr<Impl> m_impl;
    std::map<uint32_t, Queue> m_queues1;
    std::map<uint32_t, Queue> m_queues0;
    std::atomic<bool> m_available{true};
    std::atomic<bool> m_joinersWanted{true};
    uint32_t m_lastSweep = 0;
    std::atomic<bool> m_reconnecting{false};
    int m_dataMode = 1;
    std::string m_sessionId = "KorvalisBT";
    std::atomic<int> m_mode{MODE_NONE};
    CNetMutex m_mutex; // the receive queues' one lock, appending and taking
    std::map<uint32_t, uint32_t> m_attempts;
    std::map<uint32_t, int> m_retries;
};
