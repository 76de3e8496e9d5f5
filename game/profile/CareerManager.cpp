/*
 * Keeps the cups with their progress and answers questions that span cups and events. A cup lists
 * event ids, so most answers walk that list, turn each id into an index with FindEvent and ask the
 * event manager for its state or stars. Cup states live here in m_cups, while event states and
 * stars live in the event manager. The events must be loaded before the cups, because accepting a
 * cup table also opens events of the first cup.
 */
#include "profile/CareerManager.h"

#include "profile/CareerFile.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"

#include "core/Game.h"
#include "menus/FlashDataBase.h"

#include "os.h"

namespace {

// The menus' selected cup (an index), 0 without the Flash values.
int32_t SelectedCup() {
    FlashDataBase* data = FlashDataBase::FindInstance();
    static const int variable = FlashDataBase::FindVariable("selectedCup");
    if (!data || variable < 0) return 0;
    const double value = data->GetNumber(variable);
    // Converting a double outside the int32 range is undefined, so the range is tested first. A
    // NaN fails both comparisons and gives -1 too.
    return value >= -1.0 && value < 2147483647.0 ? static_cast<int32_t>(value) : -1;
}

} // namespace

EventManager* CareerManager::Events() { return EventManager::ManageInstance(); }

bool CareerManager::Load(zorvik::io::IFileSystem* fileSystem) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!career::ReadTableFile(fileSystem, career::kCupFileName, bytes, error)) {
        // The table reader, which empties m_cups when it refuses a table, is not reached on this
        // path, so cups of an earlier load are dropped here.
        m_cups.clear();
        zorvik::os::Log::writef(3, "CareerManager: %s refused: %s; no cups", career::kCupFileName, error.c_str());
        return false;
    }
    return LoadFromBytes(bytes.data(), bytes.size());
}

bool CareerManager::LoadFromBytes(const uint8_t* data, std::size_t size) {
    std::string error;
    if (!career::ReadCupTable(data, size, m_cups, error)) {
        zorvik::os::Log::writef(3, "CareerManager: %s refused: %s; no cups", career::kCupFileName, error.c_str());
        return false;
    }
    OpenFirstCup();
    return true;
}

// Moves the events of the cup with id 0 from waiting (3) to open and new (2). It tests the state
// the table gave, not the current one, so running it after progress is restored would put a
// completed event back to 2. The cup's own state stays as read.
void CareerManager::OpenFirstCup() {
    const int32_t first = FindCup(0);
    if (first < 0) {
        if (!m_cups.empty()) zorvik::os::Log::write("CareerManager: no cup has id 0; no first cup is opened", 2);
        return;
    }
    EventManager* events = Events();
    const CupRecord& cup = m_cups[static_cast<std::size_t>(first)];
    // Element 0 is the count, so the ids start at 1: the list {2, 7, 9} visits events 7 and 9. An
    // id the event table lacks gives index -1, which fails the state test and is skipped.
    for (std::size_t n = 1; n < cup.m_events.size(); ++n) {
        const int32_t index = events->FindEvent(cup.m_events[n]);
        if (events->IsEventTableState(index, 3)) events->SetEventState(index, 2);
    }
}

// The bounds check shared by the getters below. The pointer refers into m_cups and is valid only
// until the next load replaces the vector.
const CupRecord* CareerManager::GetCup(int32_t index) const {
    return index >= 0 && index < GetCupCount() ? &m_cups[static_cast<std::size_t>(index)] : nullptr;
}

int32_t CareerManager::GetCupId(int32_t index) const {
    const CupRecord* cup = GetCup(index);
    return cup ? cup->m_id : -1;
}

int32_t CareerManager::FindCup(int32_t id) const {
    for (int32_t i = 0; i < GetCupCount(); ++i)
        if (m_cups[static_cast<std::size_t>(i)].m_id == id) return i;
    return -1;
}

// A cup read with no events still returns a pointer, to the single word 0, because the cup reader
// keeps the count.
const int32_t* CareerManager::GetCupEvents(int32_t index) const {
    const CupRecord* cup = GetCup(index);
    return cup && !cup->m_events.empty() ? cup->m_events.data() : nullptr;
}

int32_t CareerManager::GetCupEventCount(int32_t index) const {
    const int32_t* list = GetCupEvents(index);
    return list ? list[0] : 0;
}

int32_t CareerManager::GetCupEventId(int32_t index, int32_t n) const {
    // A count of 0 also stands for a missing cup, so the null list is never indexed below. With
    // {2, 7, 9}, n = 1 gives 9 and n = 2 gives -1.
    if (n < 0 || n >= GetCupEventCount(index)) return -1;
    return GetCupEvents(index)[n + 1];
}

int32_t CareerManager::GetCupNameText(int32_t index) const {
    const CupRecord* cup = GetCup(index);
    return cup ? cup->m_nameText : -1;
}

int32_t CareerManager::GetCupStarsNeeded(int32_t index) const {
    const CupRecord* cup = GetCup(index);
    return cup ? cup->m_starsNeeded : 0;
}

int32_t CareerManager::GetCupState(int32_t index) const {
    const CupRecord* cup = GetCup(index);
    return cup ? cup->m_state : -1;
}

void CareerManager::SetCupState(int32_t index, int32_t state) {
    if (index >= 0 && index < GetCupCount()) m_cups[static_cast<std::size_t>(index)].m_state = state;
}

bool CareerManager::IsCupState(int32_t index, int32_t state) const {
    const CupRecord* cup = GetCup(index);
    return cup && cup->m_state == state;
}

bool CareerManager::IsCupCompleted(int32_t index) const {
    const CupRecord* cup = GetCup(index);
    if (!cup) return false;
    EventManager* events = Events();
    // An event id the event table lacks reads as state -1, so a cup listing one does not count as
    // completed.
    for (std::size_t n = 1; n < cup->m_events.size(); ++n)
        if (events->GetEventState(events->FindEvent(cup->m_events[n])) != 4) return false;
    return true;
}

int32_t CareerManager::GetReachedCupId() const {
    if (m_cups.empty()) return -1;
    // States 1, 2, 0, 0 give the id of the second cup. Writing i + 1 < size avoids subtracting
    // from an unsigned size.
    for (std::size_t i = 0; i + 1 < m_cups.size(); ++i)
        if (m_cups[i].m_state != 0 && m_cups[i + 1].m_state == 0) return m_cups[i].m_id;
    return m_cups.back().m_id;
}

int32_t CareerManager::GetEventStarsTotal() const {
    EventManager* events = Events();
    int32_t total = 0;
    for (const CupRecord& cup : m_cups)
        for (std::size_t n = 1; n < cup.m_events.size(); ++n)
            total += events->GetEventStars(events->FindEvent(cup.m_events[n]));
    return total;
}

int32_t CareerManager::GetTotalStars() const {
    const Profile* profile = GetCurrentProfile();
    return (profile ? profile->m_extraStars : 0) + GetEventStarsTotal();
}

int32_t CareerManager::GetCompletionPercent() const {
    EventManager* events = Events();
    int64_t completed = 0, total = 0;
    for (const CupRecord& cup : m_cups) {
        for (std::size_t n = 1; n < cup.m_events.size(); ++n) {
            ++total;
            if (events->GetEventState(events->FindEvent(cup.m_events[n])) == 4) ++completed;
        }
    }
    // Multiplying before dividing keeps the fraction until the end, and the division rounds down:
    // 2 of 3 gives 66, 199 of 200 gives 99. So 100 appears only when every listed event is
    // completed.
    return total > 0 ? static_cast<int32_t>(completed * 100 / total) : 0;
}

// Only searches; the caller changes the state. Table order decides, so an earlier affordable cup
// wins over a later one that needs fewer stars.
int32_t CareerManager::FindCupToUnlock() const {
    const int32_t stars = GetTotalStars();
    for (int32_t i = 0; i < GetCupCount(); ++i) {
        const CupRecord& cup = m_cups[static_cast<std::size_t>(i)];
        if (cup.m_state == 0 && cup.m_starsNeeded <= stars) return i;
    }
    return -1;
}

void CareerManager::UnlockAllCups() {
    EventManager* events = Events();
    for (CupRecord& cup : m_cups) {
        if (cup.m_state == 0) cup.m_state = 2;
        for (std::size_t n = 1; n < cup.m_events.size(); ++n) {
            const int32_t index = events->FindEvent(cup.m_events[n]);
            if (events->IsEventState(index, 0)) events->SetEventState(index, 2);
        }
    }
}

int32_t CareerManager::FindPlayableEvent(int32_t cupIndex) const {
    const CupRecord* cup = GetCup(cupIndex);
    if (!cup) return -1;
    EventManager* events = Events();
    for (std::size_t n = 1; n < cup->m_events.size(); ++n) {
        const int32_t state = events->GetEventState(events->FindEvent(cup->m_events[n]));
        // New and seen events rank alike, so the first in playing order wins. Subtracting 1 drops
        // the count and gives a position that GetCupEventId accepts.
        if (state == 2 || state == 1) return static_cast<int32_t>(n - 1);
    }
    return -1;
}

int32_t CareerManager::FindNextEvent(int32_t& cupIndex, bool peek) const {
    Game* game = Game::GetInstance();
    return FindNextEvent(cupIndex, peek, game ? game->m_nCurrentCup : -1, SelectedCup());
}

int32_t CareerManager::FindNextEvent(int32_t& cupIndex, bool peek, int32_t currentCupId, int32_t selectedCup) const {
    // Looks in the current cup first, and in the one after it only when index names the current
    // cup. With ids 0, 1, 2, current cup 0 finished and cupIndex 0, cup 1 is searched; with
    // cupIndex 1 the answer is -1.
    int32_t index = cupIndex;
    if (index == -1) {
        index = selectedCup;
        // A cup in state 2 right after the selected one is taken instead. The bounds let -1 step
        // to cup 0 and keep index + 1 inside the table.
        if (index >= -1 && index < GetCupCount() - 1 && IsCupState(index + 1, 2)) ++index;
    }
    if (currentCupId == -1) return -1;
    // The menus store a cup id; the table tool keeps every id equal to its position.
    const int32_t current = FindCup(currentCupId);
    if (current < 0) return -1;
    int32_t position = FindPlayableEvent(current);
    if (position >= 0) {
        // Peeking withholds only this write; the returned position is the same either way.
        if (!peek) cupIndex = current;
        return position;
    }
    if (index == current && current + 1 < GetCupCount()) {
        const int32_t next = current + 1;
        position = FindPlayableEvent(next);
        if (position >= 0) {
            if (!peek) cupIndex = next;
            return position;
        }
    }
    return -1;
}
