// The sponsor test of the cars' statistics: sponsors count only outside network games.
#include "core/ItemManagers.h"

#include "net/CNetworkClock.h"

bool SponsorMng::IsSponsorActive() {
    const CNetworkClock* clock = CNetworkClock::FindInstance();
    if (clock && clock->IsNetworkGameActive()) return false;
    return GetActiveSponsor() != -1;
}
