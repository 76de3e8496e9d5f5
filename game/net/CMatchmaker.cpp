/*
 * Holds the one process-wide matchmaker, which the installed factory makes on first use and which
 * logs out when it is stopped.
 */
#include "net/CMatchmaker.h"

namespace {
CMatchmaker* g_matchmaker = nullptr;
CMatchmaker::Factory g_factory = nullptr;
}

CMatchmaker* CMatchmaker::GetInstance() {
    if (!g_matchmaker && g_factory) g_matchmaker = g_factory();
    return g_matchmaker;
}

void CMatchmaker::SetFactory(Factory factory) {
    g_factory = factory;
}

void CMatchmaker::DestroyInstance() {
    CMatchmaker* matchmaker = g_matchmaker;
    if (!matchmaker) return;
    // Stop comes before delete because it calls Logout, which only the derived class implements.
    matchmaker->Stop();
    delete matchmaker;
    g_matchmaker = nullptr;
}

CMatchmaker::CMatchmaker() = default;

CMatchmaker::~CMatchmaker() {
    m_user = nullptr;
    m_password = nullptr;
    m_extra = nullptr;
}

int CMatchmaker::Start() {
    m_bStarted = true;
    return 0;
}

void CMatchmaker::Stop() {
    if (!m_bStarted) return;
    Logout();
    m_bStarted = false;
}
