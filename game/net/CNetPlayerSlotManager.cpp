/*
 * Keeps one process-wide manager behind an atomic pointer; Create fills it through the installed
 * factory or with the plain class, and a later SetFactory does not affect a manager that exists.
 */
#include "net/CNetPlayerSlotManager.h"

#include <atomic>

namespace {
std::atomic<CNetPlayerSlotManager*> g_slots{nullptr};
namespace net_player_slots {
CNetPlayerSlotManager::Factory g_factory = nullptr;
}
}

int CNetPlayerSlotManager::Create(int maxSlots) {
    // An existing manager is kept, and maxSlots is then ignored.
    if (!g_slots.load()) {
        CNetPlayerSlotManager* manager =
            net_player_slots::g_factory ? net_player_slots::g_factory(maxSlots) : new CNetPlayerSlotManager(maxSlots);
        g_slots.store(manager);
    }
    return g_slots.load() ? 0 : -1;
}

void CNetPlayerSlotManager::Destroy() {
    // The pointer is cleared before the deletion, so GetInstance returns null while the destructor
    // runs.
    delete g_slots.exchange(nullptr);
}

CNetPlayerSlotManager* CNetPlayerSlotManager::GetInstance() {
    return g_slots.load();
}

bool CNetPlayerSlotManager::IsActive() {
    CNetPlayerSlotManager* manager = g_slots.load();
    return manager && manager->m_bInitialised;
}

void CNetPlayerSlotManager::SetFactory(Factory factory) {
    net_player_slots::g_factory = factory;
}

CNetPlayerSlotManager::CNetPlayerSlotManager(int maxSlots) : m_maxSlots(maxSlots) {}

CNetPlayerSlotManager::~CNetPlayerSlotManager() = default;
