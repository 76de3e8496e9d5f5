#include "net/NetHandshake.h"

#include "net/NetBitBuffer.h"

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
    const int size = NetHandshakeSize(packet.type);
    if (size < 0 || !out || outSize < size) return -1;
    NetBitBuffer buffer(kNetHandshakeBufferSize);
    buffer.WriteUInt(uint32_t(packet.type), 8);
    buffer.WriteUInt(uint32_t(packet.id), 32);
    if (packet.type != NET_HANDSHAKE_LEAVING) buffer.WriteUInt(uint32_t(packet.other), 32);
    if (packet.type <= NET_HANDSHAKE_CONFIRM) {
        buffer.WriteUInt(uint32_t(packet.token), 32);
        buffer.WriteUInt(uint32_t(packet.token >> 32), 32);
    }
    if (buffer.HasError() || buffer.GetBytesUsed() != size) return -1;
    return buffer.CopyOut(out);
}

bool NetReadHandshake(const uint8_t* data, int length, NetHandshakePacket& packet) {
    if (!data || length < 1) return false;
    const int size = NetHandshakeSize(data[0]);
    if (size < 0 || length < size) return false;
    NetBitBuffer buffer(size);
    buffer.SetData(data, size);
    packet = NetHandshakePacket();
    packet.type = int(buffer.ReadUInt(8));
    packet.id = int32_t(buffer.ReadUInt(32));
    if (packet.type != NET_HANDSHAKE_LEAVING) packet.other = int32_t(buffer.ReadUInt(32));
    if (packet.type <= NET_HANDSHAKE_CONFIRM) {
        const uint64_t low = buffer.ReadUInt(32);
        const uint64_t high = buffer.ReadUInt(32);
        packet.token = low | (high << 32);
    }
    return !buffer.HasError();
}
