// Change requests of the state stack, the page switching of states and the state table.
#include "core/BaseState.h"
#include "core/GamePage.h"
#include "core/LoadingScreen.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace state_stack_test {

namespace {

// One log for states and pages together, so that the order of calls between a state and its page
// can be compared.
std::vector<std::string> gLog;

// Logs a call before passing it to BaseState, so a state's line comes ahead of the page lines that
// the base call causes, as in "S3.ActivatePage(0)", "P1.Activate". Suspend and Resume are logged
// without calling the base.
class RecordingState : public BaseState {
public:
    explicit RecordingState(std::string name) : m_name(std::move(name)) {}

    void Enter() override {
        gLog.push_back(m_name + ".Enter");
        // Runs while the change is still being applied, which lets a test look at conditions that
        // are gone once Update returns.
        if (onEnter) onEnter();
        BaseState::Enter();
        // Asks for another change from inside the stack's own Update. The default of -1 turns this
        // off, since 0 is a valid id.
        if (requestOnEnter >= 0) StateStack::ManageInstance()->RequestChange(requestOnEnter, false);
    }
    void Exit(bool leaving) override {
        gLog.push_back(m_name + ".Exit(" + (leaving ? "1" : "0") + ")");
        BaseState::Exit(leaving);
    }
    void Suspend() override { gLog.push_back(m_name + ".Suspend"); }
    void Resume() override { gLog.push_back(m_name + ".Resume"); }
    void ActivatePage(bool keep) override {
        gLog.push_back(m_name + ".ActivatePage(" + (keep ? "1" : "0") + ")");
        BaseState::ActivatePage(keep);
    }

    int requestOnEnter = -1;
    std::function<void()> onEnter;

private:
    std::string m_name;
};

// Stands in for a real page and does nothing but log. The event pointers are not read, so tests
// may pass null for them; the name in OnFlashEvent must be a real string because it is appended to
// the log line.
class RecordingPage : public GamePage {
public:
    explicit RecordingPage(std::string name) : m_name(std::move(name)) {}

    bool NeedsReactivate() override { return needsReactivate; }
    void Activate() override { gLog.push_back(m_name + ".Activate"); }
    void Deactivate() override { gLog.push_back(m_name + ".Deactivate"); }
    void Update(int dt) override { gLog.push_back(m_name + ".Update(" + std::to_string(dt) + ")"); }
    void Render() override { gLog.push_back(m_name + ".Render"); }
    void OnTouch(int phase, int x, int y, int slot) override {
        gLog.push_back(m_name + ".OnTouch(" + std::to_string(phase) + "," + std::to_string(x) + "," +
                       std::to_string(y) + "," + std::to_string(slot) + ")");
    }
    void OnKey(int action, int key) override {
        gLog.push_back(m_name + ".OnKey(" + std::to_string(action) + "," + std::to_string(key) + ")");
    }
    void OnFlashEvent(const char* name, swfplayer::as_object*) override {
        gLog.push_back(m_name + ".OnFlashEvent(" + name + ")");
    }
    void OnFlashCall(const MenuEvent*) override { gLog.push_back(m_name + ".OnFlashCall"); }
    void OnCameraEvent() override { gLog.push_back(m_name + ".OnCameraEvent"); }

    // Set by a test to make the page ask for a new activation although it is already the current
    // one.
    bool needsReactivate = false;

private:
    std::string m_name;
};

// Recording objects in every state slot (S1 to S5) and in the pages used here; the real slots are
// put back afterwards.
class StateStackTest : public ::testing::Test {
protected:
    // Saves the tables bytewise, which copies pointers and flags but no objects, then points the
    // slots at recording objects owned by the fixture. Slot 0 and the other pages keep what they
    // had.
    void SetUp() override {
        gLog.clear();
        std::memcpy(m_savedStates.data(), sGameStates, sizeof(sGameStates));
        std::memcpy(m_savedPages.data(), sGamePages, sizeof(sGamePages));
        for (int i = 1; i < kGameStateCount; ++i) {
            m_states[i] = std::make_unique<RecordingState>("S" + std::to_string(i));
            sGameStates[i] = {m_states[i].get(), false};
        }
        // The pages reached by the ids used here: id 3 leads to page 1, 49 to page 17 and 9 to
        // page 20.
        for (int page : {1, 17, 20}) {
            m_pages[page] = std::make_unique<RecordingPage>("P" + std::to_string(page));
            sGamePages[page] = m_pages[page].get();
        }
        // Drops a stack left from before; the next call of stack() makes a new, empty one.
        StateStack::ManageInstance(true);
    }
    // The stack goes first, while the recording objects it was given still exist. The tables are
    // then restored before the fixture's members are destroyed, so no slot keeps a pointer to a
    // deleted object.
    void TearDown() override {
        StateStack::ManageInstance(true);
        std::memcpy(sGameStates, m_savedStates.data(), sizeof(sGameStates));
        std::memcpy(sGamePages, m_savedPages.data(), sizeof(sGamePages));
    }

    StateStack& stack() { return *StateStack::ManageInstance(); }
    // Valid for slots 1 to 5; slot 0 has no recording object. In the same way page() works for 1,
    // 17 and 20 only.
    RecordingState& state(int slot) { return *m_states[slot]; }
    RecordingPage& page(int slot) { return *m_pages[slot]; }
    // Applies a change to id and clears the log.
    void enter(int id) {
        // The request is merely noted until Update applies it, unless the id belongs to the object
        // already on top; then the current id switches at once.
        stack().RequestChange(id, false);
        stack().Update();
        gLog.clear();
    }

    std::array<std::unique_ptr<RecordingState>, kGameStateCount> m_states;
    std::array<std::unique_ptr<RecordingPage>, kGamePageCount> m_pages;
    std::array<GameStateEntry, kGameStateCount> m_savedStates{};
    std::array<GamePage*, kGamePageCount> m_savedPages{};
};

// One request, by kind, applied by the next Update. Ids: 1 -> S2, 2 -> S5, 4 -> S3, 33 -> S1,
// 38 -> S4.
struct RequestCase {
    const char* name;
    std::vector<int> before;  // ids entered first, one frame each
    // The flag sits in the state table, not in the request: the same RequestChange replaces the
    // top or is pushed over it depending on the target slot.
    int pushSlot;             // slot whose push flag is set, 0 for none
    bool popTo;
    int id;
    std::vector<std::string> log;
    // Read before Update: 0 for a change on an empty stack, 1 for a push over the top, 2 for a
    // replace and 4 for a pop-to.
    int expectedKind;
    // Update returns true in just one row, where the pop-to finds its state in the stack; the row
    // that has to push it instead expects false.
    bool expectedReturn;
    // 0 stands for an empty stack, where GetTop gives null.
    int expectedTopSlot;
    std::size_t expectedDepth;
};

// Runs each row on a fresh stack. The logs also show the arguments: a replaced state gets Exit(1),
// one removed by a pop-to gets Exit(0); a state entered gets ActivatePage(0), one resumed gets
// ActivatePage(1).
TEST_F(StateStackTest, AppliesEachRequestKindOnTheNextUpdate) {
    const std::vector<RequestCase> cases = {
        {"first change pushes", {}, 0, false, 1, {"S2.Enter", "S2.ActivatePage(0)"}, 0, false, 2, 1},
        {"change replaces the top",
         {1},
         0,
         false,
         2,
         {"S2.Exit(1)", "S5.Enter", "S5.ActivatePage(0)"},
         2,
         false,
         5,
         1},
        {"push flag pushes over the top",
         {1},
         3,
         false,
         4,
         {"S2.Suspend", "S3.Enter", "S3.ActivatePage(0)", "P1.Activate"},
         1,
         false,
         3,
         2},
        {"pop-to a state in the stack resumes it",
         {1, 4},
         3,
         true,
         1,
         {"S3.Exit(0)", "P1.Deactivate", "S2.Resume", "S2.ActivatePage(1)"},
         4,
         true,
         2,
         1},
        {"pop-to a state not in the stack empties it and pushes",
         {1},
         0,
         true,
         33,
         {"S2.Exit(0)", "S1.Enter", "S1.ActivatePage(0)"},
         4,
         false,
         1,
         1},
        // Pending id 0 means none: the current id stays.
        {"change to id 0 pops without a push", {1}, 0, false, 0, {"S2.Exit(1)"}, 2, false, 0, 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand to restore and rebuild the fixture between rows. The pair stays balanced:
        // this first undoes the SetUp done by gtest, and the last SetUp is undone by gtest's
        // TearDown.
        TearDown();
        SetUp();
        // Has to come after SetUp, which clears the push flags, and before the earlier ids are
        // entered, since the pop-to row needs S3 pushed over S2 to have depth 2.
        if (c.pushSlot) sGameStates[c.pushSlot].push = true;
        for (int id : c.before) enter(id);
        if (c.popTo)
            stack().RequestPopTo(c.id);
        else
            stack().RequestChange(c.id, false);
        EXPECT_EQ(stack().GetRequestKind(), c.expectedKind);
        EXPECT_EQ(stack().GetPendingId(), c.id);
        EXPECT_TRUE(gLog.empty()) << "nothing applied before Update";
        EXPECT_EQ(stack().Update(), c.expectedReturn);
        EXPECT_EQ(gLog, c.log);
        // Id 0 leaves the current id at the last one entered, so that row expects 1 although the
        // stack is empty.
        EXPECT_EQ(stack().GetCurrentId(), c.id == 0 ? c.before.back() : c.id);
        EXPECT_EQ(stack().GetRequestKind(), StateStack::None);
        EXPECT_EQ(stack().GetTop(), c.expectedTopSlot ? &state(c.expectedTopSlot) : nullptr);
        EXPECT_EQ(stack().GetDepth(), c.expectedDepth);
        gLog.clear();
        EXPECT_FALSE(stack().Update()) << "a request is applied once";
        EXPECT_TRUE(gLog.empty());
    }
}

// The screen has to be observed during the change, because for most ids it is hidden again when
// Update returns. Id 38 is the one row that uses the race variant and stays up afterwards.
TEST_F(StateStackTest, ShowsTheLoadingScreenByStateIdAndHidesItAfterTheChangeExceptForTheRaceStart) {
    struct Case {
        int id;
        bool shown;        // while the new state enters
        bool raceVariant;
        bool shownAfter;   // after the change
    };
    const Case cases[] = {
        {2, false, false, false}, {3, true, false, false},  {4, true, false, false},  {33, true, false, false},
        {37, true, false, false}, {38, true, true, true},   {39, true, false, false}, {40, false, false, false},
        {42, false, false, false}, {46, false, false, false}, {48, false, false, false}, {49, true, false, false},
        {55, true, false, false},
    };
    // Filled by the onEnter hooks, which capture both by reference and run inside Update.
    bool shownOnEnter = false;
    bool raceOnEnter = false;
    for (int i = 1; i < kGameStateCount; ++i)
        state(i).onEnter = [&] {
            shownOnEnter = GetLoadingScreenRecord().shown;
            raceOnEnter = GetLoadingScreenRecord().raceVariant;
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // From id 1 (S2): no loading screen for it, and one left up is hidden.
        enter(1);
        EXPECT_FALSE(GetLoadingScreenRecord().shown);
        // Entering S2 ran the hook too; clearing the values keeps them from passing for those of
        // the tested id.
        shownOnEnter = raceOnEnter = false;
        stack().RequestChange(c.id, false);
        stack().Update();
        EXPECT_EQ(shownOnEnter, c.shown);
        EXPECT_EQ(raceOnEnter, c.raceVariant);
        EXPECT_EQ(GetLoadingScreenRecord().shown, c.shownAfter);
    }
    enter(1);
    // The record is not part of the stack, so the fixture's TearDown does not reset it.
    ResetLoadingScreen();
}

// S3 is pushed while id 1 is current and receives that 1. S2 was entered on an empty stack and
// keeps 0.
TEST_F(StateStackTest, PushedStateGetsTheCurrentIdAsParameter) {
    sGameStates[3].push = true;
    enter(1);
    stack().RequestChange(4, false);
    stack().Update();
    EXPECT_EQ(state(3).GetRequestParameter(), 1);
    EXPECT_EQ(state(2).GetRequestParameter(), 0);
}

// There is one pending request, not a queue: id 2 is overwritten by 33, so S5 is not entered.
TEST_F(StateStackTest, SecondRequestInAFrameReplacesTheFirst) {
    enter(1);
    stack().RequestChange(2, false);
    stack().RequestChange(33, false);
    stack().Update();
    EXPECT_EQ(gLog, (std::vector<std::string>{"S2.Exit(1)", "S1.Enter", "S1.ActivatePage(0)"}));
    EXPECT_EQ(stack().GetCurrentId(), 33);
    EXPECT_EQ(stack().GetTop(), &state(1));
}

// Ids 3 and 9 share the object S3, so going from one to the other needs no Exit or Enter and does
// not wait for Update. The request for id 1 made before it remains pending.
TEST_F(StateStackTest, ChangeToIdOfTopObjectOnlySwitchesTheCurrentId) {
    enter(3);
    EXPECT_EQ(state(3).GetPage(), &page(1));
    // A pending request stays when the change goes to the object already on top.
    stack().RequestChange(1, false);
    stack().RequestChange(9, true);
    EXPECT_EQ(stack().GetCurrentId(), 9) << "at once";
    EXPECT_EQ(stack().GetPendingId(), 1);
    // The page does not switch yet; the flag leaves that to the state's next update.
    EXPECT_TRUE(state(3).GetFlags() & BaseState::FlagReactivatePage);
    EXPECT_TRUE(gLog.empty()) << "no Exit or Enter";

    // Without reactivate the page stays until the state activates it itself.
    stack().RequestChange(1, false);
    stack().ManageInstance()->RequestChange(4, false);
    EXPECT_EQ(state(3).GetPage(), &page(1));
}

// Follows the reactivate flag through UpdateTop: the state runs ActivatePage(0), the old page is
// deactivated, the new one activated and the flag cleared. No page update appears in the logs
// because the scene of S3 is not loaded here.
TEST_F(StateStackTest, ReactivateSwitchesThePageAtTheNextStateUpdate) {
    enter(3);
    stack().RequestChange(9, true);
    stack().UpdateTop(16);
    EXPECT_EQ(gLog, (std::vector<std::string>{"S3.ActivatePage(0)", "P1.Deactivate", "P20.Activate"}));
    EXPECT_EQ(state(3).GetPage(), &page(20));
    EXPECT_EQ(state(3).GetFlags(), 0u);

    // The same page again: activated again only when it asks for it.
    gLog.clear();
    // Ids 9 and 10 share page 20, so the state runs ActivatePage but the page is left alone.
    stack().RequestChange(10, true);
    stack().UpdateTop(16);
    EXPECT_EQ(gLog, (std::vector<std::string>{"S3.ActivatePage(0)"}));
    gLog.clear();
    page(20).needsReactivate = true;
    // The same page now goes through Deactivate and Activate, in that order, as if it were a
    // different one.
    stack().RequestChange(9, true);
    stack().UpdateTop(16);
    EXPECT_EQ(gLog, (std::vector<std::string>{"S3.ActivatePage(0)", "P20.Deactivate", "P20.Activate"}));
}

// The first update hands the page 1 in place of the 16 passed in; from the second on the real step
// arrives, here 17.
TEST_F(StateStackTest, FirstUpdateAfterEnterGivesThePageOneMillisecond) {
    enter(49);
    stack().UpdateTop(16);
    stack().UpdateTop(17);
    EXPECT_EQ(gLog, (std::vector<std::string>{"P17.Update(1)", "P17.Update(17)"}));
}

// Id 3 names a scene that nothing has loaded, so the page gets no Update, not even the first one
// of 1 millisecond.
TEST_F(StateStackTest, PageOfAStateWithAnUnloadedSceneIsNotUpdated) {
    enter(3);
    stack().UpdateTop(16);
    EXPECT_TRUE(gLog.empty());
}

// The old page is deactivated as part of the old state's Exit, before the new state enters.
TEST_F(StateStackTest, ExitDeactivatesThePage) {
    enter(49);
    stack().RequestChange(1, false);
    stack().Update();
    EXPECT_EQ(gLog, (std::vector<std::string>{"S1.Exit(1)", "P17.Deactivate", "S2.Enter", "S2.ActivatePage(0)"}));
}

TEST_F(StateStackTest, ForwardsInputToTheTopAndItsPage) {
    // With no state on top UpdateTop returns false and the other calls do nothing; with one it
    // returns true, as checked below.
    EXPECT_FALSE(stack().UpdateTop(16));
    stack().RenderTop();
    stack().TouchTop(0, 1, 2, 3);
    stack().KeyTop(0, 5);
    stack().FlashEventTop("buttonClick", nullptr);
    stack().FlashMouseEventTop(nullptr);
    EXPECT_TRUE(gLog.empty()) << "an empty stack forwards nothing";

    enter(49);
    stack().RenderTop();
    stack().TouchTop(0, 10, 20, 3);
    stack().KeyTop(2, 512);
    stack().FlashEventTop("buttonClick", nullptr);
    // Arrives at the page as OnFlashCall. The camera event after it is sent to the state directly,
    // not through the stack.
    stack().FlashMouseEventTop(nullptr);
    state(1).OnCameraEvent(false);
    EXPECT_TRUE(stack().UpdateTop(16));
    EXPECT_EQ(gLog, (std::vector<std::string>{"P17.Render", "P17.OnTouch(0,10,20,3)", "P17.OnKey(2,512)",
                                              "P17.OnFlashEvent(buttonClick)", "P17.OnFlashCall",
                                              "P17.OnCameraEvent", "P17.Update(1)"}));
}

// With both push flags set, ids 1, 4 and 33 pile up as S2, S3, S1. PopAll exits them from the top
// down with Exit(1) and does not resume the states it uncovers on the way.
TEST_F(StateStackTest, PopAllExitsEveryStateAsASinglePop) {
    sGameStates[3].push = true;
    sGameStates[1].push = true;
    enter(1);
    enter(4);
    enter(33);
    stack().PopAll();
    EXPECT_EQ(gLog, (std::vector<std::string>{"S1.Exit(1)", "S3.Exit(1)", "P1.Deactivate", "S2.Exit(1)"}));
    EXPECT_EQ(stack().GetTop(), nullptr);
}

// S5 asks for id 33 while Update is still applying id 2. That request must neither be wiped when
// Update finishes nor be applied in the same call; the second Update carries it out.
TEST_F(StateStackTest, RequestMadeWhileEnteringIsKeptForTheNextFrame) {
    state(5).requestOnEnter = 33;
    enter(1);
    stack().RequestChange(2, false);
    stack().Update();
    EXPECT_EQ(stack().GetTop(), &state(5));
    EXPECT_EQ(stack().GetPendingId(), 33);
    EXPECT_EQ(stack().GetRequestKind(), StateStack::Replace);
    stack().Update();
    EXPECT_EQ(stack().GetTop(), &state(1));
    EXPECT_EQ(stack().GetCurrentId(), 33);
}

TEST_F(StateStackTest, RefusesIdsOutsideTheTable) {
    qxtest::RecordingLogger logger;
    enter(1);
    // The ids just below and just past the table, and one far outside. Three ids with two requests
    // each give the 6 log messages counted below.
    for (int id : {-1, kStateCount, 1000}) {
        stack().RequestChange(id, true);
        stack().RequestPopTo(id);
    }
    EXPECT_EQ(logger.count("StateStack: no state"), 6);
    EXPECT_EQ(stack().GetRequestKind(), StateStack::None);
    EXPECT_EQ(stack().GetCurrentId(), 1);
    EXPECT_FALSE(stack().Update());
}

// The names come from the row of the current id, so the same state object can report other values
// when the id changes.
TEST_F(StateStackTest, SceneAndVideoFollowTheCurrentId) {
    enter(3);
    BaseState& menu = state(3);
    EXPECT_STREQ(menu.GetSceneName(), "Garage.bdae");
    EXPECT_TRUE(menu.HasScene());
    EXPECT_TRUE(menu.SceneNeedsLoad());
    // Id 55 belongs to S3 too, so it becomes current at once; its row names the same scene.
    stack().RequestChange(55, false);
    EXPECT_STREQ(menu.GetSceneName(), "Garage.bdae");
    enter(2);
    EXPECT_STREQ(state(5).GetVideoName(), "LOGO_Korvalis_iPhone_480x320.m4v");
    EXPECT_FALSE(state(5).HasScene());
    enter(49);
    EXPECT_EQ(state(1).GetVideoName(), nullptr);
    enter(38);
    EXPECT_STREQ(state(4).GetSceneName(), "TRACK_SCENE");
}

// Walks the table by ranges with both ends included. stateObject is the slot in sGameStates: ids 3
// to 32 all use slot 3, for example.
TEST(StateInfoTable, RaceKindsAndStateObjectsByIdRanges) {
    struct Range {
        int first, last, raceKind, stateObject;
    };
    const Range ranges[] = {
        {0, 0, 0, 0},   {1, 1, 0, 2},   {2, 2, 0, 5},   {3, 32, 0, 3},  {33, 34, 0, 1}, {35, 37, 0, 3},
        {38, 41, 1, 4}, {42, 42, 2, 4}, {43, 44, 4, 4}, {45, 46, 2, 4}, {47, 47, 3, 4}, {48, 48, 1, 4},
        {49, 53, 0, 1}, {54, 54, 0, 2}, {55, 55, 0, 3},
    };
    // Counts the rows visited, so a gap in the ranges or a row added to the table shows up as a
    // difference from kStateCount.
    int covered = 0;
    for (const Range& r : ranges) {
        for (int id = r.first; id <= r.last; ++id, ++covered) {
            SCOPED_TRACE(id);
            EXPECT_EQ(sStateInfoTable[id].raceKind, r.raceKind);
            EXPECT_EQ(sStateInfoTable[id].stateObject, r.stateObject);
            EXPECT_FALSE(sStateInfoTable[id].lock);
            const char* scene = sStateInfoTable[id].scene;
            // Scenes are compared for slots 3 and 4 alone; rows of slot 1 differ among themselves,
            // such as "NewGarage.bdae" for id 33 and "NO_LOADED_SCENE" for 52.
            if (r.stateObject == 4)
                EXPECT_STREQ(scene, "TRACK_SCENE");
            else if (r.stateObject == 3)
                EXPECT_STREQ(scene, "Garage.bdae");
        }
    }
    EXPECT_EQ(covered, kStateCount);
}

TEST(StateInfoTable, SpotChecksOfRows) {
    struct Row {
        int id, page, camera, movieSet, pickSet;
        const char* scene;
    };
    const Row rows[] = {
        {3, 1, 1, 2, 0, "Garage.bdae"},      {9, 20, 4, 6, 0, "Garage.bdae"},     {13, 5, 5, 11, 1, "Garage.bdae"},
        {16, 29, 5, 12, 1, "Garage.bdae"},   {21, 24, 8, 17, 0, "Garage.bdae"},   {24, 33, 8, 19, 0, "Garage.bdae"},
        {30, 33, 2, 21, 0, "Garage.bdae"},   {33, 2, 12, 25, 0, "NewGarage.bdae"}, {34, 3, 15, 26, 0, "NewGarage.bdae"},
        {36, 32, 2, 41, 0, "Garage.bdae"},   {38, 6, 17, 28, 0, "TRACK_SCENE"},   {44, 12, 13, 34, 0, "TRACK_SCENE"},
        {48, 16, 15, 35, 0, "TRACK_SCENE"},  {52, 30, 0, 39, 0, "NO_LOADED_SCENE"}, {55, 1, 0, 0, 0, "Garage.bdae"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const StateInfo& info = sStateInfoTable[r.id];
        EXPECT_EQ(info.page, r.page);
        EXPECT_EQ(info.camera, r.camera);
        EXPECT_EQ(info.movieSet, r.movieSet);
        EXPECT_EQ(info.pickSet, r.pickSet);
        EXPECT_STREQ(info.scene, r.scene);
    }
    for (int id = 0; id < kStateCount; ++id)
        if (id != 2) EXPECT_EQ(sStateInfoTable[id].video, nullptr) << id;
    // The lookup function checks its range, which indexing the table directly does not;
    // kStateCount is one past the last valid id, 55.
    EXPECT_EQ(GetStateInfo(-1), nullptr);
    EXPECT_EQ(GetStateInfo(kStateCount), nullptr);
}

// A row has six slots: slot n keeps its use state at index 6 + n and its screen code at 12 + n.
// Positive codes select a screen node; -1 to -4 are placement codes, of which -2, -3 and -4 each
// have a test function of their own. Slots -1 and 6 lie outside and give null, 0 or false.
TEST(MenuDataLookups, ScreenCodesOfAMovieSetRow) {
    // Slot screen codes: 1, 9, -1, -2, -3, -4; slot use states 10 to 15.
    int32_t row[18] = {1, 2, 0, 0, 0, 0, 10, 11, 12, 13, 14, 15, 1, 9, -1, -2, -3, -4};
    struct Case {
        int slot;
        const char* name;
        int kind;
        bool placement, code2, code3, code4;
    };
    const Case cases[] = {
        {0, "MenuFlash_Screen_node03", 1, false, false, false, false},
        {1, "MenuFlashScreenSound_node", 0, false, false, false, false},
        {2, nullptr, 0, true, false, false, false},
        {3, nullptr, 0, true, true, false, false},
        {4, nullptr, 0, true, false, true, false},
        {5, nullptr, 0, true, false, false, true},
        {6, nullptr, 0, false, false, false, false},
        {-1, nullptr, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        if (c.name)
            EXPECT_STREQ(GetSwfScreenNodeName(row, c.slot), c.name);
        else
            EXPECT_EQ(GetSwfScreenNodeName(row, c.slot), nullptr);
        EXPECT_EQ(GetSwfScreenNodeKind(row, c.slot), c.kind);
        EXPECT_EQ(IsSwfPlacementCode(row, c.slot), c.placement);
        EXPECT_EQ(IsSwfScreenCode2(row, c.slot), c.code2);
        EXPECT_EQ(IsSwfScreenCode3(row, c.slot), c.code3);
        EXPECT_EQ(IsSwfScreenCode4(row, c.slot), c.code4);
    }
    // Slot 2 maps to index 8. The result points into the row itself, so the write through it
    // changes the row.
    ASSERT_EQ(GetSwfUseStateRef(row, 2), &row[8]);
    *GetSwfUseStateRef(row, 2) = 99;
    EXPECT_EQ(row[8], 99);
    EXPECT_EQ(GetSwfUseStateRef(row, 6), nullptr);

    // A code past the screen-node table names nothing.
    row[12] = 10;
    EXPECT_EQ(GetSwfScreenNodeName(row, 0), nullptr);
    EXPECT_EQ(GetSwfScreenNodeKind(row, 0), 0);
}

} // namespace

}  // namespace state_stack_test
