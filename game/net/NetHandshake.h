// Handshake packets of channel 5: request, accept, confirm, peer removed, leaving.
#pragma once

#include <cstdint>

enum ENetHandshakeType {
    NET_HANDSHAKE_REQUEST = 0,
    NET_HANDSHAKE_ACCEPT = 1,
    NET_HANDSHAKE_CONFIRM = 2,
    NET_HANDSHAKE_PEER_REMOVED = 3,
    NET_HANDSHAKE_LEAVING = 4,
};

constexpr int kNetHandshakeBufferSize = 2048;
// Types 0 to 2 may carry 8 more bytes, the admission cookie (docs/net-harness.md): a request with
// them says its sender echoes cookies; an accept with a cookie other than 0 is a challenge that
// admits nobody yet; a confirm with them echoes the challenge's cookie. Readers of the 17-byte
// form never look past it.
constexpr int kNetHandshakeCookieBytes = 8;

struct NetHandshakePacket {
    int type = NET_HANDSHAKE_REQUEST;
    // Types 0 to 2: the sender's own id; type 3: the removed id; type 4: the sender's own id.
    int32_t id = -1;
    // Types 0 to 2: the id the sender holds for the receiver; type 3: the notify flag.
    int32_t other = -1;
    // Types 0 to 2.
    uint64_t token = 0;
    // Types 0 to 2: the cookie field is there (read from or written to the 8 bytes after the token).
    bool hasCookie = false;
    uint64_t cookie = 0;
};

// The payload size of a type without the cookie field: 17, 9 or 5 bytes; -1 for an unknown type.
int NetHandshakeSize(int type);
// Writes the packet; returns its size, or -1 when the type is unknown or out is too small.
int NetWriteHandshake(const NetHandshakePacket& packet, uint8_t* out, int outSize);
// False when the type is unknown or the payload is shorter than the type needs.
bool NetReadHandshake(const uint8_t* data, int length, NetHandshakePacket& packet);
