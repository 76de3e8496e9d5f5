/*
 * Converts the two career tables between bytes and records, in both directions. Reading goes
 * through one WordReader that only moves forward, so the order of the Word and List calls is the
 * file layout, and the writers must put the same fields in the same order. Both readers fill a
 * local vector and move it into out after the last record, so a failure part way never shows half
 * a table. Bytes after the last record are ignored.
 */
#include "profile/CareerTables.h"

#include <cmath>
#include <cstdio>

namespace career {

int32_t RaceParametersRead(int32_t raceType) {
    // Keeps an unchecked race type from the table from indexing outside the array: type 9 gives 4,
    // type 10 gives 0.
    return raceType >= 0 && raceType < kRaceTypeCount ? kRaceParametersRead[raceType] : 0;
}

namespace {

// Reads words from the front of the table, keeping the bytes left.
class WordReader {
public:
    WordReader(const uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}

    // Counts whole words only: 11 bytes left are 2 words.
    std::size_t WordsLeft() const { return m_left / 4; }

    bool Word(int32_t& out) {
        // A failed read leaves both the position and out untouched.
        if (m_left < 4) return false;
        // Assembling the word byte by byte makes the result independent of the host's byte order
        // and of alignment. Each byte is widened to unsigned first, so shifting the top one by 24
        // cannot overflow a signed int. The bytes 2C 01 00 00 give 300.
        out = static_cast<int32_t>(static_cast<uint32_t>(m_data[0]) | static_cast<uint32_t>(m_data[1]) << 8 |
                                   static_cast<uint32_t>(m_data[2]) << 16 | static_cast<uint32_t>(m_data[3]) << 24);
        m_data += 4;
        m_left -= 4;
        return true;
    }

    // A counted list into out (the count first); a count of 0 gives an empty list when
    // emptyIsNone, else the single word 0.
    bool List(std::vector<int32_t>& out, bool emptyIsNone, std::string& reason) {
        int32_t count = 0;
        if (!Word(count)) {
            reason = "its count is cut off";
            return false;
        }
        // Must come before the cast to size_t below, which would turn -1 into an enormous count.
        if (count < 0) {
            reason = "its count " + std::to_string(count) + " is negative";
            return false;
        }
        // Checked before the reserve, so a damaged count cannot cause a huge allocation. It also
        // guarantees that every Word call in the loop succeeds, which is why their results are not
        // tested.
        if (static_cast<std::size_t>(count) > WordsLeft()) {
            reason = "its count " + std::to_string(count) + " runs past the end (" + std::to_string(WordsLeft()) +
                     " words left)";
            return false;
        }
        out.clear();
        // The two empty forms differ for callers: an empty vector means no list, while {0} is a
        // list that can still be asked for its count.
        if (count == 0 && emptyIsNone) return true;
        out.reserve(static_cast<std::size_t>(count) + 1);
        out.push_back(count);
        for (int32_t i = 0; i < count; ++i) {
            int32_t v = 0;
            Word(v);
            out.push_back(v);
        }
        return true;
    }

private:
    const uint8_t* m_data;
    std::size_t m_left;
};

// The record count at the front: refused when negative or when that many records of the
// smallest size cannot fit in what follows.
bool RecordCount(WordReader& reader, std::size_t minimumWords, const char* what, int32_t& count,
                 std::string& error) {
    if (!reader.Word(count)) {
        error = std::string("the ") + what + " count is cut off";
        return false;
    }
    if (count < 0) {
        error = std::string("the ") + what + " count " + std::to_string(count) + " is negative";
        return false;
    }
    // Dividing the words left avoids the overflow that count * minimumWords could meet. With 50
    // words left and 24 per event, 2 events pass and 3 are refused. The minimum must not exceed
    // the smallest real record, or valid tables would be refused.
    if (static_cast<std::size_t>(count) > reader.WordsLeft() / minimumWords) {
        error = std::string("the ") + what + " count " + std::to_string(count) + " runs past the end (" +
                std::to_string(reader.WordsLeft()) + " words left)";
        return false;
    }
    return true;
}

// The reverse of WordReader::Word, low byte first. Going through unsigned keeps the shifts well
// defined for negative values: -1 becomes four FF bytes.
void PutWord(std::string& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
    out.push_back(static_cast<char>(v >> 16 & 0xFF));
    out.push_back(static_cast<char>(v >> 24 & 0xFF));
}

void PutList(std::string& out, const std::vector<int32_t>& list) {
    if (list.empty()) {
        PutWord(out, 0);
        return;
    }
    // The count comes from the vector's size, not from element 0, so a list that was edited in
    // memory still gets a count matching the words that follow. Both an empty list and {0} end up
    // as the single word 0.
    PutWord(out, static_cast<int32_t>(list.size() - 1));
    for (std::size_t i = 1; i < list.size(); ++i) PutWord(out, list[i]);
}

} // namespace

bool ReadCupTable(const uint8_t* data, std::size_t size, std::vector<CupRecord>& out, std::string& error) {
    // Emptying out first means each early return below leaves it empty.
    out.clear();
    WordReader reader(data, size);
    int32_t count = 0;
    if (!RecordCount(reader, kCupFixedWords, "cup", count, error)) return false;
    // RecordCount has tied count to the bytes present, so this allocation stays in proportion to
    // the input.
    std::vector<CupRecord> cups(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CupRecord& cup = cups[static_cast<std::size_t>(i)];
        if (!reader.Word(cup.m_id) || !reader.Word(cup.m_state) || !reader.Word(cup.m_nameText) ||
            !reader.Word(cup.m_starsNeeded)) {
            error = "cup " + std::to_string(i) + " is cut off";
            return false;
        }
        std::string reason;
        // Passing false keeps {0} for a cup without events, so its list always starts with a
        // count.
        if (!reader.List(cup.m_events, false, reason)) {
            error = "the event list of cup " + std::to_string(i) + ": " + reason;
            return false;
        }
    }
    out = std::move(cups);
    return true;
}

bool ReadEventTable(const uint8_t* data, std::size_t size, std::vector<EventRecord>& out, std::string& error) {
    out.clear();
    WordReader reader(data, size);
    int32_t count = 0;
    if (!RecordCount(reader, kEventFixedWords, "event", count, error)) return false;
    std::vector<EventRecord> events(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        EventRecord& e = events[static_cast<std::size_t>(i)];
        const std::string where = "event " + std::to_string(i);
        int32_t money = 0;
        if (!reader.Word(e.m_id) || !reader.Word(e.m_state) || !reader.Word(e.m_opponentClassMin) ||
            !reader.Word(e.m_opponentClassMax) || !reader.Word(e.m_firstIntroText) ||
            !reader.Word(e.m_lastIntroText) || !reader.Word(money) || !reader.Word(e.m_track) ||
            !reader.Word(e.m_raceType)) {
            error = where + " is cut off";
            return false;
        }
        // Play changes m_state; this copy keeps the starting value that IsEventTableState compares
        // against.
        e.m_tableState = e.m_state;
        // The table holds the multiplier in hundredths: 150 becomes 1.5.
        e.m_moneyMultiplier = static_cast<float>(money) / 100.f;
        std::string reason;
        if (!reader.List(e.m_raceParameters, true, reason)) {
            error = "the race parameters of " + where + ": " + reason;
            return false;
        }
        // The thresholds are stored from the third down to the first. Swapping two reads would
        // raise no error, only mix up the values.
        if (!reader.Word(e.m_threshold3) || !reader.Word(e.m_threshold2) || !reader.Word(e.m_threshold1) ||
            !reader.Word(e.m_goals[0]) || !reader.Word(e.m_goals[1]) || !reader.Word(e.m_goals[2]) ||
            !reader.Word(e.m_goals[3])) {
            error = where + " is cut off in its thresholds and goals";
            return false;
        }
        // The array order is the order in the file, and the name serves only the error text. Every
        // list here uses the empty form for a count of 0.
        const struct {
            std::vector<int32_t>* list;
            const char* name;
        } lists[] = {{&e.m_listA, "list A"}, {&e.m_cars, "car list"}, {&e.m_tuningKits, "tuning-kit list"},
                     {&e.m_decals, "decal list"}};
        for (const auto& l : lists) {
            if (!reader.List(*l.list, true, reason)) {
                error = std::string("the ") + l.name + " of " + where + ": " + reason;
                return false;
            }
        }
        if (!reader.Word(e.m_sponsor) || !reader.Word(e.m_nextEvent) || !reader.Word(e.m_value)) {
            error = where + " is cut off at its end";
            return false;
        }
    }
    out = std::move(events);
    return true;
}

std::string WriteCupTable(const std::vector<CupRecord>& cups) {
    std::string out;
    PutWord(out, static_cast<int32_t>(cups.size()));
    for (const CupRecord& cup : cups) {
        PutWord(out, cup.m_id);
        PutWord(out, cup.m_state);
        PutWord(out, cup.m_nameText);
        PutWord(out, cup.m_starsNeeded);
        PutList(out, cup.m_events);
    }
    return out;
}

std::string WriteEventTable(const std::vector<EventRecord>& events) {
    std::string out;
    PutWord(out, static_cast<int32_t>(events.size()));
    for (const EventRecord& e : events) {
        PutWord(out, e.m_id);
        // Writes the current state, not m_tableState, so records changed by play would read back
        // with that state as their table state.
        PutWord(out, e.m_state);
        PutWord(out, e.m_opponentClassMin);
        PutWord(out, e.m_opponentClassMax);
        PutWord(out, e.m_firstIntroText);
        PutWord(out, e.m_lastIntroText);
        // Rounds instead of truncating, because the float product can land just below the whole
        // number and would then lose one hundredth.
        PutWord(out, static_cast<int32_t>(std::lround(e.m_moneyMultiplier * 100.f)));
        PutWord(out, e.m_track);
        PutWord(out, e.m_raceType);
        PutList(out, e.m_raceParameters);
        PutWord(out, e.m_threshold3);
        PutWord(out, e.m_threshold2);
        PutWord(out, e.m_threshold1);
        for (int32_t goal : e.m_goals) PutWord(out, goal);
        PutList(out, e.m_listA);
        PutList(out, e.m_cars);
        PutList(out, e.m_tuningKits);
        PutList(out, e.m_decals);
        PutWord(out, e.m_sponsor);
        PutWord(out, e.m_nextEvent);
        PutWord(out, e.m_value);
    }
    return out;
}

} // namespace career
