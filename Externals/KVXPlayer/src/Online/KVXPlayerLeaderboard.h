// High-score submission and rank lists. Lists are rebuilt from each reply of their kind; the
// accessors answer the out-of-range values for any index outside the list (or without one).
#pragma once

#include "Online/KVXPlayerComponent.h"
#include "Online/XPlayerPayload.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KVXPlayerLeaderboard : public KVXPlayerWebComponent {
public:
    struct Entry {
        int32_t rank = 0;
        std::string name;
        std::string text;
        int32_t score = 0;
        std::vector<int32_t> extras;
    };

    KVXPlayerLeaderboard();

    int32_t sendRankGetAroundPlayer_new(int32_t l, int32_t p, int32_t t);
    int32_t sendRankGet_new(int32_t l, int32_t x, int32_t p, int32_t t, bool withTexts);
    int32_t sendMultipleHighscores_new(const char* preparedScores);
    // Appends one score group (score as sl 0, then the extra scores as sl 1..count).
    static void AppendHighscores(std::string& buffer, int32_t score, int32_t l, int32_t t, const int32_t* extras,
                                 int32_t count);

    int32_t OnSuccess(int32_t functionId) override;
    // Stores what a reply of that function carries; the reply parsers proper.
    void ParseReply(int32_t functionId, std::string_view payload);

    void SetExtraCount(int32_t count) { m_extraCount = count < 0 ? 0 : (count > 64 ? 64 : count); }
    int32_t GetExtraCount() const { return m_extraCount; }
    // -1 while no list is held.
    int32_t GetEntryCount() const { return m_entryCount == kXPlayerNoData ? -1 : m_entryCount; }
    const char* GetEntryName(int32_t index) const;
    const char* GetEntryText(int32_t index) const;
    int32_t GetEntryRank(int32_t index) const;
    int32_t GetEntryScore(int32_t index) const;
    const int32_t* GetEntryExtras(int32_t index) const;
    int32_t GetPlayerRank() const { return m_playerRank; }
    int32_t GetPlayerScore() const { return m_playerScore; }
    const std::vector<int32_t>& GetPlayerExtras() const { return m_playerExtras; }
    const std::string& GetPlayerText() const { return m_playerText; }
    bool GetWithTexts() const { return m_withTexts; }

private:
    void FreeList();
    const Entry* At(int32_t index) const;
    void ReadEntries(XPlayerFields& fields, size_t count, bool withTexts);

    int32_t m_entryCount = kXPlayerNoData;
    std::vector<Entry> m_entries;
    int32_t m_extraCount = 0;
    int32_t m_playerRank = kXPlayerNoData;
    int32_t m_playerScore = kXPlayerNoData;
    std::vector<int32_t> m_playerExtras;
    std::string m_playerText;
    bool m_withTexts = false;
};
