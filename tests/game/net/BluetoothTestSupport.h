// Shared by the Bluetooth suites: an in-process peer broker the process's Bluetooth session talks
// to, and a raw peer client standing for the other device.
#pragma once

#include "net/CBluetoothController.h"
#include "net/TransportFrame.h"

#include "platform/peer/PeerBroker.h"
#include "platform/peer/PeerClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bttest {

namespace peer = platform::peer;

// Polls until done holds; false on time-out (a hang guard: loaded machines are slow, never wrong).
inline bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Starts the broker on a free port with control requests allowed and points the session at it.
inline bool StartBroker(peer::PeerBroker& broker) {
    peer::BrokerOptions o;
    o.port = 0;
    o.allowControl = true;
    if (!broker.Start(o)) return false;
    CBluetoothController::SetBroker("127.0.0.1", broker.Port());
    BluetoothEventQueue().Clear();
    return true;
}

// The session's default broker again and no reports left over.
inline void ResetBroker() {
    CBluetoothController::SetBroker("127.0.0.1", peer::BrokerOptions{}.port);
    BluetoothEventQueue().Clear();
}

// A raw server or client that accepts every request and keeps every packet it receives.
class RawPeer : public peer::PeerListener {
public:
    // The reader thread reports into the members below: it stops before they go.
    ~RawPeer() override { client.Close(); }
    peer::PeerClient client;
    std::mutex mutex;
    std::vector<std::string> received;
    std::atomic<int> states{0};

    bool Open(int port, uint32_t mode, const std::string& name) {
        peer::PeerSessionOptions o;
        o.port = port;
        o.mode = mode;
        o.displayName = name;
        o.sessionId = "KorvalisBT";
        if (!client.Open(o, this)) return false;
        return mode != peer::kModeServer || client.SetAvailable(true);
    }
    void OnConnectionRequest(uint32_t id, const std::string&) override { client.Accept(id); }
    void OnPeerState(uint32_t, uint32_t, const std::string&) override { ++states; }
    void OnData(uint32_t, const uint8_t* data, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex);
        received.emplace_back(reinterpret_cast<const char*>(data), length);
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
    // The selector byte, then the payload as it is.
    void Send(uint8_t selector, const std::string& payload) {
        std::string packet(1, char(selector));
        packet += payload;
        ASSERT_TRUE(client.Send({}, packet.data(), packet.size()));
    }
    // The selector byte, then a transport frame of the payload on the channel.
    void SendFrame(uint8_t selector, int channel, const std::string& payload) {
        uint8_t frame[kNetFrameMaxSize + 1];
        frame[0] = selector;
        int n = NetWriteFrame(frame + 1, kNetFrameMaxSize, channel, payload.data(), int(payload.size()));
        ASSERT_GT(n, 0);
        ASSERT_TRUE(client.Send({}, frame, size_t(n) + 1));
    }
};

} // namespace bttest
