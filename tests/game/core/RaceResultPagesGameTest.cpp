// The pages after a race over the sample movies: the money count-up, the routing of their buttons,
// the arguments of the next-event and summary panels, the rate prompt, and a headless game tapped
// through the real path (touch queue, movie manager, menu layer, "setGameData", page).
#include "game/core/SwfGameSupport.h"

#include "core/StateFactory.h"
#include "core/StateStack.h"
#include "menus/FlashDataBase.h"
#include "menus/MenuNavigator.h"
#include "menus/RaceResultPages.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "core/InputKind.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/ResultManager.h"
#include "track/TrackList.h"

#include "platform/device/Documents.h"

#include "swfplayer/character.h"

#include <gtest/gtest.h>

#include <algorithm>

// Everything below stays inside this file when unity builds join test files.
namespace race_result_pages_game_test {

using namespace swfgametest;

// Drives the end-of-race pages of a headless game and reads their effects in three places: the
// calls recorded from the movies (takeTraces), the Flash variables and the state stack. A test
// usually sets amounts, event states and the career flags, enters a state with enter(), then
// updates a page or calls its handler directly, so it controls the milliseconds and the order
// itself. The last tests go through the movies' own buttons, touches and keys instead. The helpers
// work on shared singletons, so what a test depends on has to be set before the page reads it.
class ResultPages : public SwfGameTest {
protected:
    void SetUp() override {
        SwfGameTest::SetUp();
        // The documents path outlives one test, so the old one is kept for TearDown. The switch to
        // the temporary folder comes before SelectSlot, so that slot 1 is selected with the test's
        // own folder in place.
        m_savedDocuments = platform::device::documentsPath();
        platform::device::setDocumentsPath(m_documents.path().string());
        m_game->GetProfileManager()->SelectSlot(1);
        m_game->m_nDeviceModel = 0;
        // The cup being played (the career's next event is looked up from it).
        m_game->m_nCurrentCup = m_game->GetCareerManager()->GetCupId(0);
        // The amounts sit in a shared manager and could carry over from an earlier test. Clearing
        // types 0 to 7 lets a test set only the lines it is about.
        results = ResultManager::ManageInstance();
        for (int type = 0; type < 8; ++type) results->SetResult(type, 0);
    }
    void TearDown() override {
        platform::device::setDocumentsPath(m_savedDocuments);
        SwfGameTest::TearDown();
    }
    StateStack& stack() { return *m_game->GetStateStack(); }
    void frame(int dtMs = 34) {
        stack().Update();
        m_game->Update(dtMs);
    }
    // Enters a state of the plain state object at once (its page activated, its movies loaded).
    void enter(int id) {
        // The ordinary state change is tried first; if the target is not current after one stack
        // update, it is requested from the stack directly and the game runs once. That run lasts
        // just 1 ms, to use up little of a page's timing. The closing ASSERT ends only this
        // helper, so after a failure the calling test still goes on, in the wrong state.
        m_game->ChangeState(id, true, false);
        stack().Update();
        if (stack().GetCurrentId() != id) {
            stack().RequestChange(id, true);
            m_game->Update(1);
        }
        ASSERT_EQ(stack().GetCurrentId(), id);
    }
    std::string money(int amount) {
        std::string out;
        TextManager::GetInstance()->FormatMoney(amount, out, 2);
        return out;
    }
    std::string flashString(const char* name) {
        return FlashDataBase::ManageInstance()->GetString(FlashDataBase::FindVariable(name));
    }
    // Only stores the button's name; nothing is handled yet. The page acts when its OnFlashEvent
    // gets "buttonClick", and the name stays in the variable for later calls until another press
    // replaces it.
    void press(const char* button) {
        FlashDataBase::ManageInstance()->SetString(FV_BUTTON_CLICK, button);
    }
    // The state a handler asked for: another state object's pending request, else the current id.
    int requested(const std::function<void()>& handler, int expected) {
        // Going to 49 first gives every call the same starting point, whatever an earlier handler
        // asked for. The second request plants a known pending id, so that a handler's own request
        // shows as a difference. If the pending id is still the planted one, the current id is the
        // answer. The planted id must differ from the expected one, hence 38 when 3 is awaited and
        // 3 otherwise.
        stack().RequestChange(49, false);
        const int prime = expected == 3 ? 38 : 3;
        stack().RequestChange(prime, false);
        handler();
        return stack().GetPendingId() != prime ? stack().GetPendingId() : stack().GetCurrentId();
    }
    std::string text(int32_t id) {
        // A negative id and a missing text both become an empty string, since building a
        // std::string from a null pointer is undefined.
        const char* t = id >= 0 ? TextManager::GetInstance()->GetText(id) : nullptr;
        return t ? t : "";
    }
    void setAllEventStates(int32_t state) {
        // The tests steer the search for a next event with these states: 1 makes an event
        // playable, while 0 and 4 keep it from being chosen. Setting all of them first means that
        // only the events a test changes afterwards matter.
        EventManager* events = m_game->GetEventManager();
        for (int32_t i = 0; i < events->GetEventCount(); ++i) events->SetEventState(i, state);
    }

    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
    ResultManager* results = nullptr;
};

TEST_F(ResultPages, APrizeOf1000CountsUpIn15StepsAndTheNextLineFollowsStep16) {
    // Type 0 feeds "prize_cash" and type 7 "totalCareer_cash". The shown prize is 1000 * step / 15
    // cut to a whole number: step 1 gives 66, step 14 gives 933 and step 15 the full 1000.
    results->SetResult(0, 1000);
    results->SetResult(7, 5000);
    enter(49);
    auto* page = dynamic_cast<GP_RaceResult*>(sGamePages[17]);
    ASSERT_NE(page, nullptr);
    for (const char* name : {"prize_cash", "takedown_cash", "totalRace_cash", "totalCareer_cash"})
        EXPECT_EQ(flashString(name), money(0)) << name;
    // Taking the traces also empties the record, so each later comparison sees only the calls made
    // since the previous one.
    std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "_root.startCounters(true, true)"), lines.end());

    // The page is updated directly rather than through frame(), so each call hands it exactly one
    // known time step.
    page->Update(34);  // the start delay
    EXPECT_EQ(flashString("prize_cash"), money(0));
    page->Update(34);
    EXPECT_EQ(page->GetStep(), 1);
    EXPECT_EQ(flashString("prize_cash"), money(66));
    lines = takeTraces();
    EXPECT_TRUE(lines == std::vector<std::string>{"_root.startCounters(false, false)"});
    // One step a 33 ms update from here.
    for (int step = 2; step <= 14; ++step) page->Update(33);
    EXPECT_EQ(page->GetStep(), 14);
    EXPECT_EQ(flashString("prize_cash"), money(933));
    page->Update(33);
    EXPECT_EQ(flashString("prize_cash"), money(1000));
    // Reaching the full amount does not yet move to the next line; that takes one more update, the
    // sixteenth of the count.
    EXPECT_EQ(page->GetCounter(), 0);
    page->Update(33);
    EXPECT_EQ(page->GetCounter(), 1);
    EXPECT_EQ(flashString("totalCareer_cash"), money(0));
    // Every other line is 0: the next update ends the count.
    page->Update(33);
    // 8 is one past the last amount type, 7, and marks the count as finished. The career total is
    // not counted up in steps: it jumps from 0 to 5000 at this moment.
    EXPECT_EQ(page->GetCounter(), 8);
    EXPECT_EQ(flashString("totalCareer_cash"), money(5000));
    EXPECT_TRUE(takeTraces() == std::vector<std::string>{"_root.startCounters(true, false)"});
    // Once finished, further updates must not send startCounters again.
    page->Update(33);
    EXPECT_TRUE(takeTraces().empty());
}

TEST_F(ResultPages, AllAmountsZeroEndTheCountAtTheFirstCountingUpdate) {
    enter(49);
    auto* page = dynamic_cast<GP_RaceResult*>(sGamePages[17]);
    // Drops the startCounters(true, true) call made on entering, which would otherwise break the
    // empty check after the first update.
    takeTraces();
    page->Update(20);
    EXPECT_TRUE(takeTraces().empty());
    page->Update(20);
    // With nothing to count, the start and the end fall in the same update, so both calls arrive
    // together and in this order.
    EXPECT_TRUE((takeTraces() ==
                 std::vector<std::string>{"_root.startCounters(false, false)", "_root.startCounters(true, false)"}));
    EXPECT_EQ(page->GetCounter(), 8);
    EXPECT_EQ(flashString("totalCareer_cash"), money(0));
}

TEST_F(ResultPages, TheResultScreensButtonsRouteByUnlocksCareerObjectiveAndNextEvent) {
    enter(49);
    GamePage* page = sGamePages[17];
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    const int unlock = FlashDataBase::FindVariable("unlock_required");
    struct Case {
        const char* name;
        bool unlocks;
        bool career;
        bool objective;
        bool nextEvent;
        int state;
    };
    const Case cases[] = {
        {"unlocks pending", true, true, true, true, 51},
        {"next event", false, true, true, true, 52},
        {"no next event", false, true, true, false, 53},
        {"objective missed", false, true, false, true, 53},
        {"not a career race", false, false, true, true, 53},
    };
    // The rows fix the order of the decisions. Pending unlocks win over everything and lead to 51.
    // Otherwise 52 needs a career race, a met objective and a playable event together; if one of
    // them is missing the result is 53.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flash->SetBool(unlock, c.unlocks);
        m_game->m_bEventRace = c.career;
        m_game->m_bRaceSuccess = c.objective;
        setAllEventStates(c.nextEvent ? 1 : 4);
        press("result_next_btn");
        EXPECT_EQ(requested([&] { page->OnFlashEvent("buttonClick", nullptr); }, c.state), c.state);
        // The press uses the flag up. If it stayed set, the next press would lead to the unlocks
        // again.
        EXPECT_FALSE(flash->GetBool(unlock));
    }
    press("btn_back_to_main");
    EXPECT_EQ(requested([&] { page->OnFlashEvent("buttonClick", nullptr); }, 3), 3);
    // Another event name is no button.
    press("result_next_btn");
    // The button name is still stored, so only the event name can stop the routing. Nothing is
    // requested, and the helper falls back to the current id, 49.
    EXPECT_EQ(requested([&] { page->OnFlashEvent("setOption", nullptr); }, 49), 49);
}

TEST_F(ResultPages, TheNextEventPanelShowsTheCupsNextEventOrEmptyTrackTexts) {
    m_game->m_bEventRace = true;
    FlashDataBase::ManageInstance()->SetNumber(FlashDataBase::FindVariable("selectedCup"), 0);
    setAllEventStates(0);
    EventManager* events = m_game->GetEventManager();
    CareerManager* career = m_game->GetCareerManager();
    const int32_t second = events->FindEvent(career->GetCupEventId(0, 1));
    ASSERT_GE(second, 0);
    // The cup's first event is finished and its second playable, with the others at 0, so the
    // search has to pass over the first and stop at the second.
    events->SetEventState(events->FindEvent(career->GetCupEventId(0, 0)), 4);
    events->SetEventState(second, 1);
    // The flag selects the panel's last argument, "New unlocks!", and showing the panel clears it.
    // That is why the second activation below shows "Next event" instead.
    events->NewUnlockFlag = 1;
    enter(52);
    const int32_t track = events->GetEventTrackId(second);
    const std::string expected = "_root.set_next_event_grp(1, " + std::to_string(track) + ", " +
                                 text(GetTrackNameText(track)) + ", " +
                                 std::to_string(events->GetEventRaceType(second)) + ", " +
                                 events->GetEventRaceTypeName(second) + ", " + text(GetTrackCountryText(track)) +
                                 ", New unlocks!)";
    std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_EQ(events->NewUnlockFlag, 0);

    // No playable event: no track, no track texts.
    setAllEventStates(4);
    // Activating the page again repeats its entry work without a state change.
    sGamePages[30]->Activate();
    lines = takeTraces();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests that the line starts with this text. The race type's name
    // between the two checked parts is left open, because only the ids, the empty track texts and
    // the caption are fixed here.
    EXPECT_EQ(lines[0].rfind("_root.set_next_event_grp(1, -1, , -1, ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", , Next event)"), std::string::npos) << lines[0];

    // Outside the career the panel is left alone.
    m_game->m_bEventRace = false;
    sGamePages[30]->Activate();
    EXPECT_TRUE(takeTraces().empty());
}

TEST_F(ResultPages, TheSummaryShowsTheCompletedCareerOnceAndLeavesACompletedCupForTheCareerMenu) {
    m_game->m_bEventRace = true;
    m_game->m_nCurrentCup = m_game->GetCareerManager()->GetCupId(0);
    m_game->m_nCurrentTrack = 0;
    m_game->m_nRaceType = 1;
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // With every event at 4 the career is complete. The cleared mark allows the completion panel,
    // mode 3, which sets the mark so that it shows once per profile.
    profile->m_completionMessageShown = 0;
    setAllEventStates(4);
    enter(53);
    // The panel gets the id from the first word of the track's header, not the index 0 held in
    // m_nCurrentTrack.
    const int32_t track = TrackList::FindInstance()->GetTrackInfo(0)->m_header[0];
    const std::string tail = ", " + std::to_string(track) + ", " + text(GetTrackNameText(track)) + ", 1, " +
                             GetRaceTypeText(1) + ", " + text(GetTrackCountryText(track)) + ")";
    std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "_root.set_next_event_grp(3" + tail), lines.end()) << tail;
    EXPECT_EQ(profile->m_completionMessageShown, 1);

    // The next summary: mode 2 when the objective was missed, the career menu at once when the
    // cup was just completed.
    m_game->m_bRaceSuccess = false;
    sGamePages[31]->Activate();
    lines = takeTraces();
    EXPECT_TRUE(lines == std::vector<std::string>{"_root.set_next_event_grp(2" + tail});
    m_game->m_bRaceSuccess = true;
    // The completion message has already been shown and the objective is met in a finished cup, so
    // the page asks for the career menu, 9, and draws no panel.
    EXPECT_EQ(requested([&] { sGamePages[31]->Activate(); }, 9), 9);
    EXPECT_TRUE(takeTraces().empty());
    m_game->m_bEventRace = false;
    sGamePages[31]->Activate();
    lines = takeTraces();
    EXPECT_TRUE(lines == std::vector<std::string>{"_root.set_next_event_grp(0" + tail});
}

TEST_F(ResultPages, RetryStartsARaceOnBothEndPagesAndTheMenusFollowTheCareerFlag) {
    struct Case {
        int page;
        const char* button;
        bool career;
        int state;
    };
    const Case cases[] = {
        {30, "btn_retry", true, 38},          {30, "btn_retry", false, 38},
        {31, "btn_retry", true, 38},          {31, "btn_retry", false, 38},
        {30, "btn_to_career_menu", true, 9},  {30, "btn_to_career_menu", false, 5},
        {31, "btn_to_career_menu", true, 9},  {31, "btn_to_career_menu", false, 5},
        {31, "btn_to_main_menu", true, 9},    {31, "btn_to_main_menu", false, 5},
    };
    // Pages 30 and 31 are not entered; their handlers are called directly. One entry is enough
    // because requested() returns to 49 before each case.
    enter(49);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " on page " + std::to_string(c.page));
        m_game->m_bEventRace = c.career;
        press(c.button);
        EXPECT_EQ(requested([&] { sGamePages[c.page]->OnFlashEvent("buttonClick", nullptr); }, c.state), c.state);
    }
}

TEST_F(ResultPages, TheNextEventButtonStartsTheEventOrKeepsTheFallbackState) {
    enter(52);
    GamePage* page = sGamePages[30];
    // One press serves the three handler calls below, since the stored name is not used up.
    press("btn_next_event");
    // Outside the career the main menu stays asked for.
    m_game->m_bEventRace = false;
    EXPECT_EQ(requested([&] { page->OnFlashEvent("buttonClick", nullptr); }, 3), 3);
    // No playable event: the main menu too.
    m_game->m_bEventRace = true;
    setAllEventStates(4);
    EXPECT_EQ(requested([&] { page->OnFlashEvent("buttonClick", nullptr); }, 3), 3);
    // A playable event: chosen, then the race starts.
    setAllEventStates(0);
    EventManager* events = m_game->GetEventManager();
    CareerManager* career = m_game->GetCareerManager();
    const int32_t first = events->FindEvent(career->GetCupEventId(0, 0));
    events->SetEventState(first, 1);
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    flash->SetNumber(FlashDataBase::FindVariable("selectedCup"), 0);
    EXPECT_EQ(requested([&] { page->OnFlashEvent("buttonClick", nullptr); }, 38), 38);
    EXPECT_EQ(m_game->m_nEventId, career->GetCupEventId(0, 0));
    EXPECT_EQ(m_game->m_nCurrentCup, career->GetCupId(0));
    // "selectedEvent" holds the event's index in the manager, while m_nEventId holds its id and
    // "current_event" that id minus one. Mixing them up would point at a different event.
    EXPECT_EQ(flash->GetNumber(FlashDataBase::FindVariable("selectedEvent")), first);
    EXPECT_EQ(flash->GetNumber(FV_TRACK_ID), events->GetEventTrackId(first));
    EXPECT_EQ(flash->GetNumber(FlashDataBase::FindVariable("current_event")), m_game->m_nEventId - 1);
    EXPECT_EQ(m_game->m_nRaceType, events->GetEventRaceType(first));
}

TEST_F(ResultPages, TheRatePromptComesBackAfter50MoreStarsForLaterAnd500ForAnAnswer) {
    struct Step {
        int stars;
        bool due;
    };
    int counter = 0;
    // The prompt is due when the stars exceed 30 + 50 * counter: past 30 at counter 0, past 80 at
    // 1 and past 580 at 11. The first due call raises the counter from 0 to 1 itself.
    EXPECT_FALSE(IsRatePromptDue(30, counter));
    EXPECT_TRUE(IsRatePromptDue(31, counter));
    EXPECT_EQ(counter, 1);
    // "Later" leaves the counter: due again past 80.
    EXPECT_FALSE(IsRatePromptDue(80, counter));
    EXPECT_TRUE(IsRatePromptDue(81, counter));

    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    enter(52);
    // Created after the state is entered, so that only the three answers are recorded.
    TrackingRecorder tracking;
    for (int answer = 0; answer < 3; ++answer) {
        profile->m_rateCounter = 1;
        takeTraces();
        AnswerRatePrompt(answer);
        // Answers 0 and 1 add 10 to the counter, 1 becoming 11, which moves the limit up by 500
        // stars. Answer 2, "later", leaves it at 1.
        EXPECT_EQ(profile->m_rateCounter, answer == 2 ? 1 : 11) << answer;
        EXPECT_TRUE(takeTraces() == std::vector<std::string>{"_root.hideRate()"}) << answer;
    }
    ASSERT_EQ(tracking.Calls().size(), 3u);
    for (int answer = 0; answer < 3; ++answer) {
        EXPECT_EQ(tracking.Calls()[answer].eventId, 14534);
        ASSERT_EQ(tracking.Calls()[answer].values.size(), 1u);
    }
    // After "yes" or "no" (counter 11): past 580.
    counter = 11;
    EXPECT_FALSE(IsRatePromptDue(580, counter));
    EXPECT_TRUE(IsRatePromptDue(581, counter));
}

TEST_F(ResultPages, TheResultScreensRateButtonsAnswerWithTheirCaptionsAndPutThePromptAway) {
    struct Case {
        const char* button;
        const char* caption;
        int counterAfter;
    };
    const Case cases[] = {
        {"btn_rate_yes", "RT_YES", 11},
        {"btn_rate_no", "RT_NO", 11},
        {"btn_rate_later", "MM_LATER", 1},
    };
    Profile* profile = GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    enter(49);
    frame();
    T_SWFMovie* screen = m_manager->GetMovie(13);
    ASSERT_NE(screen, nullptr);
    swfplayer::character* panel = screen->FindCharacter("rate_panel");
    ASSERT_NE(panel, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // An answer hides the panel, so each case has to show it again and put the counter back to
        // 1.
        panel->set_visible(true);
        profile->m_rateCounter = 1;
        const std::string path = std::string("rate_panel.") + c.button;
        swfplayer::character* label = screen->FindCharacter((path + ".label").c_str());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::string(label->to_string()), TextManager::GetInstance()->GetTextByName("MENU_TEXTS", c.caption));
        // Runs the button's own handler inside the movie, so the way from the button to the page's
        // native is tested too, unlike press() followed by OnFlashEvent.
        ASSERT_TRUE(screen->CallMethod(path.c_str(), "onRelease", nullptr, 0));
        EXPECT_EQ(profile->m_rateCounter, c.counterAfter) << "the page's native answered";
        EXPECT_FALSE(panel->get_visible()) << "an answered prompt goes away";
    }
    swfplayer::character* prompt = screen->FindCharacter("rate_panel.rate_prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(std::string(prompt->to_string()), TextManager::GetInstance()->GetTextByName("MENU_TEXTS", "RT_PROMPT"));
}

TEST_F(ResultPages, AHeadlessGameIsTappedFromTheResultsToTheSummaryAndOn) {
    m_game->m_bEventRace = false;
    // A profile without a language would see the first-language screen instead of the main menu.
    GetCurrentProfile()->SetLanguage(1);
    m_game->ChangeState(49, true, false);
    for (int n = 0; n < 3; ++n) frame();
    ASSERT_EQ(stack().GetCurrentId(), 49);
    ASSERT_NE(m_manager->GetMovie(13), nullptr);
    ASSERT_TRUE(m_manager->GetMovie(13)->IsLoaded());
    // "result_next_btn" at (300, 262) 140 x 44 of the 480 x 320 stage, on a 64 x 48 screen.
    const int x = 370 * 64 / 480, y = 284 * 48 / 320;
    // The integer division gives the point (49, 42), which is about (367, 280) on the stage and
    // still inside the button. Touch down (0) and touch up (2) get a frame each, so the movie sees
    // them as two separate events.
    m_game->Push(0, x, y, nullptr);
    frame();
    m_game->Push(2, x, y, nullptr);
    frame();
    EXPECT_EQ(stack().GetCurrentId(), 53);
    frame();
    ASSERT_NE(m_manager->GetMovie(17), nullptr);
    EXPECT_TRUE(m_manager->GetMovie(17)->IsLoaded());
    EXPECT_EQ(m_manager->GetMovie(13), nullptr);
    // "btn_to_main_menu" stands at the same place of the summary.
    m_game->Push(0, x, y, nullptr);
    frame();
    m_game->Push(2, x, y, nullptr);
    frame();
    // The main menu belongs to another state object, so it is still pending after the release and
    // becomes current one frame later. The summary, 53, was current within the frame of its
    // release.
    EXPECT_EQ(stack().GetPendingId(), 5);
    frame();
    EXPECT_EQ(stack().GetCurrentId(), 5);
}

TEST_F(ResultPages, TheKeysStartOnTheNextPageAndTheRatePromptOnItsLaterAnswer) {
    enter(49);
    frame();
    T_SWFMovie* screen = m_manager->GetMovie(13);
    ASSERT_NE(screen, nullptr);
    swfplayer::character* panel = screen->FindCharacter("rate_panel");
    ASSERT_NE(panel, nullptr);
    // A visible prompt would take the focus, so it is hidden before the page's own starting point
    // is checked.
    panel->set_visible(false);
    MenuNavigator& keys = m_manager->GetNavigator();
    keys.Reset();
    // The first key shows the focus where the page starts it.
    NoteInputKind(InputKind::Keyboard);
    // This key does not move the focus; it only brings it up on the page's starting button.
    keys.QueueKey(MenuKey::Down);
    frame();
    EXPECT_STREQ(keys.GetFocusName(), "result_next_btn");
    // The prompt shows over the page: its "later" takes the focus, not "Rate it".
    panel->set_visible(true);
    // No key is queued for this frame: the prompt's appearance alone must move the focus.
    frame();
    EXPECT_STREQ(keys.GetFocusName(), "btn_rate_later");
    // The player may move on to another answer: the focus stays where the keys put it.
    keys.QueueKey(MenuKey::Left);
    // The first frame handles the key. The second shows that the open prompt does not pull the
    // focus back to "later".
    frame();
    frame();
    EXPECT_STREQ(keys.GetFocusName(), "btn_rate_no");
    keys.QueueKey(MenuKey::Press);
    frame();
    EXPECT_FALSE(panel->get_visible()) << "the answer pressed put the prompt away";
    frame();
    EXPECT_STREQ(keys.GetFocusName(), "result_next_btn") << "back on the page's main action";
}

} // namespace race_result_pages_game_test
