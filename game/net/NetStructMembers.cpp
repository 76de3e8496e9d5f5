/*
 * Writes a peer address as a kind mask and then only the components that mask names, and reads it
 * back in the same kind order, since the mask alone tells the reader what follows.
 */
#include "net/NetStructMembers.h"

namespace {

constexpr uint32_t kKnownKinds = 0xFu; // kinds 1 to 4

// Port 0x1F90 becomes the bytes 0x90, 0x1F on any machine; the address bytes are copied as they
// lie in memory.
void PutIp(uint8_t out[8], uint16_t port, uint32_t ipv4) {
    out[0] = uint8_t(port);
    out[1] = uint8_t(port >> 8);
    out[2] = 0;
    out[3] = 0;
    std::memcpy(out + 4, &ipv4, 4);
}

} // namespace

void NetStructAddress::Write(NetBitBuffer& buffer) {
    // Limits the mask to the kinds the loops below write, so the reader isn't told of a component
    // that doesn't follow.
    const uint32_t mask = m_value.GetKindMask() & kKnownKinds;
    buffer.WriteUInt(mask, 32);
    uint8_t bytes[8];
    for (int kind = NET_KIND_UDP; kind <= NET_KIND_TCP; ++kind) {
        if (!(mask & NetAddress::KindBit(kind))) continue;
        PutIp(bytes, m_value.GetPort(kind), m_value.GetIp(kind));
        buffer.WriteBytes(bytes, 8);
    }
    for (int kind = NET_KIND_BLUETOOTH_A; kind <= NET_KIND_BLUETOOTH_B; ++kind)
        if (mask & NetAddress::KindBit(kind)) buffer.WriteUInt(m_value.GetId(kind), 32);
}

// Kind bits beyond the four known kinds carry no component and are dropped.
bool NetStructAddress::Read(NetBitBuffer& buffer) {
    if (!Available(buffer, 32)) return false;
    const uint32_t mask = buffer.ReadUInt(32) & kKnownKinds;
    NetAddress value;
    uint8_t bytes[8];
    for (int kind = NET_KIND_UDP; kind <= NET_KIND_TCP; ++kind) {
        if (!(mask & NetAddress::KindBit(kind))) continue;
        if (!Available(buffer, 64)) return false;
        buffer.ReadBytes(bytes, 8);
        uint32_t ipv4;
        std::memcpy(&ipv4, bytes + 4, 4);
        value.SetIp(kind, ipv4, uint16_t(bytes[0] | (bytes[1] << 8)));
    }
    for (int kind = NET_KIND_BLUETOOTH_A; kind <= NET_KIND_BLUETOOTH_B; ++kind) {
        if (!(mask & NetAddress::KindBit(kind))) continue;
        if (!Available(buffer, 32)) return false;
        value.SetId(kind, buffer.ReadUInt(32));
    }
    // Assigned only after every component was read, so data cut short leaves the old address in
    // place.
    Set(&value);
    return true;
}
