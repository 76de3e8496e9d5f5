// The small managers that Game reaches: the item-state lists of sponsors, decals and tuning kits,
// and the stateless picking and save-file helpers.
#pragma once

#include "app/Singleton.h"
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

private:
    int32_t* m_pStates = nullptr;
    int m_nItemCount = 0;
};

class SponsorMng : public ItemStateManager<SponsorMng, 7> {
public:
    // False while a network game is active; otherwise whether a sponsor is active (the active
    // sponsor query answers an index other than -1). Defined with the cars (game/race).
    static bool IsSponsorActive();
    // Where the active sponsor's index comes from; unset: no sponsor (-1).
    static void SetActiveSponsorQuery(int (*query)());
    // The active sponsor's index; -1 without one.
    static int GetActiveSponsor();
};
class DecalsManager : public ItemStateManager<DecalsManager, 24> {};
class TuningManager : public ItemStateManager<TuningManager, 30> {};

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
