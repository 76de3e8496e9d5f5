// The local peer broker: clients on loopback open sessions (session id, display name, mode),
// see the available servers of their session id, ask them for connections and exchange data
// with the peers they are connected to. One thread serves every client over non-blocking sockets
// with an output queue per client; a client that stops reading is dropped once its queue is full.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace platform::peer {

struct BrokerOptions {
    std::string host = "127.0.0.1";
    int port = 47810;          // 0 picks a free port
    bool allowControl = false; // failure-injection commands
    uint32_t idSeed = 0;       // 0: seeded from the time
};

class PeerBroker {
public:
    PeerBroker() = default;
    ~PeerBroker();
    PeerBroker(const PeerBroker&) = delete;
    PeerBroker& operator=(const PeerBroker&) = delete;

    // Listens and starts the thread; false with a reason when the port cannot be had.
    bool Start(const BrokerOptions& options, std::string* error = nullptr);
    void Stop();
    // Serves until Stop is called from another thread (the broker program's main loop).
    void Run();
    int Port() const { return m_port; }

private:
    struct State;
    void Serve();

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    BrokerOptions m_options;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace platform::peer
