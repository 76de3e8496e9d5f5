/*
 * Request texts are built from Head by the Send methods, go out through Dispatch, and their
 * replies come back through OnSuccess into HandleReply, which stores the fields and may dispatch
 * the next request of a chain. m_challengeMode decides whether 530, 531 and 612 replies carry on
 * towards the menu display or just leave their values for polling. The entry vectors run in
 * parallel, and each list reply refills them from empty. m_extraCount must be set before a list is
 * parsed, because it fixes the width of a row.
 */
#include "net/AcademyLeaderboard.h"

#include "Online/XPlayerUtils.h"
#include "swfplayer/as_value.h"

#include <cstdio>
#include <cstring>

// Track 5 gives kTrackOrder[4], which is 7. Numbers outside 1 to 12 give 0, the same result as
// track 1.
int32_t AcademyLeaderboard::MenuTrackNumber(int32_t track) {
    if (track <= 0 || track > 12) return 0;
    return kTrackOrder[track - 1];
}

AcademyLeaderboard::AcademyLeaderboard(AcademyHooks hooks) : m_hooks(std::move(hooks)) {
    Initialize();
    CreateHttpClient();
}

AcademyLeaderboard::~AcademyLeaderboard() { FreeList(); }

// Each key and value is closed by a bar, so callers append further pairs directly. A null user
// name becomes an empty value, which keeps the pairs aligned.
std::string AcademyLeaderboard::Head(int32_t function) const {
    return "g|" + std::to_string(function) + "|i|" + std::to_string(m_gameId) + "|u|" +
           (GetUserName() ? GetUserName() : "") + "|";
}

int32_t AcademyLeaderboard::Dispatch(const std::string& text, bool post) {
    return post ? SendByPost(text.c_str()) : SendByGet(text.c_str());
}

int32_t AcademyLeaderboard::SendSubmitScore(int32_t score, int32_t rl) {
    // Cleared before sending, so that the -1 of an earlier failure is not read as the result of
    // this submission.
    m_submitStatus = 0;
    return Dispatch(Head(101) + "t|2|l|30|s|" + std::to_string(score) + "|rl|" + std::to_string(rl) + "|", false);
}

int32_t AcademyLeaderboard::SendGetRankPage(int32_t week, int32_t page) {
    // Lowered until a reply fills the list, so a polling owner does not take the previous page for
    // the new one.
    m_listReady = false;
    m_pageRequest = true;
    m_week = week;
    std::string text = Head(113) + "p|" + std::to_string(page) + "|t|2|l|30|";
    if (week != -1) text += "w|" + std::to_string(week) + "|";
    return Dispatch(text, true);
}

// The week is taken from m_week, so it has to be stored before this is called. Chained requests
// use the week left by the last rank request or 532 reply.
std::string AcademyLeaderboard::AroundPlayerText(int32_t p, int32_t x) const {
    std::string text = Head(112) + "p|" + std::to_string(p) + "|t|2|l|30|x|" + std::to_string(x) + "|";
    if (m_week != -1) text += "w|" + std::to_string(m_week) + "|";
    return text;
}

int32_t AcademyLeaderboard::SendGetRankPageFiltered(int32_t week, int32_t p, int32_t x) {
    m_listReady = false;
    m_pageRequest = false;
    m_week = week;
    return Dispatch(AroundPlayerText(p, x), true);
}

int32_t AcademyLeaderboard::SendGetChallenge() {
    // Stays set across the whole chain; the 612 handler clears it after the challenge is shown.
    m_challengeMode = true;
    return Dispatch(Head(32) + "l|30|", true);
}

int32_t AcademyLeaderboard::OnSuccess(int32_t functionId) {
    HandleReply(functionId, RemainingReply());
    return 1;
}

int32_t AcademyLeaderboard::OnFailure(int32_t functionId) {
    int32_t code = ReadFieldInt();
    XPlayerDebugPrint("AcademyLeaderboard::OnFailure %d code %d\n", functionId, code);
    // A failed submission (101) is reported as 601; other failures leave the submit status alone.
    if (functionId == 101 + kXPlayerGameFunctionOffset) m_submitStatus = -1;
    return 1;
}

void AcademyLeaderboard::FreeList() {
    m_entryNames.clear();
    m_entryRanks.clear();
    m_entryScores.clear();
    m_entryExtras.clear();
    m_playerExtras.clear();
    m_entryCount = kXPlayerNoData;
    m_playerRank = kXPlayerNoData;
    m_playerScore = kXPlayerNoData;
}

// Rows are appended in the order rank, name, score, extras, while m_entryCount is overwritten. The
// lists must therefore be empty on entry, which both list replies ensure with FreeList.
void AcademyLeaderboard::ReadEntries(XPlayerFields& fields, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        m_entryRanks.push_back(fields.NextInt());
        m_entryNames.emplace_back(fields.Next());
        m_entryScores.push_back(fields.NextInt());
        std::vector<int32_t> extras;
        for (int32_t k = 0; k < m_extraCount; ++k) extras.push_back(fields.NextInt());
        m_entryExtras.push_back(std::move(extras));
    }
    m_entryCount = count;
}

// Reads the player's own row, then the surrounding entries. With one extra,
// "y|7|0|93000|2|1|Ann|91000|3|" has 9 bars; 5 belong to the header, so (9 - 5) / 4 gives one
// entry.
void AcademyLeaderboard::ReadAroundPlayer(std::string_view rest) {
    XPlayerFields fields(rest);
    std::string_view first = fields.Next();
    size_t header;
    if (first == "y") {
        int32_t rank = fields.NextInt();
        if (rank >= 0) {
            m_playerRank = rank;
            fields.Skip(1);
            m_playerScore = fields.NextInt();
            for (int32_t k = 0; k < m_extraCount; ++k) m_playerExtras.push_back(fields.NextInt());
        } else {
            m_playerRank = kXPlayerNoData;
            m_playerScore = kXPlayerNoData;
            m_playerExtras.clear();
            // Passes over the same fields the ranked branch reads, so the entries start at the
            // same place either way.
            fields.Skip(m_extraCount + 2);
        }
        header = 4 + static_cast<size_t>(m_extraCount);
    } else if (first == "n") {
        header = 1;
    } else {
        // Any other marker leaves the list as FreeList set it, with no entry count.
        return;
    }
    size_t separators = XPlayerCount(rest, '|');
    size_t count = separators > header ? (separators - header) / (3 + static_cast<size_t>(m_extraCount)) : 0;
    ReadEntries(fields, static_cast<int32_t>(count));
}

void AcademyLeaderboard::HandleReply(int32_t functionId, std::string_view payload) {
    XPlayerFields fields(payload);
    switch (functionId) {
    case 532:
        m_week = fields.NextInt();
        // Week 1 has no week before it, so the 114 request is skipped and the chain goes straight
        // to 30. Week 5 would ask for week 4 first.
        if (m_week < 2) {
            m_previousWeekValue = -1;
            Dispatch(Head(30) + "l|30|", false);
        } else {
            Dispatch(Head(114) + "t|2|l|30|w|" + std::to_string(m_week - 1) + "|", true);
        }
        break;
    case 614: {
        m_valueA = fields.NextInt();
        m_valueB = fields.NextInt();
        std::string_view third = fields.Next();
        m_previousWeekValue = third == "n" ? -1 : XPlayerDecimal(third);
        Dispatch(Head(30) + "l|30|", false);
        break;
    }
    case 530: {
        int32_t held = fields.NextInt();
        m_valueA = fields.NextInt();
        m_valueB = fields.NextInt();
        m_trackIndex = fields.NextInt();
        int32_t tracks = m_hooks.trackCount ? m_hooks.trackCount() : 0;
        // An index outside the track list falls back to 0; without a trackCount hook that is the
        // result for any index.
        if (m_trackIndex > tracks - 1 || m_trackIndex < 0) m_trackIndex = 0;
        if (!m_challengeMode) break;
        // Copied because the 531 and 612 replies overwrite m_valueA and m_valueB before the
        // challenge is shown.
        m_challengeValueA = m_valueA;
        m_challengeValueB = m_valueB;
        m_challengeValue = held;
        m_challengeTrack = m_trackIndex;
        Dispatch(Head(31) + "l|30|", true);
        break;
    }
    case 531: {
        fields.Skip(1);
        m_valueA = fields.NextInt();
        m_valueB = fields.NextInt();
        m_carIndex = fields.NextInt();
        int32_t cars = m_hooks.carCount ? m_hooks.carCount() : 0;
        if (m_carIndex > cars - 1 || m_carIndex < 0) m_carIndex = 0;
        if (!m_challengeMode) break;
        // Only the challenge copy is remapped from 36 to 43; m_carIndex keeps the received index.
        m_challengeCar = m_carIndex == 36 ? 43 : m_carIndex;
        m_listReady = false;
        m_pageRequest = false;
        Dispatch(AroundPlayerText(5, 0), true);
        break;
    }
    case 612:
        FreeList();
        m_extraCount = 1;
        m_valueA = fields.NextInt();
        m_valueB = fields.NextInt();
        ReadAroundPlayer(fields.Rest());
        if (!m_challengeMode) {
            m_listReady = true;
        } else {
            ShowChallenge();
            m_challengeMode = false;
        }
        break;
    case 613: {
        FreeList();
        m_extraCount = 1;
        m_valueA = fields.NextInt();
        m_valueB = fields.NextInt();
        std::string_view rest = fields.Rest();
        XPlayerFields page(rest);
        // The added 1 counts a last field with no closing bar: 39 bars make 40 fields, or ten rows
        // of four. A closing bar does not change the result, since 41 / 4 is still 10.
        ReadEntries(page, static_cast<int32_t>((1 + XPlayerCount(rest, '|')) / (3 + static_cast<size_t>(m_extraCount))));
        // With fewer than ten rows the list stays unready and is requested again around the
        // player; the 612 reply then replaces these rows.
        if (m_entryCount >= 10) {
            m_listReady = true;
        } else {
            m_listReady = false;
            m_pageRequest = false;
            Dispatch(AroundPlayerText(10, 0), true);
        }
        break;
    }
    default:
        break;
    }
}

void AcademyLeaderboard::ShowChallenge() {
    auto timeText = [this](int32_t ms) {
        if (ms < 0 || !m_hooks.formatRaceTime) return std::string(kNoTime);
        return m_hooks.formatRaceTime(ms);
    };
    // The first entry's score is taken as the best time; an empty list shows the placeholder.
    std::string best = m_entryCount > 0 && !m_entryScores.empty() ? timeText(m_entryScores[0]) : std::string(kNoTime);
    std::string own = timeText(m_playerScore);
    std::string rank = m_playerRank < 0 ? std::string("N/A") : std::to_string(m_playerRank);
    swfplayer::as_value args[5];
    args[0].set_string(best.c_str());
    args[1].set_string(own.c_str());
    args[2].set_string(rank.c_str());
    args[3].set_double(MenuTrackNumber(m_challengeTrack));
    args[4].set_double(m_challengeCar);
    if (m_hooks.callMethod) m_hooks.callMethod(kMenuId, "_root", "updateAcademyChallenge", args, 5);
    for (swfplayer::as_value& value : args) value.drop_refs();
    const char* state = m_hooks.currentStateName ? m_hooks.currentStateName() : nullptr;
    if (state && std::strcmp(state, "GS_MenuMain") == 0 && m_hooks.setShownCar) {
        // Without a lookup hook the index is -1, which takes the displayed car away.
        int32_t index = m_hooks.carIndexById ? m_hooks.carIndexById(m_challengeCar) : -1;
        m_hooks.setShownCar(index);
    }
}

// m_entryCount tells a list that was read and found empty, which gives 0, from one not read since
// FreeList, which gives -1.
int32_t AcademyLeaderboard::GetEntryCount() const {
    return m_entryNames.empty() && m_entryCount == kXPlayerNoData ? -1 : static_cast<int32_t>(m_entryNames.size());
}

// The pointer refers into m_entryNames and is valid only until the next list reply empties it.
const char* AcademyLeaderboard::GetEntryName(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_entryNames.size() ? m_entryNames[static_cast<size_t>(index)].c_str()
                                                                          : nullptr;
}

int32_t AcademyLeaderboard::GetEntryRank(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_entryRanks.size() ? m_entryRanks[static_cast<size_t>(index)] : -1;
}

int32_t AcademyLeaderboard::GetEntryScore(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_entryScores.size() ? m_entryScores[static_cast<size_t>(index)]
                                                                           : kXPlayerNoData;
}
