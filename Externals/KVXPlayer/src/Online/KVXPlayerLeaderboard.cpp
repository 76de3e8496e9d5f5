#include "Online/KVXPlayerLeaderboard.h"

#include "Online/XPlayerUtils.h"

#include <cstdio>

namespace {

std::string Format(const char* format, int32_t a, int32_t b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

}  // namespace

KVXPlayerLeaderboard::KVXPlayerLeaderboard() {
    Initialize();
    CreateHttpClient();
}

int32_t KVXPlayerLeaderboard::sendRankGetAroundPlayer_new(int32_t l, int32_t p, int32_t t) {
    m_withTexts = false;
    std::string text = "f|112|i|" + std::to_string(m_gameId) + "|u|" + (GetUserName() ? GetUserName() : "") + "|" +
                       Format("p|%d|t|%d|", p, t);
    if (l >= 0) text += "l|" + std::to_string(l) + "|";
    XPlayerDebugPrint("KVXPlayerUser::sendRankGetAroundPlayer_new before String2Blob -> buffer = %s\n",
                      XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerLeaderboard::sendRankGet_new(int32_t l, int32_t x, int32_t p, int32_t t, bool withTexts) {
    m_withTexts = withTexts;
    std::string text = "f|111|i|" + std::to_string(m_gameId) + "|u|" + (GetUserName() ? GetUserName() : "") + "|" +
                       Format("p|%d|t|%d|", p, t) + Format("x|%d|c|%d|", x, withTexts ? 1 : 0);
    if (l >= 0) text += "l|" + std::to_string(l) + "|";
    XPlayerDebugPrint("KVXPlayerUser::sendRankGet_new before String2Blob -> buffer = %s\n",
                      XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

int32_t KVXPlayerLeaderboard::sendMultipleHighscores_new(const char* preparedScores) {
    std::string text = "f|110|i|" + std::to_string(m_gameId) + "|u|" + (GetUserName() ? GetUserName() : "") + "|" +
                       (preparedScores ? preparedScores : "");
    XPlayerDebugPrint("KVXPlayerUser::sendMultipleHighscores_new before String2Blob -> buffer = %s\n",
                      XPlayerRedactRequestText(text).c_str());
    return SendByGet(text.c_str());
}

void KVXPlayerLeaderboard::AppendHighscores(std::string& buffer, int32_t score, int32_t l, int32_t t,
                                            const int32_t* extras, int32_t count) {
    char group[96];
    std::snprintf(group, sizeof group, "l|%d|t|%d|sl|0|s|%d|", l, t, score);
    buffer += group;
    for (int32_t k = 1; extras && k <= count; ++k) {
        std::snprintf(group, sizeof group, "l|%d|t|%d|sl|%d|s|%d|", l, t, k, extras[k - 1]);
        buffer += group;
    }
}

int32_t KVXPlayerLeaderboard::OnSuccess(int32_t functionId) {
    ParseReply(functionId, RemainingReply());
    return KVXPlayerWebComponent::OnSuccess(functionId);
}

void KVXPlayerLeaderboard::FreeList() {
    m_entries.clear();
    m_entryCount = kXPlayerNoData;
    m_playerExtras.clear();
}

void KVXPlayerLeaderboard::ReadEntries(XPlayerFields& fields, size_t count, bool withTexts) {
    m_entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Entry entry;
        entry.rank = fields.NextInt();
        entry.name = std::string(fields.Next());
        if (withTexts) entry.text = std::string(fields.Next());
        entry.score = fields.NextInt();
        for (int32_t k = 0; k < m_extraCount; ++k) entry.extras.push_back(fields.NextInt());
        m_entries.push_back(std::move(entry));
    }
    m_entryCount = static_cast<int32_t>(m_entries.size());
}

void KVXPlayerLeaderboard::ParseReply(int32_t functionId, std::string_view payload) {
    const size_t extras = static_cast<size_t>(m_extraCount);
    switch (functionId) {
    case 112: {
        FreeList();
        XPlayerFields fields(payload);
        ReadEntries(fields, XPlayerCount(payload, '|') / (3 + extras), false);
        break;
    }
    case 111: {
        FreeList();
        XPlayerFields fields(payload);
        std::string_view first = fields.Next();
        if (first == "y") {
            int32_t rank = fields.NextInt();
            if (rank >= 0) {
                m_playerRank = rank;
                fields.Skip(1);
                m_playerText.clear();
                if (m_withTexts) m_playerText = std::string(fields.Next());
                m_playerScore = fields.NextInt();
                for (size_t k = 0; k < extras; ++k) m_playerExtras.push_back(fields.NextInt());
            } else {
                m_playerRank = kXPlayerNoData;
                m_playerScore = kXPlayerNoData;
                fields.Skip(static_cast<int>(extras) + 2);
            }
        } else if (first != "n") {
            break;
        }
        // Only entries whose every field is followed by a separator are complete.
        ReadEntries(fields, fields.SeparatorsLeft() / (3 + extras + (m_withTexts ? 1 : 0)), m_withTexts);
        break;
    }
    case 110: {
        XPlayerFields fields(payload);
        fields.Skip(3);
        m_playerRank = fields.NextInt();
        break;
    }
    default:
        break;
    }
}

const KVXPlayerLeaderboard::Entry* KVXPlayerLeaderboard::At(int32_t index) const {
    if (index < 0 || m_entryCount == kXPlayerNoData || index >= m_entryCount) return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

const char* KVXPlayerLeaderboard::GetEntryName(int32_t index) const {
    const Entry* e = At(index);
    return e ? e->name.c_str() : nullptr;
}
const char* KVXPlayerLeaderboard::GetEntryText(int32_t index) const {
    const Entry* e = At(index);
    return e ? e->text.c_str() : nullptr;
}
int32_t KVXPlayerLeaderboard::GetEntryRank(int32_t index) const {
    const Entry* e = At(index);
    return e ? e->rank : -1;
}
int32_t KVXPlayerLeaderboard::GetEntryScore(int32_t index) const {
    const Entry* e = At(index);
    return e ? e->score : kXPlayerNoData;
}
const int32_t* KVXPlayerLeaderboard::GetEntryExtras(int32_t index) const {
    const Entry* e = At(index);
    return e && !e->extras.empty() ? e->extras.data() : nullptr;
}
