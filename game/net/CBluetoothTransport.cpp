/*
 * Carries network frames over the one Bluetooth controller of the process. Each socket keeps no
 * more than a role and a set-up flag and forwards its work to that controller, so both transports
 * see the same connection and differ in kind and selector. A transport picks the peer id of its
 * own kind out of a NetAddress, and its Poll drains received packets and passes them to the
 * transport manager as frames. Poll also drives a connection attempt forward, so it has to be
 * called regularly while connecting.
 */
#include "net/CBluetoothTransport.h"

#include "net/CBluetoothController.h"
#include "net/CTransportManager.h"

#include <cerrno>

namespace {
namespace bluetooth_transport {
CBluetoothController& Bt() { return *CBluetoothController::GetInstance(); }
} // namespace bluetooth_transport
} // namespace

CBluetoothSocket::~CBluetoothSocket() = default;

int CBluetoothSocket::GetLastError() { return errno; }
bool CBluetoothSocket::IsConnected() { return bluetooth_transport::Bt().IsConnected(); }
bool CBluetoothSocket::IsConnecting() { return bluetooth_transport::Bt().IsConnecting(); }

// The first call fixes the role. Later calls return 0 and change nothing, so the selector stays
// the same for the rest of the socket's life.
int CBluetoothSocket::SetUp(int role) {
    if (m_bSetUp) return 0;
    m_bSetUp = true;
    m_role = role;
    return 0;
}

// A socket that was never set up, or that finds no connection, returns 0 and leaves the controller
// alone. Otherwise this closes the session the other transport uses too.
int CBluetoothSocket::Close() {
    if (m_bSetUp && bluetooth_transport::Bt().IsConnected()) return bluetooth_transport::Bt().CloseSession() ? 0 : -1;
    return 0;
}

int CBluetoothSocket::Connect(uint32_t peerId) { return bluetooth_transport::Bt().ConnectToPeer(peerId); }
int CBluetoothSocket::Send(const void* data, int length) { return SendTo(GetPeerId(), data, length); }

// The peer id serves just to tell a send to everyone from a send to the connected peer; its value
// is not passed on.
int CBluetoothSocket::SendTo(uint32_t peerId, const void* data, int length) {
    if (peerId == NetAddress::kAllPeers) return bluetooth_transport::Bt().SendToAll(data, length, Selector());
    return bluetooth_transport::Bt().SendToConnected(data, length, Selector());
}

int CBluetoothSocket::Recv(void* buffer, int size) {
    uint32_t peer = GetPeerId();
    if (!bluetooth_transport::Bt().IsPeerConnected(peer)) return -1;
    return RecvFrom(peer, buffer, size);
}

int CBluetoothSocket::RecvFrom(uint32_t peerId, void* buffer, int size) {
    return bluetooth_transport::Bt().Receive(peerId, buffer, size, Selector());
}

uint32_t CBluetoothSocket::GetLocalPeerId() { return bluetooth_transport::Bt().OwnPeerId(); }
uint32_t CBluetoothSocket::GetPeerId() { return bluetooth_transport::Bt().ConnectedPeerId(); }
std::string CBluetoothSocket::GetPeerName() {
    return bluetooth_transport::Bt().DisplayNameForPeer(bluetooth_transport::Bt().ConnectedPeerId());
}
int CBluetoothSocket::StartAdvertising() { return bluetooth_transport::Bt().StartAdvertising(); }
int CBluetoothSocket::StopAdvertising() {
    bluetooth_transport::Bt().StopAdvertising();
    return 0;
}
bool CBluetoothSocket::IsPeerMode() { return bluetooth_transport::Bt().GetMode() == CBluetoothController::MODE_PEER; }
bool CBluetoothSocket::IsClient() { return bluetooth_transport::Bt().IsClient(); }
bool CBluetoothSocket::IsServer() { return bluetooth_transport::Bt().IsServer(); }
void CBluetoothSocket::Update() { bluetooth_transport::Bt().Update(); }

CBluetoothTransport::CBluetoothTransport(int kind, int role, uint32_t flags) : CTransport(flags), m_kind(kind) {
    if (role == 0) m_socket.SetUpRole0();
    else m_socket.SetUpRole1();
}

CBluetoothTransport::~CBluetoothTransport() {
    // Destroying any Bluetooth transport ends the session.
    bluetooth_transport::Bt().DestroySession();
}

// Gives 0 both when the peer is already reached and when an attempt is under way, so repeated
// calls start no second attempt and 0 does not yet mean connected.
int CBluetoothTransport::Connect(const NetAddress& address) {
    if (!m_bOpen) return -1;
    if (CanReach(address) || m_socket.IsConnecting()) return 0;
    return m_socket.Connect(address.GetId(m_kind));
}

int CBluetoothTransport::Send(const NetAddress& to, const void* data, int len) {
    if (!m_bOpen || !m_socket.IsConnected()) return -1;
    return m_socket.SendTo(to.GetId(m_kind), data, len);
}

void CBluetoothTransport::Poll() {
    if (!m_bOpen) return;
    // The connected test comes after this update, so a connection completed here is read in the
    // same call.
    if (m_socket.IsConnecting()) m_socket.Update();
    if (!m_socket.IsConnected()) return;
    const uint32_t peer = m_socket.GetPeerId();
    NetAddress from;
    from.MakeId(m_kind, peer);
    uint8_t buffer[kReceiveBytes];
    // Each packet goes to ReadFrames before the next receive overwrites the buffer; a result of 0
    // or less ends the loop.
    for (;;) {
        const int n = m_socket.RecvFrom(peer, buffer, sizeof buffer);
        if (n <= 0) break;
        CTransportManager::ReadFrames(this, from, buffer, n);
    }
}

int CBluetoothTransport::Close() {
    if (!m_bOpen) return -1;
    // Nothing in this class sets the flag back, so a second Close gives -1 and Connect and Send
    // refuse from now on.
    m_bOpen = false;
    return m_socket.Close();
}

NetAddress CBluetoothTransport::GetLocalAddress() {
    NetAddress a;
    a.MakeId(m_kind, m_socket.GetLocalPeerId());
    return a;
}

NetAddress CBluetoothTransport::GetRemoteAddress() {
    NetAddress a;
    a.MakeId(m_kind, m_socket.GetPeerId());
    return a;
}

bool CBluetoothTransport::IsConnected() { return m_bOpen && m_socket.IsConnected(); }

bool CBluetoothTransport::CanReach(const NetAddress& address) {
    if (!m_bOpen || !m_socket.IsConnected()) return false;
    // For the all-peers id, transport B accepts at once, while transport A also needs the address
    // to carry its own kind.
    if (address.GetId(m_kind) == NetAddress::kAllPeers)
        return m_kind != NET_KIND_BLUETOOTH_A || address.HasKind(NET_KIND_BLUETOOTH_A);
    return NetAddress::Match(GetRemoteAddress(), address);
}

void InstallBluetoothTransports() {
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_A,
                                           [](uint32_t flags) -> CTransport* { return new CBluetoothTransportA(flags); });
    CTransportManager::SetTransportFactory(NET_KIND_BLUETOOTH_B,
                                           [](uint32_t flags) -> CTransport* { return new CBluetoothTransportB(flags); });
    // The controller is fetched when a name is asked for, not at registration.
    CTransportManager::SetPeerNameResolver(
        [](uint32_t id) { return CBluetoothController::GetInstance()->DisplayNameForPeer(id); });
}
