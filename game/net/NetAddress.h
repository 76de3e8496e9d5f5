// Peer address holding up to one component per transport kind at once.
#pragma once

#include <cstdint>

// Transport kinds; a kind's bit in a kind mask is 1 << (kind - 1).
enum ENetAddressKind {
    NET_KIND_NONE = 0,
    NET_KIND_UDP = 1,
    NET_KIND_TCP = 2,
    NET_KIND_BLUETOOTH_A = 3,
    NET_KIND_BLUETOOTH_B = 4,
};

class NetAddress {
public:
    static constexpr uint32_t kAllPeers = 0xFFFFFFFFu;

    static uint32_t KindBit(int kind) { return (kind >= 1 && kind <= 32) ? (1u << (kind - 1)) : 0u; }

    NetAddress() = default;

    void Clear() { *this = NetAddress(); }
    bool IsEmpty() const { return m_kindMask == 0; }

    // IPv4 in network byte order, port in host byte order (kinds 1 and 2).
    void SetIp(int kind, uint32_t ipv4, uint16_t port);
    void MakeIp(int kind, uint32_t ipv4, uint16_t port);
    // Bluetooth peer id (kinds 3 and 4).
    void SetId(int kind, uint32_t id);
    void MakeId(int kind, uint32_t id);
    void ClearKind(int kind);

    uint32_t GetIp(int kind) const;
    uint16_t GetPort(int kind) const;
    uint32_t GetId(int kind) const;
    bool HasKind(int kind) const { return (m_kindMask & KindBit(kind)) != 0; }
    uint32_t GetKindMask() const { return m_kindMask; }

    // Copies one kind's component (and its presence) from another address.
    void CopyKind(int kind, const NetAddress& from);
    // The kinds present, in the order 1, 2, 3, 4; returns their count.
    int ListKinds(int out[4]) const;

    uint64_t Key(uint32_t mask) const;
    uint64_t Identity() const { return Key(m_kindMask); }
    uint64_t UdpIdentity() const { return Key(KindBit(NET_KIND_UDP)); }

    // True when, on the kinds of one of them, the other carries the same components.
    static bool Match(const NetAddress& a, const NetAddress& b);

    bool operator==(const NetAddress& o) const;
    bool operator!=(const NetAddress& o) const { return !(*this == o); }

private:
    uint16_t m_tcpPort = 0;
    uint32_t m_tcpIp = 0;
    uint16_t m_udpPort = 0;
    uint32_t m_udpIp = 0;
    uint32_t m_btIdA = 0;
    uint32_t m_btIdB = 0;
    uint32_t m_kindMask = 0;
};
