// The career's cups, read from "file01c.bin" after the events: each cup's events in playing order,
// its progress state and the stars that open it. Answers the menus' questions (locked or new
// cups, the next event to play, the stars and the completion of the career) and finds the next
// cup the player's stars open. Operations that take a cup index check it: an index the table
// lacks reads as 0, -1 or null and is never written.
#pragma once

#include "core/Singleton.h"
#include "profile/CareerTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvik::io {
class IFileSystem;
}

class EventManager;

class CareerManager : public Singleton<CareerManager> {
public:
    CareerManager() = default;
    ~CareerManager() override = default;

    // Reads "file01c.bin" through the file system (the game's when null), then opens the first
    // cup. A missing or damaged table leaves no cups and logs why; false then.
    bool Load(zorvik::io::IFileSystem* fileSystem = nullptr);
    bool LoadFromBytes(const uint8_t* data, std::size_t size);

    int32_t GetCupCount() const { return static_cast<int32_t>(m_cups.size()); }
    const CupRecord* GetCup(int32_t index) const;

    int32_t GetCupId(int32_t index) const;
    int32_t FindCup(int32_t id) const;
    // The count-prefixed event id list; null for an index the table lacks.
    const int32_t* GetCupEvents(int32_t index) const;
    int32_t GetCupEventCount(int32_t index) const;
    // Element n (from 0) of the list; -1 when absent.
    int32_t GetCupEventId(int32_t index, int32_t n) const;
    int32_t GetCupNameText(int32_t index) const;
    int32_t GetCupStarsNeeded(int32_t index) const;
    int32_t GetCupState(int32_t index) const;
    void SetCupState(int32_t index, int32_t state);
    bool IsCupState(int32_t index, int32_t state) const;
    // Every event of the cup completed (an empty cup counts as completed).
    bool IsCupCompleted(int32_t index) const;
    // The id of the last open cup before the first locked one; the last cup's id when there is no
    // such pair; -1 without cups.
    int32_t GetReachedCupId() const;
    int32_t GetEventStarsTotal() const;
    // The current profile's extra stars and the stars of the events.
    int32_t GetTotalStars() const;
    // Completed listed events in whole percent; 0 when no cup lists an event.
    int32_t GetCompletionPercent() const;
    // The first locked cup that the total stars open, or -1.
    int32_t FindCupToUnlock() const;
    // Every locked cup becomes new, and every locked event of every cup becomes new.
    void UnlockAllCups();

    // The position of the next event to play in its cup, or -1; the cup index (in/out, -1 for the
    // menus' selected cup) becomes that cup unless peeking. Reads the game's current cup (a cup
    // id) and the Flash variable "selectedCup".
    int32_t FindNextEvent(int32_t& cupIndex, bool peek) const;
    // The same with the current cup id and the selected cup given.
    int32_t FindNextEvent(int32_t& cupIndex, bool peek, int32_t currentCupId, int32_t selectedCup) const;

private:
    void OpenFirstCup();
    // The position of the first event of the cup in state 2 or 1, or -1.
    int32_t FindPlayableEvent(int32_t cupIndex) const;
    static EventManager* Events();

    std::vector<CupRecord> m_cups;
};
