// The sponsor test of the cars' statistics: sponsors count only outside network games.
#include "app/ItemManagers.h"

#include "net/CNetworkClock.h"

namespace {
int (*g_activeSponsorQuery)() = nullptr;
}

void SponsorMng::SetActiveSponsorQuery(int (*query)()) { g_activeSponsorQuery = query; }

bool SponsorMng::IsSponsorActive() {
    const CNetworkClock* clock = CNetworkClock::FindInstance();
    if (clock && clock->IsNetworkGameActive()) return false;
    return g_activeSponsorQuery && g_activeSponsorQuery() != -1;
}

int SponsorMng::GetActiveSponsor() { return g_activeSponsorQuery ? g_activeSponsorQuery() : -1; }
