// The channel table: routes every received frame by its channel number to the
// handler for known peers or the handler for unknown senders.
#pragma once

#include "net/CNetMutex.h"
#include "net/NetAddress.h"

#include <cstdint>
#include <functional>

constexpr int kNetChannelCount = 10;

enum ENetChannelUse {
    NET_CHANNEL_NONE = 0,
    NET_CHANNEL_CLOCK = 1,
    NET_CHANNEL_DISCOVERY_A = 2,
    NET_CHANNEL_DISCOVERY_B = 3,
    NET_CHANNEL_HOST_CHANGE = 4,
    NET_CHANNEL_HANDSHAKE = 5,
    NET_CHANNEL_RELIABLE = 6,
    NET_CHANNEL_ONLINE = 9,
};

using NetKnownPeerHandler = std::function<void(int peerId, const uint8_t* data, int length)>;
using NetUnknownSenderHandler = std::function<void(const NetAddress& from, const uint8_t* data, int length)>;

// The process-wide recursive mutex of the connection slots; handlers run under it.
CNetMutex& NetConnectionMutex();

void NetSetKnownPeerHandler(int channel, int transportIndex, NetKnownPeerHandler handler);
void NetSetUnknownSenderHandler(int channel, int transportIndex, NetUnknownSenderHandler handler);
// Clears both handlers and the transport index; returns -1.
int NetClearChannel(int channel);
bool NetIsChannelRegistered(int channel);
// Which of the connection manager's three transport kinds carries the channel (0 for unknown channels).
int NetGetChannelTransportIndex(int channel);

// Called by the transport layer for every received frame.
void NetDispatchFrame(int channel, const NetAddress& from, const uint8_t* data, int length);
