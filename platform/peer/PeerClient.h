// The client side of the local peer broker, the platform's peer-to-peer session: open a session,
// be available, connect to and accept peers, send data. Reports arrive on the client's own reader
// thread, as the platform delivers its session callbacks.
#pragma once

#include "platform/peer/PeerFrame.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::peer {

class PeerListener {
public:
    virtual ~PeerListener() = default;
    virtual void OnPeerState(uint32_t peer, uint32_t state, const std::string& name) {}
    virtual void OnConnectionRequest(uint32_t peer, const std::string& name) {}
    virtual void OnConnectionFailed(uint32_t peer, uint32_t code) {}
    virtual void OnSessionFailed(uint32_t code) {}
    virtual void OnData(uint32_t peer, const uint8_t* data, size_t length) {}
};

struct PeerSessionOptions {
    std::string host = "127.0.0.1";
    int port = 47810;
    int timeoutMs = 2000;
    std::string sessionId;
    std::string displayName;
    uint32_t mode = kModeClient;
};

class PeerClient {
public:
    static constexpr uint32_t kAllPeers = 0xFFFFFFFFu;

    PeerClient() = default;
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    // Connects, says hello and waits for the own id; false with a reason otherwise.
    bool Open(const PeerSessionOptions& options, PeerListener* listener, std::string* error = nullptr);
    // Ends the link; no report follows.
    void Close();
    bool IsOpen() const { return m_open; }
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
    bool Write(const Frame& frame);
    void ReaderMain();
    void Dispatch(const Frame& frame);

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_stop{false};
    uint32_t m_ownId = 0;
    PeerListener* m_listener = nullptr;
    std::thread m_reader;
    std::mutex m_writeMutex;
    std::mutex m_peerMutex;
    std::map<uint32_t, Known> m_peers;
};

// Whether a broker answers at that address within the time-out.
bool ProbeBroker(const std::string& host, int port, int timeoutMs);
// Starts the broker program detached (its own session, standard streams closed), then waits up
// to the time-out for it to answer. True when a broker answers; the started process's id goes
// to *pid (0 when a broker answered already). A started broker that does not answer in time is
// stopped again, so none is left running unseen. endWithThisProcess: the broker also ends when
// this process ends, however it ends (it watches this process's lifeline, --watch-fd).
bool StartDetachedBroker(const std::string& program, int port, int timeoutMs, int* pid = nullptr,
                         bool endWithThisProcess = false);

// This process's lifeline: the read end of a pipe whose write end it keeps open until it ends,
// which no program it starts inherits unless handed it. A broker given it as its file descriptor
// kBrokerLifelineFd (--watch-fd 3) reads end-of-file when this process is gone, and ends. -1 when
// no pipe could be made.
int LifelineFd();
inline constexpr int kBrokerLifelineFd = 3;

} // namespace platform::peer
