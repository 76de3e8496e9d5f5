/*
 * Answers the menu movies' calls for cup, event, track, camera and credits data, turning ids into
 * texts. The natives ask the manager singletons at call time and mostly put zeros or empty texts
 * in place of a missing one. The selected cup and the race's track id are not arguments but come
 * from the Flash database, so they must be set there before the call. Answers go back through
 * fn.result or into an object or array the movie passed in. Two natives describe the events of the
 * selected cup and number them alike, so their loops have to stay in step.
 */
#include "menus/CareerNatives.h"

#include "menus/FlashDataBase.h"
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "track/TrackList.h"

#include "swfplayer/as_array.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kPackTrackSelection = 5;
constexpr int32_t kPackGeneralTexts = 6;
constexpr int32_t kPackCredits = 7;

// The pack sits above the lower 16 bits and the index within them: textId(6, 18) is 6 * 65536 + 18
// = 393234, or 0x60012. An index of 65536 or more would run into the next pack.
constexpr int32_t textId(int32_t pack, int32_t index) { return pack * 65536 + index; }
constexpr int32_t trackText(int32_t index) { return textId(kPackTrackSelection, index); }

swfplayer::player* playerOf(const swfplayer::fn_call& fn) { return fn.env ? fn.env->get_player() : nullptr; }

// A missing manager or text gives an empty string instead of null, so callers can append the
// result or build a std::string from it without a test.
const char* text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    return t ? t : "";
}

namespace career_natives {
void returnText(const swfplayer::fn_call& fn, const std::string& value) {
    fn.result->set_string_copy(swfplayer::rt_string(value.c_str(), static_cast<int>(value.size())));
}
} // namespace career_natives

swfplayer::as_array* newArray(const swfplayer::fn_call& fn) {
    auto* array = new swfplayer::as_array(playerOf(fn));
    // Attached before it is filled, so a native that returns early still gives the movie an empty
    // array.
    fn.result->set_as_object(array);
    return array;
}

// Gives one entry per cup, in cup order, telling whether the cup is in the given state. Without a
// career the array stays empty.
void cupFlags(const swfplayer::fn_call& fn, int32_t state) {
    swfplayer::as_array* array = newArray(fn);
    CareerManager* career = CareerManager::FindInstance();
    const int32_t count = career ? career->GetCupCount() : 0;
    for (int32_t i = 0; i < count; ++i) array->set_indexed_member(i, swfplayer::as_value(career->IsCupState(i, state)));
}

// The name text of a track entry's id; empty for an index that is no track.
const char* trackNameOfIndex(int32_t index) {
    TrackList* tracks = TrackList::FindInstance();
    if (!tracks || index < 0) return "";
    // Header word 0 of an entry is the track's id, which the text table is keyed by. The position
    // in the track list is a different number and must not be used for the lookup.
    const TrackTextRow* row = FindTrackTextRow(tracks->GetHeaderWord(index, 0));
    return row ? text(row->name) : "";
}

// Without a text manager the number comes out as plain, ungrouped digits.
std::string formatInt(int32_t value) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance())
        texts->FormatInt(value, out, false);
    else
        out = std::to_string(value);
    return out;
}

// The text manager chooses the separator; the fallback is a single space.
void appendSeparated(std::string& out, const char* appended) {
    if (TextManager* texts = TextManager::GetInstance())
        texts->AppendText(out, appended);
    else
        out.append(" ").append(appended);
}

// The goals of one event as lines "title: amount" (drift, takedowns, wreck limit, collection),
// those without a goal left out.
std::string eventGoals(const EventManager& events, int32_t event) {
    // The titles are four consecutive texts in the order of the goal types: type 2 reads 0x6015A.
    // Reordering either side would put goals under the wrong titles.
    constexpr int32_t kGoalTitles = 0x60158;
    std::string out;
    for (int32_t type = 0; type < 4; ++type) {
        const int32_t goal = events.GetGoalThreshold(event, type);
        // Only a negative threshold means no goal; a threshold of 0 is listed.
        if (goal < 0) continue;
        // The break goes in front of each line but the first, so the text does not end in an empty
        // line.
        if (!out.empty()) out += "\n";
        out += text(kGoalTitles + type);
        out += ": ";
        out += formatInt(goal);
    }
    return out;
}

// The event's money multiplier as "×1.5" (two decimals at most).
std::string eventPrize(const EventManager& events, int32_t event) {
    const float multiplier = events.GetMoneyMultiplier(event);
    // Negated so that NaN is rejected together with 0 and negative values.
    if (!(multiplier > 0.f)) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(multiplier));
    // Zeros are removed first, then a bare point: "1.50" becomes "1.5", and "2.00" becomes "2."
    // and then "2". The point stops the loop, so "10.00" keeps the zero of its 10.
    std::string number = buf;
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    return "\xC3\x97" + number;
}

} // namespace

// Row n - 1 belongs to track id n. In each row the country's index is 12 above the name's and the
// third 12 above that, but names do not follow the id order: id 2 uses text 19 and id 3 uses text
// 13.
const TrackTextRow kTrackTextTable[12] = {
    {trackText(12), trackText(24), trackText(36)}, {trackText(19), trackText(31), trackText(43)},
    {trackText(13), trackText(25), trackText(37)}, {trackText(15), trackText(27), trackText(39)},
    {trackText(16), trackText(28), trackText(40)}, {trackText(14), trackText(26), trackText(38)},
    {trackText(20), trackText(32), trackText(44)}, {trackText(17), trackText(29), trackText(41)},
    {trackText(18), trackText(30), trackText(42)}, {trackText(23), trackText(35), trackText(47)},
    {trackText(22), trackText(34), trackText(46)}, {trackText(21), trackText(33), trackText(45)},
};

// The row order is the order in which NativeGetCameraSettings hands the captions to the movie.
const CameraSettingRow kCameraSettingTable[3] = {
    {textId(kPackGeneralTexts, 18), 3, 32},
    {textId(kPackGeneralTexts, 20), 4, 3},
    {textId(kPackGeneralTexts, 22), 0, 0},
};

const TrackTextRow* FindTrackTextRow(int32_t trackId) {
    return trackId >= 1 && trackId <= 12 ? &kTrackTextTable[trackId - 1] : nullptr;
}

int32_t NativeIntArg(const swfplayer::fn_call& fn, int n) {
    // A missing argument becomes NaN and so reads 0, like a value that is no number.
    const double value = n < fn.nargs ? fn.arg(n).to_number() : NAN;
    if (!std::isfinite(value)) return 0;
    // Clamped before the cast, because converting a double outside the int32 range is undefined.
    // 3e9 gives INT32_MAX, while -2.7 passes through and becomes -2.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string FormatWithOneText(const std::string& format, const std::string& argument) {
    std::string out;
    bool used = false;
    // One pass over the format: "%s of 100%%" with "20" gives "20 of 100%". The argument is not
    // scanned itself, so the percent sign in a completion such as "20 %" survives.
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A percent sign at the very end has nothing after it to pair with and is copied as it is.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && !used) {
                out += argument;
                used = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string FormatIntWithUnit(int32_t value, const std::string& unit) {
    std::string out = formatInt(value);
    appendSeparated(out, unit.c_str());
    return out;
}

std::string CareerCompletionText() {
    const CareerManager* career = CareerManager::FindInstance();
    return FormatIntWithUnit(career ? career->GetCompletionPercent() : 0, "%");
}

void NativeGetArrLockedCup(const swfplayer::fn_call& fn) { cupFlags(fn, 0); }
void NativeGetArrCupIsNew(const swfplayer::fn_call& fn) { cupFlags(fn, 2); }
// Gives the same flags as NativeGetArrCupIsNew under a second name.
void NativePassNew(const swfplayer::fn_call& fn) { cupFlags(fn, 2); }

void NativeGetArrCupName(const swfplayer::fn_call& fn) {
    swfplayer::as_array* array = newArray(fn);
    CareerManager* career = CareerManager::FindInstance();
    const int32_t count = career ? career->GetCupCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        array->set_indexed_member(i, swfplayer::as_value(text(career->GetCupNameText(i))));
}

void NativeGetArrSelectedCupEvents(const swfplayer::fn_call& fn) {
    swfplayer::as_array* array = newArray(fn);
    CareerManager* career = CareerManager::FindInstance();
    EventManager* events = EventManager::FindInstance();
    TrackList* tracks = TrackList::FindInstance();
    if (!career) return;
    const double cupNumber = FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable("selectedCup"));
    // A variable that does not hold a finite number selects cup 0.
    const int32_t cup = std::isfinite(cupNumber) ? static_cast<int32_t>(cupNumber) : 0;
    const int32_t count = career->GetCupEventCount(cup);
    for (int32_t k = 0; k < count; ++k) {
        // Without an event manager each event takes the same path as an unknown id.
        const int32_t event = events ? events->FindEvent(career->GetCupEventId(cup, k)) : -1;
        // An id no event has reads as a locked event with empty texts.
        const bool known = event >= 0;
        // Turns the event's track id into a position in the track list. With -1 the name is empty,
        // and the movie gets the -1 itself in the last entry.
        const int32_t track = known && tracks ? tracks->FindTrack(events->GetEventTrackId(event)) : -1;
        const char* raceType = known ? events->GetEventRaceTypeName(event) : "";
        // The list is flat with seven entries per event, so event k fills 7k to 7k + 6 and the
        // third event starts at 14. A movie can find a value only by this stride and order, so
        // both must stay as they are.
        const int base = 7 * k;
        // States 0 and 3 both set this flag, so the movie cannot tell them apart by it.
        array->set_indexed_member(base, swfplayer::as_value(!known || events->IsEventState(event, 0) ||
                                                            events->IsEventState(event, 3)));
        array->set_indexed_member(base + 1, swfplayer::as_value(trackNameOfIndex(track)));
        array->set_indexed_member(base + 2, swfplayer::as_value(raceType ? raceType : ""));
        array->set_indexed_member(base + 3, swfplayer::as_value(known && events->IsEventState(event, 2)));
        array->set_indexed_member(base + 4, swfplayer::as_value(known ? double(events->GetEventRaceType(event)) : 0.0));
        array->set_indexed_member(base + 5, swfplayer::as_value(known ? double(events->GetEventStars(event)) : 0.0));
        array->set_indexed_member(base + 6, swfplayer::as_value(double(track)));
    }
}

void NativeGetStarConditionCup(const swfplayer::fn_call& fn) {
    CareerManager* career = CareerManager::FindInstance();
    const int32_t cup = NativeIntArg(fn, 0);
    // The cup is looked up first, so a number that is no cup gives 0 instead of being asked for
    // its stars.
    const int32_t needed = career && career->GetCup(cup) ? career->GetCupStarsNeeded(cup) : 0;
    const int32_t total = career ? career->GetTotalStars() : 0;
    // Gives the whole requirement, not the remainder: 30 needed with 20 held gives 30, and with 31
    // held gives 0.
    fn.result->set_double(needed < total ? 0 : needed);
}

void NativeGetCareerInfos(const swfplayer::fn_call& fn) {
    // The answer is written into the object passed as first argument, not into fn.result; without
    // an object there is nothing to fill.
    swfplayer::as_object* target = fn.nargs > 0 ? fn.arg(0).to_object() : nullptr;
    if (!target) return;
    CareerManager* career = CareerManager::FindInstance();
    EventManager* events = EventManager::FindInstance();
    // The career's one figure, the share of its events completed, as the main menu shows it.
    const int32_t percent = career ? career->GetCompletionPercent() : 0;
    const std::string completion = FormatWithOneText(text(textId(kPackGeneralTexts, 367)), CareerCompletionText());
    // Stays empty without a text manager; without a profile it is an amount of 0, formatted.
    std::string cash;
    if (TextManager* texts = TextManager::GetInstance()) {
        Profile* profile = GetCurrentProfile();
        texts->FormatMoney(profile ? profile->m_money : 0, cash, 2);
    }
    // These members are set before the managers are tested below, so the movie finds them, with
    // zeros, even without a career.
    target->set_member("CareerCash", swfplayer::as_value(cash.c_str()));
    target->set_member("CareerStars", swfplayer::as_value(double(career ? career->GetTotalStars() : 0)));
    target->set_member("CareerCompletion", swfplayer::as_value(double(percent)));
    target->set_member("CareerCompletionString", swfplayer::as_value(completion.c_str()));
    // The selected cup's events, in the order of "getArrSelectedCupEvents": goals and money multiplier.
    if (!career || !events) return;
    const double cupNumber = FlashDataBase::ManageInstance()->GetNumber(FlashDataBase::FindVariable("selectedCup"));
    const int32_t cup = std::isfinite(cupNumber) ? static_cast<int32_t>(cupNumber) : 0;
    const int32_t count = career->GetCupEventCount(cup);
    for (int32_t k = 0; k < count; ++k) {
        // An id without an event still gets both members, as empty texts, so the numbering has no
        // gaps. The third event gives EventGoals2 and EventPrize2.
        const int32_t event = events->FindEvent(career->GetCupEventId(cup, k));
        const std::string goals = event >= 0 ? eventGoals(*events, event) : "";
        const std::string prize = event >= 0 ? eventPrize(*events, event) : "";
        const std::string index = std::to_string(k);
        target->set_member(("EventGoals" + index).c_str(), swfplayer::as_value(goals.c_str()));
        target->set_member(("EventPrize" + index).c_str(), swfplayer::as_value(prize.c_str()));
    }
}

void NativeGetRaceTrackString(const swfplayer::fn_call& fn) {
    const double id = FlashDataBase::ManageInstance()->GetNumber(FV_TRACK_ID);
    // With -1 or a value that is not finite the result is left untouched, whereas an id outside
    // the table gives an empty text.
    if (!std::isfinite(id) || static_cast<int32_t>(id) == -1) return;
    const TrackTextRow* row = FindTrackTextRow(static_cast<int32_t>(id));
    fn.result->set_string(row ? text(row->name) : "");
}

void NativeGetTrackName(const swfplayer::fn_call& fn) {
    // The id goes straight to the text table, so this works without a TrackList.
    const TrackTextRow* row = FindTrackTextRow(NativeIntArg(fn, 0));
    fn.result->set_string(row ? text(row->name) : "");
}

void NativeGetTrackCountry(const swfplayer::fn_call& fn) {
    TrackList* tracks = TrackList::FindInstance();
    const int32_t index = tracks ? tracks->FindTrack(NativeIntArg(fn, 0)) : -1;
    // Unlike the name, the country needs the track to be in the list: an id the table knows but
    // the list lacks gives an empty text.
    const TrackTextRow* row = index >= 0 ? FindTrackTextRow(tracks->GetHeaderWord(index, 0)) : nullptr;
    fn.result->set_string(row ? text(row->country) : "");
}

void NativeGetTrackState(const swfplayer::fn_call& fn) {
    TrackList* tracks = TrackList::FindInstance();
    const int32_t index = tracks ? tracks->FindTrack(NativeIntArg(fn, 0)) : -1;
    // A track that is not in the list reads as state 0.
    fn.result->set_double(index >= 0 ? tracks->GetTrackState(index) : 0);
}

void NativeGetRaceType(const swfplayer::fn_call& fn) {
    Game* game = Game::GetInstance();
    fn.result->set_double(game ? game->m_nRaceType : 0);
}

void NativeGetCameraSettings(const swfplayer::fn_call& fn) {
    // The movie passes the array to extend. The cast gives null for a missing argument or another
    // kind of object, and the call then does nothing.
    auto* list = dynamic_cast<swfplayer::as_array*>(fn.nargs > 0 ? fn.arg(0).to_object() : nullptr);
    if (!list) return;
    for (const CameraSettingRow& row : kCameraSettingTable) {
        auto* entry = new swfplayer::as_object(playerOf(fn));
        entry->set_member("text", swfplayer::as_value(text(row.text)));
        // Entries are appended, so passing an array that already holds the captions would repeat
        // them.
        list->push(swfplayer::as_value(entry));
    }
}

void NativeGetAccelerationTitle(const swfplayer::fn_call& fn) {
    Profile* profile = GetCurrentProfile();
    const int32_t unit = profile ? profile->GetUnitsKmh() : 0;
    // Any unit other than 1 reads as the metric caption.
    std::string title = unit == 1 ? "0 - 60" : "0 - 100";
    // Range and unit text follow the same test and must change together: unit 1 pairs "0 - 60"
    // with text 203, any other pairs "0 - 100" with text 202.
    appendSeparated(title, text(textId(kPackGeneralTexts, unit == 1 ? 203 : 202)));
    career_natives::returnText(fn, title);
}

void NativeGetCreditsString(const swfplayer::fn_call& fn) {
    TextManager* texts = TextManager::GetInstance();
    // The pack is named here by string and in the loop by kPackCredits; both have to mean the same
    // pack, or the count would not fit the texts.
    const int32_t count = texts ? texts->GetPackSize("Credits") : 0;
    // The version as it is ("1.0.0"): the text already says "Version".
    const std::string version = GetGameShell().Version();
    std::string credits;
    for (int32_t i = 0; i < count; ++i) {
        credits += text(textId(kPackCredits, i));
        if (i == 1) {
            // The search covers everything gathered so far, so the first "%v" in either of the
            // first two texts is replaced. Any later one stays as text.
            const std::size_t at = credits.find("%v");
            if (at != std::string::npos) credits.replace(at, 2, version);
        }
        credits += "\n\n\n";
    }
    career_natives::returnText(fn, credits);
}

void NativeFormatIntWithUnit(const swfplayer::fn_call& fn) {
    const std::string unit = fn.nargs >= 2 ? fn.arg(1).to_string() : "";
    // The value passes through NativeIntArg, so one beyond the int32 range is shown as the nearest
    // limit.
    career_natives::returnText(fn, FormatIntWithUnit(NativeIntArg(fn, 0), unit));
}
