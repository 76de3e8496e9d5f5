#include "net/OnlineAcademyBridge.h"

#include "net/AcademyLeaderboard.h"

OnlineAcademyBridge::OnlineAcademyBridge(AcademyLeaderboard& academy) : m_academy(academy) {
    m_view.submitScore = [this](int32_t score) { m_academy.SendSubmitScore(score, kSubmitKind); };
    m_view.requestRankPage = [this](int32_t week, bool aroundMe) {
        m_view.friends = aroundMe;
        m_view.dataReady = false;
        if (m_academy.IsPending()) {
            // One request at a time: the latest one waits for the running one to end.
            m_rankQueued = true;
            m_queuedWeek = week;
            m_queuedAroundMe = aroundMe;
            return;
        }
        SendRankRequest(week, aroundMe);
    };
    m_view.showChallenge = [this] {
        // Nothing is shown before a challenge arrived.
        if (m_academy.m_challengeTrack >= 0) m_academy.ShowChallenge();
    };
    m_view.requestChallenge = [this] {
        if (m_academy.IsPending()) {
            m_challengeQueued = true;
            return;
        }
        m_academy.SendGetChallenge();
        m_challengeAsked = true;
    };
}

void OnlineAcademyBridge::SendRankRequest(int32_t week, bool aroundMe) {
    // Until a challenge told the week, the service's current week is asked for.
    const int32_t asked = m_weekKnown ? week : -1;
    if (aroundMe)
        m_academy.SendGetRankPage(asked, kAroundMePage);
    else
        m_academy.SendGetRankPageFiltered(asked, kTopCount, 0);
    m_listAsked = true;
}

void OnlineAcademyBridge::Sync(const std::string& loginName) {
    m_view.loginName = loginName;
    if (m_academy.IsPending()) return;
    if (m_challengeAsked) {
        m_challengeAsked = false;
        // The chain ends by showing the challenge, which clears the challenge mode. A failed step
        // leaves the values as they were and ends the mode, so the next list is shown as a list.
        if (m_academy.m_challengeMode) {
            m_academy.m_challengeMode = false;
        } else {
            const int32_t track = m_academy.m_challengeTrack;
            if (track >= 0 && track < NetworkManager::kTrackCount) m_view.challenge = NetworkManager::kTrackIds[track];
            if (m_academy.m_challengeCar >= 0) m_view.carId = m_academy.m_challengeCar;
            if (m_academy.m_week >= 1) {
                const bool first = !m_weekKnown;
                m_view.currentWeek = m_academy.m_week;
                m_weekKnown = true;
                if (first || m_view.shownWeek > m_view.currentWeek) m_view.shownWeek = m_view.currentWeek;
            }
        }
    }
    if (m_listAsked) {
        m_listAsked = false;
        if (m_academy.m_listReady) {
            m_view.entries.clear();
            const int32_t count = m_academy.GetEntryCount();
            for (int32_t i = 0; i < count; ++i) {
                const char* name = m_academy.GetEntryName(i);
                m_view.entries.push_back({name ? name : "", m_academy.GetEntryRank(i), m_academy.GetEntryScore(i)});
            }
            // A list reply's first two values are the listed week's first and last day.
            m_view.shownWeekStart = m_academy.m_valueA;
            m_view.shownWeekEnd = m_academy.m_valueB;
            m_view.dataReady = true;
        }
    }
    if (m_challengeQueued) {
        m_challengeQueued = false;
        m_view.requestChallenge();
    } else if (m_rankQueued) {
        m_rankQueued = false;
        SendRankRequest(m_queuedWeek, m_queuedAroundMe);
    }
}
