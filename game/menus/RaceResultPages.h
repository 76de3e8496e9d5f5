// The pages after a race: the result screen counting up the money earned (state 49, page 17), the
// next career event (state 52, page 30) and the race summary (state 53, page 31), both on
// "End_Race_Single.swf", and the answers of the rate-the-game prompt those movies carry.
#pragma once

#include "core/GamePage.h"

#include <cstdint>
#include <functional>

// The track's name and country texts (pack TrackSelectionMenu) by track id 1..12; -1 for others.
int32_t GetTrackNameText(int32_t trackId);
int32_t GetTrackCountryText(int32_t trackId);

// What the pages reach outside the game: the store's review page (none on this platform).
struct ResultPageHooks {
    std::function<void()> openStoreReviewPage;
};
ResultPageHooks& GetResultPageHooks();

// Prepares the next career event and asks for the career menu; false (and state 11 or 3 asked
// for) in a network game, outside the career, or without a playable next event.
bool StartNextCareerEvent();
// Whether the rate prompt is due: the career's event stars exceed 30 + 50 × the profile's rate
// counter, which then goes up by 1.
bool IsRatePromptDue();
bool IsRatePromptDue(int32_t eventStars, int32_t& rateCounter);
// The three answers (yes, no, later) as the movies' natives call them.
void AnswerRatePrompt(int32_t answer);

class GP_RaceResult : public GamePage {
public:
    void Activate() override;
    void Update(int dtMs) override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;

    int32_t GetCounter() const { return m_counter; }
    int32_t GetStep() const { return m_step; }

private:
    int32_t m_elapsed = 0;
    int32_t m_startDelay = 0;
    int32_t m_counter = 0;
    int32_t m_step = 0;
};

class GP_NextEvent : public GamePage {
public:
    // Registers "NativeGetRate", which the end-of-race movie asks at its first frame.
    GP_NextEvent();
    void Activate() override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
};

class GP_RaceSummary : public GamePage {
public:
    void Activate() override;
    void OnFlashEvent(const char* name, swfplayer::as_object* arguments) override;
};
