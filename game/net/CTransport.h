// A transport of one address kind that moves frames to and from peers.
#pragma once

#include "net/NetAddress.h"

#include <cstdint>

class CTransport {
public:
    enum : uint32_t {
        FLAG_PUBLISHED = 1,    // its local component enters the device's own address; TCP: listen
        FLAG_BROADCAST = 2,    // UDP: the socket may broadcast
        FLAG_RECEIVE_ONLY = 4, // UDP: never chosen for sending
    };

    explicit CTransport(uint32_t flags) : m_flags(flags) {}
    virtual ~CTransport() = default;
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    virtual int Connect(const NetAddress& address) { return 0; }
    // Returns the count sent or queued, or -1.
    virtual int Send(const NetAddress& to, const void* data, int len) = 0;
    // Reads everything pending and feeds it to the frame reader.
    virtual void Poll() = 0;
    virtual int Close() { return 0; }
    virtual NetAddress GetLocalAddress() = 0;
    virtual NetAddress GetRemoteAddress() = 0;
    virtual int GetKind() = 0;
    virtual bool IsConnected() = 0;
    virtual bool CanReach(const NetAddress& address) = 0;
    // Whether this transport belongs to that peer and goes with it.
    virtual bool Matches(const NetAddress& address) = 0;
    virtual int StartAdvertising() { return 0; }
    virtual int StopAdvertising() { return 0; }

    uint32_t GetFlags() const { return m_flags; }

protected:
    uint32_t m_flags;
};
