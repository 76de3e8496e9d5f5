/*
 * Holds the number tables of tuning kits and sponsors and the code that combines them with item
 * states. The states exist only after Init, and the base accessors index them unchecked, so the
 * methods here test HasStates() before using them. Reading the tables needs no instance.
 */
#include "core/ItemManagers.h"

#include <cmath>

const float TuningManager::kTuningKitTable[kKitCount][kLevelCount][kStatCount + 1] = {
    {{0.005f, 0.01f, 0, 0, 0, 0, 500}, {0.01f, 0.02f, 0, 0, 0, 0, 1000}, {0.02f, 0.04f, 0, 0, 0, 0, 2500}},
    {{0.01f, 0, 0, 0, 0, 0, 450}, {0.02f, 0, 0, 0, 0, 0, 1000}, {0.03f, 0, 0, 0, 0, 0, 2500}},
    {{0.015f, 0, 0, 0, 0, 0, 600}, {0.025f, 0, 0, 0, 0, 0, 1450}, {0.04f, 0, 0, 0, 0, 0, 3000}},
    {{0.01f, 0.01f, 0, 0, 0, 0, 1000}, {0.02f, 0.02f, 0, 0, 0, 0, 2500}, {0.03f, 0.04f, 0, 0, 0, 0, 4500}},
    {{0, 0, 0, 0, 0.01f, 0, 1500}, {0, 0, 0, 0, 0.02f, 0, 2500}, {0, 0, 0, 0, 0.03f, 0, 5000}},
    {{0, 0, 0, 0, 0.015f, 0, 1000}, {0, 0, 0, 0, 0.025f, 0, 1800}, {0, 0, 0, 0, 0.045f, 0, 3600}},
    {{0, 0, 0, 0, 0, 0.05f, 800}, {0, 0, 0, 0, 0, 0.1f, 1700}, {0, 0, 0, 0, 0, 0.15f, 3000}},
    {{0, 0, 0, 0, 0.01f, 0, 900}, {0, 0, 0, 0, 0.015f, 0, 1500}, {0, 0, 0, 0, 0.025f, 0, 3000}},
    {{0, 0, 0.05f, 0, 0, 0, 1000}, {0, 0, 0.1f, 0, 0, 0, 3500}, {0, 0, 0.15f, 0, 0, 0, 5000}},
    {{0, 0, 0, 0.04f, 0, 0, 1000}, {0, 0, 0, 0.06f, 0, 0, 2500}, {0, 0, 0, 0.09f, 0, 0, 5000}},
};

const float SponsorMng::kSponsorBonusTable[kSponsorCount][kBonusCount] = {
    {0.03f, 0.02f, 0, 0, 0, 0, 0, 0, 1000, 500, 0},
    {0, 0, 0.05f, 0, 0, 0, 0, 400, 0, 0, 0},
    {0, 0.05f, 0, 0, 0, 0, 0, 0, 500, 500, 500},
    {0, 0, 0, 0.05f, 0, 0, 0, 0, 1500, 0, 0},
    {0, 0, 0, 0, 0.05f, 0, 200, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 10, 0, 0, 1000, 1000, 1000},
    {0.05f, 0, 0, 0.05f, 0, 5, 0, 0, 0, 0, 0},
};

int SponsorMng::GetActiveSponsor() {
    SponsorMng* sponsors = FindInstance();
    if (!sponsors || !sponsors->HasStates()) return -1;
    for (int i = 0; i < sponsors->GetItemCount(); ++i)
        if (sponsors->GetItemState(i) == kStateEquipped) return i;
    return -1;
}

float SponsorMng::GetActiveSponsorBonus(int stat) {
    // IsSponsorActive() has to be asked as well: GetActiveSponsor() looks only at the states and
    // would still find a sponsor during a network game.
    if (stat < 0 || stat >= kBonusCount || !IsSponsorActive()) return 0.f;
    const int sponsor = GetActiveSponsor();
    return sponsor >= 0 && sponsor < kSponsorCount ? kSponsorBonusTable[sponsor][stat] : 0.f;
}

// Equipping ignores the old state, so a locked s becomes equipped as well. An s outside the list
// matches no item and just unequips.
void SponsorMng::SetActiveSponsor(int s) {
    if (!HasStates()) return;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i == s)
            SetItemState(i, kStateEquipped);
        else if (GetItemState(i) == kStateEquipped)
            SetItemState(i, kStateUnlocked);
    }
}

void SponsorMng::UnlockAll() { OpenLockedStates(kStateUnlocked); }

// Each sponsor moves one of the two ends, so seven steps fill the seven entries exactly. With 1
// and 4 unlocked the list is 1, 4, then five times -1, and the result is 2. Later state changes
// show only after another call.
int SponsorMng::BuildBrowsingList() {
    int front = 0;
    int back = kSponsorCount - 1;
    for (int i = 0; i < kSponsorCount; ++i) {
        const bool unlocked = HasStates() && i < GetItemCount() && GetItemState(i) != 0;
        if (unlocked)
            m_browsingList[front++] = i;
        else
            m_browsingList[back--] = -1;
    }
    m_listedCount = front;
    return m_listedCount;
}

int SponsorMng::GetListed(int position) const {
    return position >= 0 && position < kSponsorCount ? m_browsingList[position] : -1;
}

int TuningManager::GetKitLevelState(int kit, int level) {
    if (!HasStates() || kit < 0 || kit >= kKitCount || level < 0 || level >= kLevelCount) return 0;
    // Kit 4 at level 2 is slot 4 * 3 + 2 = 14; the last slot is 29.
    return GetItemState(kit * kLevelCount + level);
}

float TuningManager::GetKitValue(int kit, int level, int column) {
    if (kit < 0 || kit >= kKitCount || level < 0 || level >= kLevelCount || column < 0 || column > kPriceColumn)
        return 0.f;
    return kTuningKitTable[kit][level][column];
}

// Adds to what out already holds, so the caller sets its starting values. Kit 0 at level 2 and kit
// 1 at level 0 add 0.02 + 0.01 = 0.03 to statistic 0.
void TuningManager::AddKitBonuses(float out[kStatCount], const int32_t levels[kKitCount]) {
    for (int k = 0; k < kKitCount; ++k) {
        // A level past the table is no kit level either.
        if (levels[k] < 0 || levels[k] >= kLevelCount) continue;
        for (int m = 0; m < kStatCount; ++m) out[m] += kTuningKitTable[k][levels[k]][m];
    }
}

// The mark gives small bases a visible gain. Base 100 with bonus 0.005 and mark 1 yields 0.5,
// below 1, so the mark is added; base 300 with bonus 0.01 yields 3, so the fraction is, and
// Apply(300) gives 303.
void TuningManager::AccumulateKitStat(float base, float bonus, int32_t mark, KitStatSum& sum) {
    if (base * bonus < static_cast<float>(mark))
        sum.marks += mark;
    else
        sum.fraction += bonus;
}
