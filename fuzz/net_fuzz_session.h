// A started session for the stream fuzz targets: peer i has bit i, peers 0 to 3
// are in the table, the host is 0.
#pragma once

#include "net/CNetRoom.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"

#include <cstddef>
#include <cstdint>

class NetFuzzSession : public CNetSession {
public:
    int GetTransportKind(int) override { return 0; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return own; }
    void SetOwnPeerId(int id) override { own = id; }
    int GetHostPeerId() override { return 0; }
    uint32_t PeerBit(int id) override { return (id >= 0 && id < 32) ? (1u << id) : 0u; }
    int AllocatePeerId() override { return -1; }
    bool IsConnected() override { return true; }
    CNetRoom* GetLobbyState() override { return &room; }
    int own = 0;
    CNetRoom room;
};

class NetFuzzClock : public CNetworkClock {
public:
    uint32_t GetTimeSource() override { return 1000; }
};

// Installs a clock with a network game running and a session playing `own`.
inline NetFuzzSession* NetFuzzInstall(int own) {
    auto* clock = new NetFuzzClock();
    CNetworkClock::SetInstance(clock);
    clock->SetNetworkGameActive(true);
    auto* session = new NetFuzzSession();
    session->own = own;
    session->SetStarted(true);
    for (int id = 0; id <= 3; ++id) session->GetPeerTable().GetRecord(id).peerId.Set(id);
    CNetSession::SetInstance(session);
    session->MarkPeerMaskStale();
    return session;
}

inline void NetFuzzUninstall() {
    CNetSession::SetInstance(nullptr);
    CNetworkClock::SetInstance(nullptr);
}

// Calls fn(peer 0-3, record bytes, length) for each record [peer][length low][length high][bytes]
// after the role byte; a record cut by the end of the input keeps what there is.
template <class Fn> void NetFuzzForEachRecord(const uint8_t* data, size_t size, Fn fn) {
    size_t pos = 1;
    while (pos + 3 <= size) {
        const int peer = data[pos] % 4;
        const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
        pos += 3;
        const size_t take = length < size - pos ? length : size - pos;
        fn(peer, data + pos, int(take));
        pos += take;
    }
}
