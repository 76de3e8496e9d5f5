#include "net/CNetworkClock.h"

#include "net/NetEvents.h"
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CTransportManager.h"

#include <sys/time.h>

namespace {
std::atomic<CNetworkClock*> g_clock{nullptr};
}

CNetworkClock* CNetworkClock::GetInstance() {
    CNetworkClock* clock = g_clock.load();
    if (!clock) {
        clock = new CSystemNetworkClock();
        g_clock.store(clock);
    }
    return clock;
}

CNetworkClock* CNetworkClock::FindInstance() {
    return g_clock.load();
}

void CNetworkClock::SetInstance(CNetworkClock* clock) {
    CNetworkClock* old = g_clock.exchange(clock);
    if (old != clock) delete old;
}

void CNetworkClock::Shutdown() {
    CNetworkClock* clock = g_clock.load();
    if (!clock) return;
    CNetSession::DestroyInstance();
    clock->Stop();
    SetInstance(nullptr);
}

int CNetworkClock::CurrentUpdateCount() {
    CNetworkClock* clock = g_clock.load();
    return clock ? clock->GetUpdateCount() : 0;
}

CNetworkClock::CNetworkClock() = default;
CNetworkClock::~CNetworkClock() = default;

std::string CNetworkClock::GetLocalHostName() {
    CTransportManager* manager = CTransportManager::GetInstance();
    return manager ? manager->GetLocalHostName() : std::string();
}

void CNetworkClock::Start() {
    if (m_bSyncStarted) return;
    m_startTime.store(GetTimeSource());
    m_offset.store(0);
    m_bSyncStarted = true;
}

void CNetworkClock::Stop() {
    m_bSyncStarted = false;
    m_events.Clear();
}

int CNetworkClock::GetLocalTime() {
    return int(uint32_t(GetTimeSource()) - uint32_t(m_startTime.load()));
}

int CNetworkClock::GetNetworkTime() {
    return int(int64_t(GetLocalTime()) - m_offset.load());
}

void CNetworkClock::PreUpdate() {
    if (CNetSession::GetMode() == NET_SESSION_MODE_BLUETOOTH && CTransportManager::IsInitialised())
        CTransportManager::GetInstance()->Update();
    m_frameNetworkTime = GetNetworkTime();
    m_updateCount.fetch_add(1);
    if (CNetStreamManager::IsActive()) CNetStreamManager::GetInstance()->ReceiveTick();
}

void CNetworkClock::PostUpdate() {
    if (CNetStreamManager::IsActive()) CNetStreamManager::GetInstance()->SendTick();
}

void CNetworkClock::ReportError(int code, int value) {
    if (code == 0 || value != 0)
        m_events.Post(NET_EVENT_CLOCK_ERROR_VALUE, &value, sizeof(value));
    else
        m_events.Post(NET_EVENT_CLOCK_ERROR_CODE, &code, sizeof(code));
}

uint32_t CSystemNetworkClock::GetTimeSource() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}
