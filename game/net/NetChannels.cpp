/*
 * Keeps a fixed table with one entry per channel and hands each received frame to at most one of
 * that entry's two handlers. Registration, clearing, queries and dispatch all take the same mutex,
 * so the table never changes between a lookup and its use on another thread. Dispatch finds the
 * sender's connection by address, stamps its receive time and then chooses the handler.
 */
#include "net/NetChannels.h"

#include "net/CNetConnection.h"
#include "net/CNetConnectionManager.h"
#include "net/CNetworkClock.h"
#include "net/TransportFrame.h"

namespace {

struct ChannelEntry {
    int transportIndex = 0;
    NetKnownPeerHandler knownPeer;
    NetUnknownSenderHandler unknownSender;
};

ChannelEntry g_channels[kNetChannelCount];

bool ValidChannel(int channel) {
    return channel >= 0 && channel < kNetChannelCount;
}

int ClampIndex(int transportIndex) {
    return (transportIndex >= 0 && transportIndex <= 2) ? transportIndex : 0;
}

} // namespace

// Built on first use, so code running during static initialisation can already lock it.
CNetMutex& NetConnectionMutex() {
    static CNetMutex mutex;
    return mutex;
}

void NetSetKnownPeerHandler(int channel, int transportIndex, NetKnownPeerHandler handler) {
    if (!ValidChannel(channel)) return;
    CNetMutexLock lock(NetConnectionMutex());
    // Both handlers of a channel share this index, so the later registration decides it for both.
    g_channels[channel].transportIndex = ClampIndex(transportIndex);
    g_channels[channel].knownPeer = std::move(handler);
}

void NetSetUnknownSenderHandler(int channel, int transportIndex, NetUnknownSenderHandler handler) {
    if (!ValidChannel(channel)) return;
    CNetMutexLock lock(NetConnectionMutex());
    g_channels[channel].transportIndex = ClampIndex(transportIndex);
    g_channels[channel].unknownSender = std::move(handler);
}

int NetClearChannel(int channel) {
    if (ValidChannel(channel)) {
        CNetMutexLock lock(NetConnectionMutex());
        g_channels[channel] = ChannelEntry();
    }
    return -1;
}

bool NetIsChannelRegistered(int channel) {
    if (!ValidChannel(channel)) return false;
    CNetMutexLock lock(NetConnectionMutex());
    return g_channels[channel].knownPeer || g_channels[channel].unknownSender;
}

int NetGetChannelTransportIndex(int channel) {
    if (!ValidChannel(channel)) return 0;
    CNetMutexLock lock(NetConnectionMutex());
    return g_channels[channel].transportIndex;
}

void NetDispatchFrame(int channel, const NetAddress& from, const uint8_t* data, int length) {
    if (!ValidChannel(channel) || length < 0) return;
    CNetMutexLock lock(NetConnectionMutex());
    const ChannelEntry& entry = g_channels[channel];
    // Heartbeat frames go on even with no handler, because the receive stamp below is still
    // wanted. On other channels without handlers the frame is dropped before any stamp.
    const bool heartbeat = channel == NET_CHANNEL_PING || channel == NET_CHANNEL_PONG;
    if (!heartbeat && !entry.knownPeer && !entry.unknownSender) return;
    CNetConnectionManager* manager = CNetConnectionManager::GetInstance();
    CNetConnection* connection = manager ? manager->FindByAddress(from) : nullptr;
    if (connection) {
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) connection->StampReceive(clock->GetLocalTime());
        if (entry.knownPeer) {
            // Copied: the handler may replace the table entry while it runs.
            NetKnownPeerHandler handler = entry.knownPeer;
            handler(connection->GetPeerId(), data, length);
            return;
        }
    }
    // A known peer also arrives here when the channel has no known-peer handler; its frame is then
    // delivered by address instead of peer id.
    if (entry.unknownSender) {
        NetUnknownSenderHandler handler = entry.unknownSender;
        handler(from, data, length);
    }
}
