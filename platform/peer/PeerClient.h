// The client side of the local peer broker, the platform's peer-to-peer session: open a session,
// be available, connect to and accept peers, send data. Everything that touches the link (the
// connection, the hello, the welcome, reading and writing) runs on the client's own thread, so a
// broker that is slow, silent or stops reading never holds up the caller; reports arrive on that
// thread, as the platform delivers its session callbacks.
#pragma once

#include "platform/peer/PeerFrame.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::peer {

class PeerListener {
public:
    virtual ~PeerListener() = default;
    // The broker welcomed this client (a link opened with Begin).
    virtual void OnOpened(uint32_t ownId) {}
    // The link never opened: nothing listens, the broker did not welcome this client within the
    // time-out, or it closed or refused the link. Nothing else is reported for it.
    virtual void OnOpenFailed(const std::string& reason) {}
    virtual void OnPeerState(uint32_t peer, uint32_t state, const std::string& name) {}
    virtual void OnConnectionRequest(uint32_t peer, const std::string& name) {}
    virtual void OnConnectionFailed(uint32_t peer, uint32_t code) {}
    virtual void OnSessionFailed(uint32_t code) {}
    virtual void OnData(uint32_t peer, const uint8_t* data, size_t length) {}
};

struct PeerSessionOptions {
    std::string host = "127.0.0.1";
    int port = 47810;
    // The whole opening (connection, hello and welcome) is given this long; a broker that takes
    // longer, one byte at a time or not at all, is taken for one that does not answer.
    int timeoutMs = 2000;
    std::string sessionId;
    std::string displayName;
    uint32_t mode = kModeClient;
    // Called on the client's thread when nothing listens at the address: starts a broker and
    // answers whether one answers now (the connection is then tried once more, with a time-out of
    // its own). stop turns true when the client is closed meanwhile.
    std::function<bool(const std::atomic<bool>& stop)> startBroker;
};

class PeerClient {
public:
    static constexpr uint32_t kAllPeers = 0xFFFFFFFFu;
    // Bytes waiting for the broker to take them; past this the broker has stopped reading and the
    // link is given up, as if it had ended.
    static constexpr size_t kMaxQueuedBytes = 1u << 20;

    PeerClient() = default;
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    // Starts opening the link and returns at once: the client's thread connects, says hello and
    // waits for the welcome, then reports OnOpened or OnOpenFailed. Frames sent meanwhile go out
    // after the hello, in order. False (with a reason) only for options that cannot work.
    bool Begin(const PeerSessionOptions& options, PeerListener* listener, std::string* error = nullptr);
    // Begin, then waits for the welcome; false with a reason otherwise.
    bool Open(const PeerSessionOptions& options, PeerListener* listener, std::string* error = nullptr);
    // Ends the link; no report follows. Waits for the client's thread, which never blocks on the
    // link (a broker being started for it is given up).
    void Close();
    bool IsOpen() const { return m_open; }
    bool IsOpening() const { return m_opening; }
    uint32_t OwnId() const { return m_ownId; }

    bool SetAvailable(bool available);
    bool Connect(uint32_t peer, uint32_t timeoutMs);
    bool Cancel(uint32_t peer);
    bool Accept(uint32_t peer);
    bool Refuse(uint32_t peer);
    // An empty list sends to every connected peer.
    bool Send(const std::vector<uint32_t>& peers, const void* data, size_t length);
    bool Disconnect(uint32_t peer);
    bool DisconnectAll() { return Disconnect(0); }
    // A new display name (at most 255 bytes; longer names are cut): those who see this client
    // available are told it again with the new name.
    bool Rename(const std::string& name);

    // From the broker's reports so far.
    std::vector<uint32_t> PeersInState(uint32_t state);
    uint32_t StateOf(uint32_t peer);
    std::string DisplayName(uint32_t peer);

    // Failure injection, on a broker that allows control.
    bool DropLink(uint32_t peer);
    bool RefuseRequests(bool on);
    bool StallRequests(bool on);
    bool FailSession(uint32_t peer, uint32_t code);

private:
    struct Known {
        uint32_t state = kPeerUnavailable;
        std::string name;
    };
    // Queues the frame (sending what the socket takes at once); false when the link is not
    // opening or open, or the broker has stopped taking what is sent.
    bool Write(const Frame& frame);
    void Wake();
    void Run(PeerSessionOptions options);
    // The connection, with the broker start when nothing listens; false (reason set) on failure.
    bool ConnectLink(const PeerSessionOptions& options, std::string& reason);
    // Sends what the socket takes of the queue; false when the link broke. Caller holds m_ioMutex.
    bool Flush();
    void EndOpening(bool opened, const std::string& reason);
    void LinkLost();
    void Dispatch(const Frame& frame);

    int m_fd = -1; // under m_ioMutex once the thread runs
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_opening{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_ownId{0};
    PeerListener* m_listener = nullptr;
    std::thread m_reader;
    std::mutex m_ioMutex;
    std::condition_variable m_openDone;
    std::string m_out;        // encoded frames the socket has not taken yet
    bool m_connected = false; // the socket is connected (under m_ioMutex)
    bool m_overflow = false;  // the queue passed its limit (under m_ioMutex)
    std::string m_openError;  // why the opening failed (under m_ioMutex)
    std::mutex m_peerMutex;
    std::map<uint32_t, Known> m_peers;
};

// Whether a broker answers at that address within the time-out.
bool ProbeBroker(const std::string& host, int port, int timeoutMs);
// Starts the broker program detached (its own session, standard streams closed), then waits up
// to the time-out for it to answer. True when a broker answers; the started process's id goes
// to *pid (0 when a broker answered already). A started broker that does not answer in time is
// stopped again, so none is left running unseen. endWithThisProcess: the broker also ends when
// this process ends, however it ends (it watches this process's lifeline, --watch-fd). A stop
// flag that turns true ends the wait early, as a time-out does.
bool StartDetachedBroker(const std::string& program, int port, int timeoutMs, int* pid = nullptr,
                         bool endWithThisProcess = false, const std::atomic<bool>* stop = nullptr);

// This process's lifeline: the read end of a pipe whose write end it keeps open until it ends,
// which no program it starts inherits unless handed it. A broker given it as its file descriptor
// kBrokerLifelineFd (--watch-fd 3) reads end-of-file when this process is gone, and ends. -1 when
// no pipe could be made.
int LifelineFd();
inline constexpr int kBrokerLifelineFd = 3;

} // namespace platform::peer
