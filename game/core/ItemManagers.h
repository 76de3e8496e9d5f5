// The small managers that Game reaches: the item-state lists of sponsors, decals and tuning kits,
// and the stateless picking and save-file helpers.
#pragma once

#include "core/Singleton.h"
// The scene picking of the menu touches (game/track).
#include "track/RayCastManager.h"

#include <cstdint>
#include <cstdio>

// Per-item states kept as 32-bit slots.
class ItemStateList {
public:
    virtual ~ItemStateList() = default;
    // Makes the state array with the class's item count, every state 0.
    virtual void Init() = 0;
    virtual int GetItemCount() = 0;
    // The low 16 bits of slot i as a signed value. 0 <= i < count.
    virtual int GetItemState(int i) = 0;
    virtual void SetItemState(int i, int value) = 0;
};

// A list of Count states over its own Singleton.
template <typename T, int Count>
class ItemStateManager : public Singleton<T>, public ItemStateList {
public:
    static constexpr int kItemCount = Count;

    ~ItemStateManager() override {
        if (m_pStates) GameDeleteArray(m_pStates, 0);
        m_pStates = nullptr;
    }

    void Init() override {
        if (!m_pStates) m_pStates = static_cast<int32_t*>(GameNewArray(sizeof(int32_t) * Count, 0));
        for (int i = 0; i < Count; ++i) m_pStates[i] = 0;
        m_nItemCount = Count;
    }
    int GetItemCount() override { return m_nItemCount; }
    int GetItemState(int i) override { return static_cast<int16_t>(static_cast<uint32_t>(m_pStates[i]) & 0xFFFFu); }
    void SetItemState(int i, int value) override { m_pStates[i] = value; }

    bool HasStates() const { return m_pStates != nullptr; }
    // True when no state is 0; a list whose states were never made counts as locked.
    bool AreAllUnlocked() const {
        if (!m_pStates) return false;
        for (int i = 0; i < m_nItemCount; ++i)
            if ((static_cast<uint32_t>(m_pStates[i]) & 0xFFFFu) == 0) return false;
        return true;
    }

protected:
    // Every state set to value (nothing before Init).
    void SetAllStates(int value) {
        for (int i = 0; m_pStates && i < m_nItemCount; ++i) m_pStates[i] = value;
    }
    // States that are 0 become value.
    void OpenLockedStates(int value) {
        for (int i = 0; m_pStates && i < m_nItemCount; ++i)
            if ((static_cast<uint32_t>(m_pStates[i]) & 0xFFFFu) == 0) m_pStates[i] = value;
    }

private:
    int32_t* m_pStates = nullptr;
    int m_nItemCount = 0;
};

class SponsorMng : public ItemStateManager<SponsorMng, 7> {
public:
    static constexpr int kSponsorCount = 7;
    static constexpr int kBonusCount = 11;
    static constexpr int kStateUnlocked = 1;
    static constexpr int kStateEquipped = 5;
    // Per sponsor, the bonus of columns 0..10: 0-4 the car's statistics (fractions), 5 a percent
    // on race money, 6 and 7 two race awards, 8-10 the awards for places 1-3.
    static const float kSponsorBonusTable[kSponsorCount][kBonusCount];

    // False while a network game is active; otherwise whether a sponsor is equipped. Defined with
    // the cars (game/race).
    static bool IsSponsorActive();
    // The first equipped sponsor of the instance; -1 without one (or without the instance).
    static int GetActiveSponsor();
    // The equipped sponsor's bonus of column stat; 0 when no sponsor counts or for a column
    // outside 0..10.
    static float GetActiveSponsorBonus(int stat);

    // Equips s (its state 5) and puts any other equipped sponsor back to 1; -1 unequips all.
    void SetActiveSponsor(int s);
    // Locked sponsors become unlocked (1), in index order.
    void UnlockAll();

    // The browsing list: the unlocked sponsors in index order at the front, -1 for each locked one
    // from the back. Returns and keeps the number of unlocked sponsors.
    int BuildBrowsingList();
    int GetListedCount() const { return m_listedCount; }
    // The list entry at position; -1 outside 0..6.
    int GetListed(int position) const;

private:
    int m_browsingList[kSponsorCount] = {-1, -1, -1, -1, -1, -1, -1};
    int m_listedCount = 0;
};

class DecalsManager : public ItemStateManager<DecalsManager, 24> {
public:
    // Every decal state becomes 1.
    void UnlockAll() { SetAllStates(1); }
};

class TuningManager : public ItemStateManager<TuningManager, 30> {
public:
    static constexpr int kKitCount = 10;
    static constexpr int kLevelCount = 3;
    static constexpr int kStatCount = 6;
    static constexpr int kPriceColumn = 6;
    // Per kit and level: the bonuses of statistics 0..5 (fractions, 0.01 is 1 %), then the price.
    static const float kTuningKitTable[kKitCount][kLevelCount][kStatCount + 1];

    // The kit-level states (index 3 * kit + level) all become 1.
    void UnlockAll() { SetAllStates(1); }
    // The state of a kit level; 0 (locked) outside the table or before Init.
    int GetKitLevelState(int kit, int level);

    // The table entry (columns 0-5 bonuses, 6 the price); 0 outside the table.
    static float GetKitValue(int kit, int level, int column);
    // Adds the six bonuses of each fitted kit level (levels[k] 0..2; negative: none) to out.
    static void AddKitBonuses(float out[kStatCount], const int32_t levels[kKitCount]);

    // One statistic's kit contributions: a kit whose bonus on the base is below its mark (the
    // fitted level + 1, or 0 for a kit without bonus) adds the mark, any other its bonus as a
    // fraction of the base.
    struct KitStatSum {
        float fraction = 0.f;
        int32_t marks = 0;
        float Apply(float base) const { return base + base * fraction + static_cast<float>(marks); }
    };
    static void AccumulateKitStat(float base, float bonus, int32_t mark, KitStatSum& sum);
};

// Save-file input and output over stdio.
class IOManager : public Singleton<IOManager> {
public:
    // True when the file's status can be read.
    bool FileExists(const char* path);
    // Opens with a standard stdio mode; null on failure.
    std::FILE* OpenFile(const char* path, const char* mode);
    // Creates (or truncates) the file and closes it at once.
    void CreateEmptyFile(const char* path);
    // Flushes and closes; a null file is ignored.
    void CloseFile(std::FILE* file);
};
