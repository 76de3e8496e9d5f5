/*
 * Owns the process-wide message manager, made on first use by the installed factory or as a plain
 * instance. The plain one sends nothing: Broadcast and SendTo end in Queue, which deletes the
 * message, so callers must not use it afterwards.
 */
#include "net/CMessageManager.h"

#include "net/CMessage.h"

#include <atomic>

namespace {
std::atomic<CMessageManager*> g_messages{nullptr};
namespace message_manager {
CMessageManager::Factory g_factory = nullptr;
} // namespace message_manager
}

CMessageManager* CMessageManager::GetInstance() {
    if (!g_messages.load()) Create();
    return g_messages.load();
}

CMessageManager* CMessageManager::FindInstance() {
    return g_messages.load();
}

int CMessageManager::Create() {
    if (g_messages.load()) return 0;
    CMessageManager* manager = message_manager::g_factory ? message_manager::g_factory() : new CMessageManager();
    if (!manager) return -1;
    g_messages.store(manager);
    return 0;
}

void CMessageManager::Destroy() {
    // The pointer is swapped to null before the destructor runs, so FindInstance gives no
    // half-destroyed manager meanwhile.
    delete g_messages.exchange(nullptr);
}

bool CMessageManager::IsActive() {
    CMessageManager* manager = g_messages.load();
    return manager && manager->m_bInitialised;
}

void CMessageManager::SetFactory(Factory factory) {
    message_manager::g_factory = factory;
}

CMessageManager::CMessageManager() = default;
CMessageManager::~CMessageManager() = default;

void CMessageManager::Queue(CMessage* message) {
    delete message;
}

void CMessageManager::Broadcast(CMessage* message) {
    Queue(message);
}

void CMessageManager::SendTo(CMessage* message, int peerId) {
    (void)peerId;
    Queue(message);
}
