/*
 * Stores one component per transport kind and a mask of the kinds present. Setters, clearing and
 * copying keep the two in step, and a kind they don't handle leaves the components untouched.
 * Matching folds the chosen components into a 64-bit key and compares keys, while equality
 * compares every field.
 */
#include "net/NetAddress.h"

void NetAddress::SetIp(int kind, uint32_t ipv4, uint16_t port) {
    if (kind == NET_KIND_UDP) {
        m_udpIp = ipv4;
        m_udpPort = port;
    } else if (kind == NET_KIND_TCP) {
        m_tcpIp = ipv4;
        m_tcpPort = port;
    } else {
        return;
    }
    m_kindMask |= KindBit(kind);
}

void NetAddress::MakeIp(int kind, uint32_t ipv4, uint16_t port) {
    Clear();
    SetIp(kind, ipv4, port);
}

void NetAddress::SetId(int kind, uint32_t id) {
    if (kind == NET_KIND_BLUETOOTH_A)
        m_btIdA = id;
    else if (kind == NET_KIND_BLUETOOTH_B)
        m_btIdB = id;
    else
        return;
    m_kindMask |= KindBit(kind);
}

void NetAddress::MakeId(int kind, uint32_t id) {
    Clear();
    SetId(kind, id);
}

void NetAddress::ClearKind(int kind) {
    switch (kind) {
    // Zeroed as well as unmasked, because operator== compares the components of absent kinds too.
    case NET_KIND_UDP: m_udpIp = 0; m_udpPort = 0; break;
    case NET_KIND_TCP: m_tcpIp = 0; m_tcpPort = 0; break;
    case NET_KIND_BLUETOOTH_A: m_btIdA = 0; break;
    case NET_KIND_BLUETOOTH_B: m_btIdB = 0; break;
    default: break;
    }
    m_kindMask &= ~KindBit(kind);
}

uint32_t NetAddress::GetIp(int kind) const {
    if (kind == NET_KIND_UDP) return m_udpIp;
    if (kind == NET_KIND_TCP) return m_tcpIp;
    return 0;
}

uint16_t NetAddress::GetPort(int kind) const {
    if (kind == NET_KIND_UDP) return m_udpPort;
    if (kind == NET_KIND_TCP) return m_tcpPort;
    return 0;
}

uint32_t NetAddress::GetId(int kind) const {
    if (kind == NET_KIND_BLUETOOTH_A) return m_btIdA;
    if (kind == NET_KIND_BLUETOOTH_B) return m_btIdB;
    return 0;
}

void NetAddress::CopyKind(int kind, const NetAddress& from) {
    switch (kind) {
    case NET_KIND_UDP: m_udpIp = from.m_udpIp; m_udpPort = from.m_udpPort; break;
    case NET_KIND_TCP: m_tcpIp = from.m_tcpIp; m_tcpPort = from.m_tcpPort; break;
    case NET_KIND_BLUETOOTH_A: m_btIdA = from.m_btIdA; break;
    case NET_KIND_BLUETOOTH_B: m_btIdB = from.m_btIdB; break;
    default: return;
    }
    // Presence is copied both ways: if the source lacks the kind, its bit is cleared here as well.
    m_kindMask = (m_kindMask & ~KindBit(kind)) | (from.m_kindMask & KindBit(kind));
}

int NetAddress::ListKinds(int out[4]) const {
    int n = 0;
    for (int kind = NET_KIND_UDP; kind <= NET_KIND_BLUETOOTH_B; ++kind)
        if (HasKind(kind)) out[n++] = kind;
    return n;
}

// Adds the components selected by the argument, not by m_kindMask, so a selected kind that is
// absent adds zero. The sum stays below 50 bits and the mask starts at bit 55, so they don't
// overlap. For UDP with IP 0x0100007F and port 7651 (0x1DE3), the sum is 0x0100007F1DE3 and the
// key 0x00800100007F1DE3.
uint64_t NetAddress::Key(uint32_t mask) const {
    uint64_t sum = 0;
    if (mask & KindBit(NET_KIND_UDP)) sum += (uint64_t(m_udpIp) << 16) | m_udpPort;
    if (mask & KindBit(NET_KIND_TCP)) sum += (uint64_t(m_tcpIp) << 16) | m_tcpPort;
    if (mask & KindBit(NET_KIND_BLUETOOTH_A)) sum += m_btIdA;
    if (mask & KindBit(NET_KIND_BLUETOOTH_B)) sum += m_btIdB;
    const uint32_t low = uint32_t(sum);
    const uint32_t high = uint32_t((sum >> 32) & 0xFFFFFFu) + (mask << 23);
    return (uint64_t(high) << 32) | low;
}

bool NetAddress::Match(const NetAddress& a, const NetAddress& b) {
    // Without this test two empty addresses would have equal keys and match.
    if ((a.m_kindMask & b.m_kindMask) == 0) return false;
    if (b.Key(b.m_kindMask) == a.Key(b.m_kindMask)) return true;
    // The second direction handles a fuller b: if a has only TCP and b has UDP and the same TCP,
    // the keys over b's kinds differ by the UDP part, but those over a's kinds agree.
    return a.Key(a.m_kindMask) == b.Key(a.m_kindMask);
}

bool NetAddress::operator==(const NetAddress& o) const {
    return m_tcpPort == o.m_tcpPort && m_tcpIp == o.m_tcpIp && m_udpPort == o.m_udpPort &&
           m_udpIp == o.m_udpIp && m_btIdA == o.m_btIdA && m_btIdB == o.m_btIdB &&
           m_kindMask == o.m_kindMask;
}
