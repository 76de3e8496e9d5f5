/*
 * Packs handshake packets into byte payloads and unpacks them again. Writer and reader go through
 * the same field order (type, id, other, token, cookie) and take their base length from
 * NetHandshakeSize, so a layout change has to touch all three functions. Both check lengths before
 * they touch the caller's output.
 */
#include "net/NetHandshake.h"

#include "net/NetBitBuffer.h"

// A type byte and a 32-bit id make 5 bytes, the second id makes 9, the 64-bit token 17.
int NetHandshakeSize(int type) {
    switch (type) {
    case NET_HANDSHAKE_REQUEST:
    case NET_HANDSHAKE_ACCEPT:
    case NET_HANDSHAKE_CONFIRM: return 17;
    case NET_HANDSHAKE_PEER_REMOVED: return 9;
    case NET_HANDSHAKE_LEAVING: return 5;
    default: return -1;
    }
}

int NetWriteHandshake(const NetHandshakePacket& packet, uint8_t* out, int outSize) {
    int size = NetHandshakeSize(packet.type);
    if (size < 0) return -1;
    const bool cookie = packet.hasCookie && packet.type <= NET_HANDSHAKE_CONFIRM;
    if (cookie) size += kNetHandshakeCookieBytes;
    if (!out || outSize < size) return -1;
    NetBitBuffer buffer(kNetHandshakeBufferSize);
    buffer.WriteUInt(uint32_t(packet.type), 8);
    buffer.WriteUInt(uint32_t(packet.id), 32);
    if (packet.type != NET_HANDSHAKE_LEAVING) buffer.WriteUInt(uint32_t(packet.other), 32);
    if (packet.type <= NET_HANDSHAKE_CONFIRM) {
        // The low half goes first: a token of 0x0000000100000002 is sent as 2, then 1.
        buffer.WriteUInt(uint32_t(packet.token), 32);
        buffer.WriteUInt(uint32_t(packet.token >> 32), 32);
    }
    if (cookie) {
        buffer.WriteUInt(uint32_t(packet.cookie), 32);
        buffer.WriteUInt(uint32_t(packet.cookie >> 32), 32);
    }
    // Catches field writes that no longer add up to the size table.
    if (buffer.HasError() || buffer.GetBytesUsed() != size) return -1;
    return buffer.CopyOut(out);
}

bool NetReadHandshake(const uint8_t* data, int length, NetHandshakePacket& packet) {
    if (!data || length < 1) return false;
    int size = NetHandshakeSize(data[0]);
    if (size < 0 || length < size) return false;
    // A request of 17 to 24 bytes reads as one without a cookie; from 25 on the cookie is read and
    // later bytes are ignored.
    const bool cookie = data[0] <= NET_HANDSHAKE_CONFIRM && length >= size + kNetHandshakeCookieBytes;
    if (cookie) size += kNetHandshakeCookieBytes;
    NetBitBuffer buffer(size);
    buffer.SetData(data, size);
    // Starting from defaults keeps fields this type doesn't carry from holding values of the
    // caller's previous packet.
    packet = NetHandshakePacket();
    packet.type = int(buffer.ReadUInt(8));
    packet.id = int32_t(buffer.ReadUInt(32));
    if (packet.type != NET_HANDSHAKE_LEAVING) packet.other = int32_t(buffer.ReadUInt(32));
    if (packet.type <= NET_HANDSHAKE_CONFIRM) {
        const uint64_t low = buffer.ReadUInt(32);
        const uint64_t high = buffer.ReadUInt(32);
        packet.token = low | (high << 32);
    }
    if (cookie) {
        const uint64_t low = buffer.ReadUInt(32);
        const uint64_t high = buffer.ReadUInt(32);
        packet.hasCookie = true;
        packet.cookie = low | (high << 32);
    }
    return !buffer.HasError();
}
