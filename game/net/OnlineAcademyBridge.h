// The online session's academy component as the network manager reads it: the challenge's car,
// track and week once a challenge query has ended, the listed week's dates and ranked entries once
// a rank list is complete, and the requests, held back while the component still carries one.
#pragma once

#include "net/NetworkManager.h"

#include <cstdint>
#include <string>

class AcademyLeaderboard;

class OnlineAcademyBridge {
public:
    // The submission's and the requests' fixed values.
    static constexpr int32_t kSubmitKind = 5;
    static constexpr int32_t kAroundMePage = 5;
    static constexpr int32_t kTopCount = 10;

    explicit OnlineAcademyBridge(AcademyLeaderboard& academy);

    NetAcademyComponent& View() { return m_view; }
    // Once per frame after the component's update.
    void Sync(const std::string& loginName);

private:
    void SendRankRequest(int32_t week, bool aroundMe);

    AcademyLeaderboard& m_academy;
    NetAcademyComponent m_view;
    bool m_weekKnown = false;
    bool m_challengeAsked = false;
    bool m_listAsked = false;
    bool m_rankQueued = false;
    int32_t m_queuedWeek = 0;
    bool m_queuedAroundMe = false;
    bool m_challengeQueued = false;
};
