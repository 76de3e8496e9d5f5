#include "net/CNetSession.h"

#include <atomic>

namespace {
std::atomic<CNetSession*> g_session{nullptr};
std::atomic<int> g_mode{NET_SESSION_MODE_NONE};
}

CNetSession* CNetSession::GetInstance() {
    return g_session.load();
}

void CNetSession::SetInstance(CNetSession* session) {
    CNetSession* old = g_session.exchange(session);
    if (old != session) delete old;
}

void CNetSession::DestroyInstance() {
    SetInstance(nullptr);
}

void CNetSession::SetMode(int mode) {
    g_mode.store(mode);
}

int CNetSession::GetMode() {
    return g_mode.load();
}

bool CNetSession::IsHost() {
    CNetSession* session = g_session.load();
    if (!session || !session->IsStarted()) return false;
    const int own = session->GetOwnPeerId();
    return own >= 0 && own == session->GetHostPeerId();
}

bool CNetSession::IsHostId(int peerId) {
    CNetSession* session = g_session.load();
    return session && peerId >= 0 && peerId == session->GetHostPeerId();
}

CNetSession::CNetSession() = default;
CNetSession::~CNetSession() = default;

int NetPeerBitIndex(uint32_t bit) {
    if (bit == 0) return -1;
    int index = 0;
    while ((bit & 1u) == 0) {
        bit >>= 1;
        ++index;
    }
    return index;
}
