// The two Bluetooth transports (kinds 3 and 4) over the one Bluetooth session of the process.
// A socket of role 1 (transport A) sends and reads selector 0, role 0 (transport B) selector 1.
#pragma once

#include "net/CTransport.h"

#include <cstdint>
#include <string>

// One role's access to the shared controller. It owns no connection, so two sockets report the
// same peer and state; the role decides the selector used for sending and reading.
class CBluetoothSocket {
public:
    CBluetoothSocket() = default;
    virtual ~CBluetoothSocket();
    CBluetoothSocket(const CBluetoothSocket&) = delete;
    CBluetoothSocket& operator=(const CBluetoothSocket&) = delete;

    virtual int SetOptions(int) { return 0; }
    virtual int GetLastError();
    virtual bool WouldBlock() { return false; }
    virtual bool IsConnected();
    virtual bool IsConnecting();
    virtual int SetUpRole0() { return SetUp(0); }
    virtual int SetUpRole1() { return SetUp(1); }
    virtual int Close();
    virtual int Connect(uint32_t peerId);
    virtual int Send(const void* data, int length);
    virtual int SendTo(uint32_t peerId, const void* data, int length);
    virtual int Recv(void* buffer, int size);
    virtual int RecvFrom(uint32_t peerId, void* buffer, int size);
    virtual uint32_t GetLocalPeerId();
    virtual uint32_t GetPeerId();
    virtual std::string GetPeerName();
    virtual int StartAdvertising();
    virtual int StopAdvertising();
    virtual bool IsPeerMode();
    virtual bool IsClient();
    virtual bool IsServer();
    virtual void Update();

    int GetRole() const { return m_role; }
    // The selector byte of this socket's packets.
    int Selector() const { return m_role == 0 ? 1 : 0; }

private:
    // Must run before any traffic, as both role wrappers do through it; the transport's
    // constructor takes care of that.
    int SetUp(int role);
    // Stays 0 until SetUp runs, so Selector would give 1 on a socket not yet set up, just as for
    // role 0.
    int m_role = 0;
    // Keeps the role from being changed by a second set-up, and lets Close tell a socket that was
    // never in use.
    bool m_bSetUp = false;
};

// Fits one socket to the CTransport interface for one address kind. The kind selects which id of a
// NetAddress is read or made, the role which selector the packets carry.
class CBluetoothTransport : public CTransport {
public:
    // The size of Poll's stack buffer and so the most that one receive can return.
    static constexpr int kReceiveBytes = 4096;

    CBluetoothTransport(int kind, int role, uint32_t flags);
    ~CBluetoothTransport() override;

    int Connect(const NetAddress& address) override;
    int Send(const NetAddress& to, const void* data, int len) override;
    void Poll() override;
    int Close() override;
    NetAddress GetLocalAddress() override;
    NetAddress GetRemoteAddress() override;
    int GetKind() override { return m_kind; }
    bool IsConnected() override;
    bool CanReach(const NetAddress& address) override;
    // Claims no address by this test; CanReach answers whether a peer can be reached.
    bool Matches(const NetAddress&) override { return false; }
    int StartAdvertising() override { return m_socket.StartAdvertising(); }
    int StopAdvertising() override { return m_socket.StopAdvertising(); }

    bool IsOpen() const { return m_bOpen; }
    CBluetoothSocket& GetSocket() { return m_socket; }

private:
    int m_kind;
    CBluetoothSocket m_socket;
    // Open from construction. After Close a new transport is needed.
    bool m_bOpen = true;
};

// Pairs kind A with role 1, hence selector 0.
class CBluetoothTransportA : public CBluetoothTransport {
public:
    explicit CBluetoothTransportA(uint32_t flags) : CBluetoothTransport(NET_KIND_BLUETOOTH_A, 1, flags) {}
};

// Pairs kind B with role 0, hence selector 1, which keeps its packets apart from those of
// transport A.
class CBluetoothTransportB : public CBluetoothTransport {
public:
    explicit CBluetoothTransportB(uint32_t flags) : CBluetoothTransport(NET_KIND_BLUETOOTH_B, 0, flags) {}
};

// Registers both kinds with the transport manager, and the Bluetooth display names as its peer
// name lookup.
void InstallBluetoothTransports();
