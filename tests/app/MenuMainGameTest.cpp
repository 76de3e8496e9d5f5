// The main menu state over the sample movies and the garage scene, its garage cars made by a car
// factory double: the button table, the back table, the quick race start, gift notifications, the
// text keyboard's fields, the scene set-up, the hidden tap sequences, the first-language screen,
// the menu natives and the garage's browsing, turntable and camera.
#include "game/core/SwfGameSupport.h"

#include "core/DebugKeys.h"
#include "core/GameEffects.h"
#include "core/GamePage.h"
#include "core/ItemManagers.h"
#include "core/StateFactory.h"
#include "core/ScreenLayout.h"
#include "core/StateStack.h"
#include "app/AppShell.h"
#include "app/TextEntry.h"
#include "app/GameApp.h"
#include "menus/FlashDataBase.h"
#include "menus/GS_MenuMain.h"
#include "menus/GarageLoader.h"
#include "menus/GarageManager.h"
#include "menus/MenuNatives.h"
#include "menus/StoreNatives.h"
#include "menus/MenuPilot.h"
#include "menus/MenuPanels.h"
#include "menus/MenuPages.h"
#include "menus/MultiplayerPages.h"
#include "swfplayer/as_array.h"
#include "swfplayer/as_object.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "menus/TuningKits.h"
#include "sound/SoundManager.h"
#include "swfplayer/as_function.h"
#include "swfplayer/character.h"
#include "swfplayer/sprite_instance.h"
#include "net/CMatchmaker.h"
#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"
#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/NetGameBridge.h"
#include "net/NetworkManager.h"
#include "net/NetworkNatives.h"
#include "profile/CareerManager.h"
#include "menus/AStorePage.h"
#include "menus/StoreAlerts.h"
#include "app/Alerts.h"
#include "app/ViewInput.h"
#include "profile/IAPGlue.h"
#include "profile/StoreGlobals.h"
#include "profile/StoreHooks.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/DeviceDetailSettings.h"
#include "render/GameRenderHooks.h"
#include "render/GameSceneManager.h"
#include "render/PostEffectManager.h"
#include "track/MenuScene.h"
#include "track/SceneCamera.h"
#include "track/TrackList.h"

#include "app/Connectivity.h"
#include "platform/device/Documents.h"
#include "platform/net/Connectivity.h"
#include "support/TestSupport.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "swfplayer/as_environment.h"
#include "swfplayer/as_native.h"
#include "zorvikTask.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"
#include "IDevice.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>

// Gives the tests direct access to the sorted car list, the pitch and the zoom distance of the
// menu. Values written here pass none of the menu's own checks, so the browsing test can choose
// the list's length and the zoom test can start beyond the limits.
struct GS_MenuMainAccess {
    // The menu keeps owning the list: the old array is freed with delete[] and the new one comes
    // from new[], so the menu can release it in the same way. The entries repeat from 0 after 44;
    // a count of 30 gives the car indices 0 to 29 in order.
    static void SetSorted(GS_MenuMain& m, int32_t count) {
        delete[] m.m_sortedCars;
        m.m_sortedCars = new int32_t[count];
        for (int32_t i = 0; i < count; ++i) m.m_sortedCars[i] = i % 45;
        m.m_sortedCount = count;
    }
    static float Pitch(GS_MenuMain& m) { return m.m_pitch; }
    // No clamp is applied here. The caller runs a frame afterwards, and that frame's update brings
    // the distance back between the limits of the car shown.
    static void SetZoom(GS_MenuMain& m, int32_t zoom) { m.m_zoomDistance = zoom; }
};

// Everything below stays inside this file when unity builds join test files.
namespace menu_main_game_test {

using namespace swfgametest;

// A garage car without a model. It keeps what the menu last asked of it in plain fields, so a test
// can read the visibility, the yaw and the number of placings instead of looking at a scene. The
// name and the frame flags are ignored.
class TestCar final : public MenuCar {
public:
    // Construction and destruction keep a running count of live cars, whoever owns them. After the
    // garage is unloaded the fixture's TearDown expects the count back at 0, which shows both a
    // leaked car and one deleted twice.
    explicit TestCar(int32_t index) : carIndex(index) { ++sLive; }
    ~TestCar() override { --sLive; }
    void SetNodeVisible(bool v) override { nodeVisible = v; }
    void SetBodyVisible(bool v) override { bodyVisible = v; }
    void SetNodeName(const char*) override {}
    void AttachToScene() override { attached = true; }
    void DetachFromScene() override { attached = false; }
    // The node passed in is not looked at; the calls are counted. A count, unlike a flag, tells a
    // second placing of the same car from the first one.
    void PlaceAt(zorvik::scene::ISceneNode*) override { ++placed; }
    void SetYaw(float angle) override { yaw = angle; }
    void ClearFrameFlags() override {}
    // Null until a test sets the field. The car selection drawing depends on this: with a null
    // node nothing appears in the movie's character, with the garage's red body the car is drawn
    // there.
    zorvik::scene::ISceneNode* GetNode() override { return node; }
    static int sLive;
    zorvik::scene::ISceneNode* node = nullptr;
    int32_t carIndex;
    bool nodeVisible = false, bodyVisible = false, attached = false;
    int placed = 0;
    float yaw = 0.f;
};
// Static, so it carries over from test to test within the process. A car left alive by one test
// would also make the checks of the following tests fail.
int TestCar::sLive = 0;

// Makes the cars for the garage loader. The object is a member of the fixture, so the loader's
// pointer to it has to be cleared before the fixture goes away.
class TestFactory final : public MenuCarFactory {
public:
    // The caller receives the new car and has to delete it. The flag that could stop a build is
    // ignored, so a build started by the loader is carried to its end and yields a car.
    MenuCar* Build(int32_t carIndex, const std::atomic<bool>*) override { return new TestCar(carIndex); }
};

// Base of the menu tests: a running game with a temporary documents folder, one worker thread, the
// recording car factory and profile slot 1 selected. Tests move between states with enter, run
// single frames with frame and read what a handler asked for with requested.
class MenuMain : public SwfGameTest {
public:
    using SwfGameTest::m_game;
protected:
    // The order counts. The shell is there before the game starts, the documents path is switched
    // before a profile slot is selected, and the worker thread and the factory are ready before a
    // state can load garage cars.
    void SetUp() override {
        // The game reaches the shell as it does in the program.
        InstallAppShell();
        SwfGameTest::SetUp();
        // The earlier path is kept for TearDown. From here on the profile files go to the
        // temporary folder, which is what lets profileSaved judge a save by the mere presence of a
        // file.
        m_savedDocuments = platform::device::documentsPath();
        platform::device::setDocumentsPath(m_documents.path().string());
        zorvik::task::startWorkerThreads(1);
        GarageLoader::Get().SetFactory(&m_factory);
        m_game->GetProfileManager()->SelectSlot(1);
        // A language has to be set, because entering state 5 without one leads to the
        // first-language screen, state 36, instead.
        GetCurrentProfile()->SetLanguage(1);
        m_game->m_nDeviceModel = 0;
        // A global that outlives a test. It starts from 0 so that a value left by an earlier test
        // cannot pass for one set by the button under test.
        sPurchaseSource = 0;
        // The menu object is taken from entry 3 of the state table and belongs to that table. The
        // fixture just borrows it, so it is unloaded in TearDown but not deleted.
        menu = dynamic_cast<GS_MenuMain*>(sGameStates[3].state);
        ASSERT_NE(menu, nullptr);
    }
    // Undoes SetUp from the inside out: states popped, garage unloaded, factory withdrawn, workers
    // ended, documents path restored, and the game last. The network flag is cleared first, since
    // several menu actions refuse to work during a network game.
    void TearDown() override {
        // Looks the clock up without creating one; a test that never touched the network clock
        // leaves nothing to reset.
        if (CNetworkClock* clock = CNetworkClock::FindInstance()) clock->SetNetworkGameActive(false);
        stack().PopAll();
        menu->UnloadGarage();
        GarageLoader::Get().SetFactory(nullptr);
        // Counted after the states are popped and the garage is unloaded, when no owner of a car
        // is left. Any earlier, the car on show and its cached neighbours would still count.
        EXPECT_EQ(TestCar::sLive, 0) << "every garage car was deleted";
        // The queue is told to quit before the threads are joined, because the join waits for the
        // workers to come to an end.
        zorvik::task::CTaskQueue::instance().quit();
        zorvik::task::joinWorkerThreads();
        platform::device::setDocumentsPath(m_savedDocuments);
        SwfGameTest::TearDown();
    }
    StateStack& stack() { return *m_game->GetStateStack(); }
    // One turn of the main loop. The stack's update comes first, so a state change asked for in
    // the last frame takes effect before the game is updated. At the default 34 ms, 100 calls make
    // 3.4 seconds of game time.
    void frame(int dtMs = 34) {
        stack().Update();
        m_game->Update(dtMs);
    }
    // Brings the game into a state and finishes the garage set-up there, so that a test starts
    // with the scene settled. When the garage is already set up the closing loop ends at once.
    void enter(int id) {
        m_game->ChangeState(id, true, false);
        stack().Update();
        // If the change through the game did not end in the wanted state, the state is requested
        // from the stack itself and carried out by a second update.
        if (stack().GetCurrentId() != id) {
            stack().RequestChange(id, true);
            stack().Update();
        }
        m_game->Update(1);
        // An assertion in a helper leaves the helper alone, not the test. The test is marked as
        // failed but goes on with its next statement.
        ASSERT_EQ(stack().GetCurrentId(), id);
        // The scene set-up's four steps.
        for (int n = 0; n < 4 && menu->IsSceneReady(); ++n) m_game->Update(1);
    }
    // The state asked for while running the handler: the pending request, else the current id
    // when it changed, else -1.
    int requested(const std::function<void()>& handler) {
        // The current state is noted before the handler runs, so that a change made at once,
        // without a pending request, can be told from no change.
        const int before = stack().GetCurrentId();
        handler();
        // A pending request wins over a change already made. It is reported but not carried out:
        // callers run the stack's update before the next call, since a request left over would be
        // taken for the next handler's.
        if (stack().GetRequestKind() != StateStack::None) return stack().GetPendingId();
        // Covers handlers whose change is complete when they return, for instance because they ran
        // a frame themselves. A change to the state already current reads as -1 here.
        return stack().GetCurrentId() != before ? stack().GetCurrentId() : -1;
    }
    // Shows the car at the position and waits for the loader.
    void showCarAt(int32_t position) {
        // The position is an index into the sorted list, so that list has to exist first. The
        // loader is then run until idle and the finished car taken over, which leaves a car on
        // show when the helper returns whether it was cached or had to be built.
        menu->EnsureSortedCars();
        menu->SetPosition(position);
        menu->ShowCar();
        GarageLoader::PumpUntilIdle();
        menu->TakeOverReadyCar();
        ASSERT_NE(menu->GetShownMenuCar(), nullptr);
    }
    CarManager& cars() { return *m_game->GetCarManager(); }
    // Gives the car's index in the catalogue, not its position in the garage order. The cast holds
    // because the installed factory makes TestCar objects; without a car on show the result is -1.
    int32_t shownIndex() {
        auto* car = static_cast<TestCar*>(menu->GetShownMenuCar());
        return car ? car->carIndex : -1;
    }
public:
    // Answers whether the file of slot 1 exists, not what it contains or when it was written. It
    // says something about the code under test only after forgetSave has removed the earlier file.
    bool profileSaved() { return std::filesystem::exists(m_documents.file("profile1.sav")); }
    // The disk brought to what the game holds, then the file removed: a save seen afterwards is
    // one the code under test made (a change of page saves only what changed).
    void forgetSave() {
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
        // Removing a file that is not there is no error, so this works as well when nothing has
        // been saved yet.
        std::filesystem::remove(m_documents.file("profile1.sav"));
    }
    FlashDataBase& flash() { return *FlashDataBase::ManageInstance(); }
    // Counts the reports of event 1661 whose second value is the one asked for. Returning a count
    // instead of a flag lets the test demand exactly one report per button press.
    int tracked(const TrackingRecorder& r, int value) {
        int n = 0;
        // The number of values is checked before the second one is read, because the recorder also
        // holds calls with fewer values.
        for (const auto& call : r.Calls())
            if (call.eventId == 1661 && call.values.size() >= 2 && call.values[1].i == value) ++n;
        return n;
    }

    GS_MenuMain* menu = nullptr;

protected:
    qxtest::TempDir m_documents;
    std::string m_savedDocuments;
    TestFactory m_factory;
};

// Runs each button number in the state where it is pressed and compares the state asked for, the
// purchase source and the menu level. The reports and the numbers without effect follow in their
// own loops.
TEST_F(MenuMain, TheButtonTable) {
    enter(5);
    // One press and what it must leave behind. The optional check covers effects that have no
    // column of their own, such as the race type or a flag of the game.
    struct Row {
        int state;
        int button;
        int wanted;            // state asked for, -1 none
        int purchaseSource;    // -1 unchanged
        int menuLevel;         // -2 unchanged
        std::function<void(MenuMain&)> check;
    };
    // The same number can act differently by state, so the state is part of the row. Button 104,
    // for example, leads from 26 to 5, from 27 to 14, from 30 to 20 and from 22 to 9, while 96
    // acts in state 6 and does nothing in state 11.
    const Row rows[] = {
        {5, 0, 11, -1, -2, [](MenuMain& t) { EXPECT_EQ(t.m_game->m_nRaceType, 0); }},
        {5, 11, -1, -1, -2, [](MenuMain& t) { EXPECT_TRUE(t.menu->m_joinPending); }},
        {5, 12, 18, -1, -2, nullptr},
        {5, 18, -1, -1, -2, [](MenuMain& t) { EXPECT_FALSE(t.m_game->m_bUseSavedCredentials); }},
        {5, 20, 33, -1, -2, [](MenuMain&) {
             ASSERT_NE(GarageManager::FindInstance(), nullptr);
             EXPECT_TRUE(GarageManager::FindInstance()->IsSetUpPending()) << "the showroom is prepared";
         }},
        {5, 23, 21, -1, -2, nullptr},
        // The store buttons open the store page on their tab.
        {5, 24, 22, 1781, -2, [](MenuMain&) { EXPECT_EQ(sAStoreType, -1); }},
        {5, 25, 22, 1782, -2, [](MenuMain& t) {
             EXPECT_FALSE(t.m_game->m_bStoreTabFlag);
             EXPECT_EQ(sAStoreType, 1);
         }},
        {5, 26, 24, 1783, -2, [](MenuMain& t) { EXPECT_TRUE(t.m_game->m_bStoreTabFlag); }},
        {5, 28, -1, 1780, 0, nullptr},
        {5, 29, -1, 1780, 1, nullptr},
        {5, 30, -1, 1785, 2, nullptr},
        {5, 32, 22, -1, -2, nullptr},
        {5, 33, 9, -1, 0, nullptr},
        {5, 34, 35, -1, -2, nullptr},
        {5, 57, 13, -1, -2, [](MenuMain& t) { EXPECT_EQ(t.m_game->m_nRaceType, 0); }},
        {5, 59, 13, -1, -2, [](MenuMain& t) { EXPECT_EQ(t.m_game->m_nRaceType, 5); }},
        {5, 62, 13, -1, -2, [](MenuMain& t) { EXPECT_EQ(t.m_game->m_nRaceType, 2); }},
        {5, 64, 13, -1, -2, [](MenuMain& t) { EXPECT_EQ(t.m_game->m_nRaceType, 9); }},
        {5, 65, 37, -1, -2, nullptr},
        {18, 67, 19, -1, -2, nullptr},
        {14, 68, 15, -1, -2, nullptr},
        {5, 68, -1, -1, -2, nullptr},
        {5, 85, 17, 1785, -2, nullptr},
        {6, 96, 5, -1, -2, [](MenuMain& t) { EXPECT_TRUE(t.profileSaved()); }},
        {11, 96, -1, -1, -2, nullptr},
        {7, 97, 5, -1, -2, [](MenuMain& t) { EXPECT_TRUE(t.profileSaved()); }},
        {5, 98, 6, -1, -2, nullptr},
        {5, 99, 7, -1, -2, nullptr},
        {6, 99, -1, -1, -2, nullptr},
        {6, 102, 5, -1, -2, nullptr},
        {5, 100, 22, 1781, -2, [](MenuMain&) { EXPECT_EQ(sAStoreType, 0); }},
        {5, 101, 22, 1781, -2, [](MenuMain&) { EXPECT_EQ(sAStoreType, 1); }},
        {26, 104, 5, -1, -2, nullptr},
        {27, 104, 14, 1787, -2, nullptr},
        {30, 104, 20, -1, -2, nullptr},
        {22, 104, 9, -1, -2, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "button " << row.button << " in state " << row.state);
        // Entered anew for each row, because the row before has usually led away. A car is then
        // put on show, so that buttons which look at the shown car have one.
        enter(row.state);
        showCarAt(0);
        sPurchaseSource = 0;
        // The value -2 is not set by any row's button, so it marks the level as untouched. A
        // button that writes 0, as 28 and 33 do, is thereby told from one that leaves the level
        // alone.
        menu->m_menuLevel = -2;
        // Done after entering the state and showing the car, so that a file found by a row's check
        // was written by the button and not on the way there.
        forgetSave();
        TrackingRecorder tracking;
        EXPECT_EQ(requested([&] { menu->OnButton(row.button); }), row.wanted);
        EXPECT_EQ(sPurchaseSource, row.purchaseSource < 0 ? 0 : row.purchaseSource);
        EXPECT_EQ(menu->m_menuLevel, row.menuLevel);
        if (row.check) row.check(*this);
        // Carries out the request the button left. Without this the next row's call of requested
        // would find it still pending and report the wrong state.
        stack().Update();
    }

    // Tracking of the buttons that report.
    enter(5);
    const std::pair<int, int> reports[] = {{20, 20231}, {23, 20230}, {65, 20229}, {25, 1790}, {26, 1791},
                                           {28, 1789},  {29, 1794},  {30, 1796},  {100, 1793}, {101, 1788}};
    // Pairs a button with the value it reports. The state is entered again for each pair, as most
    // of these buttons lead away from it, and the recorder is created after that so that reports
    // from entering do not count.
    for (const auto& [button, value] : reports) {
        enter(5);
        TrackingRecorder tracking;
        menu->OnButton(button);
        EXPECT_EQ(tracked(tracking, value), 1) << "button " << button;
    }

    // The numbers that do nothing: nothing asked for, nothing changed.
    std::vector<int> idle = {1, 2, 4, 10, 14, 15, 27, 31, 52, 66, 86, 87, 88, 91, -1, 120, 500, -50};
    // Stops at 50, since 51 is the back button with a table of its own. The ranges below likewise
    // pass over numbers that have an effect elsewhere, such as 53 to 57 and 85.
    for (int n = 35; n <= 50; ++n) idle.push_back(n);
    for (int n = 69; n <= 72; ++n) idle.push_back(n);
    for (int n = 74; n <= 84; ++n) idle.push_back(n);
    for (int n = 105; n <= 118; ++n) idle.push_back(n);
    enter(5);
    for (int n : idle) {
        SCOPED_TRACE(testing::Message() << "button " << n);
        const int32_t money = GetCurrentProfile()->m_money;
        const int32_t car = GetCurrentProfile()->m_selectedCarId;
        TrackingRecorder tracking;
        sPurchaseSource = 0;
        menu->m_menuLevel = -1;
        // The handler runs once inside this call; the expectations after it compare money,
        // selected car, purchase source and level with the values taken just before the press.
        EXPECT_EQ(requested([&] { menu->OnButton(n); }), -1);
        EXPECT_EQ(GetCurrentProfile()->m_money, money);
        EXPECT_EQ(GetCurrentProfile()->m_selectedCarId, car);
        EXPECT_EQ(sPurchaseSource, 0);
        EXPECT_EQ(menu->m_menuLevel, -1);
        // An empty recorder shows that a number without effect is not even reported.
        EXPECT_TRUE(tracking.Calls().empty());
    }
}

// Leaving by button 0 while car 44 is on show must not keep that car: both the browsing position
// and the last owned position return to the start of the list.
TEST_F(MenuMain, ButtonZeroWithCar44ShownGoesBackToTheFirstPosition) {
    enter(5);
    menu->EnsureSortedCars();
    // Parameter 0 holds a car's id, whereas the sorted list holds catalogue indices. The search
    // goes from a position through the index to the id 44 and keeps the position.
    int32_t at44 = -1;
    for (int32_t i = 0; i < menu->GetSortedCarCount(); ++i)
        if (cars().GetCarParam(menu->GetSortedCars()[i], 0) == 44) at44 = i;
    // Car 44 at position 0 would make the test meaningless, because the position would read 0
    // before and after the press.
    ASSERT_GT(at44, 0) << "the sample list holds car 44 after the first";
    showCarAt(at44);
    menu->OnButton(0);
    EXPECT_EQ(menu->GetPosition(), 0);
    EXPECT_EQ(menu->GetLastOwnedPosition(), 0);
}

// Covers button 51, which goes back, in each state that has a fixed answer; the states whose
// answer depends on where the player came from or on a network game follow one by one.
TEST_F(MenuMain, TheBackTable) {
    struct Row {
        int state;
        int wanted;
        bool saves;
        int purchaseSource;
    };
    const Row rows[] = {
        {9, 5, false, 0},     {11, 5, false, 0},  {14, 35, false, 0}, {18, 35, false, 0}, {15, 14, false, 1787},
        {27, 14, false, 1787}, {28, 14, false, 1787}, {32, 14, false, 1787}, {16, 14, true, 1787},
        {17, 14, false, 1787}, {19, 18, true, 0},  {20, 18, false, 0},  {23, 9, false, 0},  {25, 9, false, 0},
        {26, 5, false, 0},    {29, 5, false, 0},  {55, 5, false, 0},  {35, 5, false, 0}, {21, 8, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "back in state " << row.state);
        enter(row.state);
        showCarAt(0);
        // Decides where state 14 goes back to: 35 when it is false, as in the table, and 9 when it
        // is true, as shown after the loop. It is reset for each row so that the table's answers
        // hold.
        menu->m_fromCareer = false;
        sPurchaseSource = 0;
        forgetSave();
        EXPECT_EQ(requested([&] { menu->OnButton(51); }), row.wanted);
        // Going back saves in just two of the rows, states 16 and 19. The file is removed shortly
        // before the press, so the rows with false also show that no needless save is made.
        EXPECT_EQ(profileSaved(), row.saves);
        EXPECT_EQ(sPurchaseSource, row.purchaseSource);
        stack().Update();
    }
    // The car screens go back to where they came from.
    enter(14);
    // The same state that led back to 35 in the table now leads to 9, the career screen the player
    // is marked as coming from.
    menu->m_fromCareer = true;
    EXPECT_EQ(requested([&] { menu->OnButton(51); }), 9);
    stack().Update();
    enter(18);
    // During a network game state 18 goes back to 11, the multiplayer menu, and not to 35 as it
    // does in the table. The flag is taken back at once, since later steps depend on it being off.
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    EXPECT_EQ(requested([&] { menu->OnButton(51); }), 11);
    CNetworkClock::GetInstance()->SetNetworkGameActive(false);
    stack().Update();

    // The store first goes back to its main page, then to the main menu.
    enter(22);
    // Two presses are needed with a level open: the first sets the level from 1 to -1 and asks for
    // no state, the second then leaves for the main menu.
    menu->m_menuLevel = 1;
    EXPECT_EQ(requested([&] { menu->OnButton(51); }), -1);
    EXPECT_EQ(menu->m_menuLevel, -1);
    EXPECT_EQ(requested([&] { menu->OnButton(51); }), 5);
}

// Button 56 has to pass several conditions in turn: a car on show, the car bought, and no network
// game. Each is made to fail by itself before the start that works, and the save shows that the
// refused presses left nothing on disk.
TEST_F(MenuMain, TheQuickRaceStartsOnlyWithABoughtCarShown) {
    enter(35);
    // Entering the state has put a car on show; unloading the garage takes it away, which is the
    // one way here to press the button with no car.
    menu->UnloadGarage();
    forgetSave();
    EXPECT_EQ(requested([&] { menu->OnButton(56); }), -1) << "no car shown";
    menu->EnsureSortedCars();
    int32_t locked = -1, bought = -1;
    for (int32_t i = 0; i < menu->GetSortedCarCount(); ++i) {
        // State 3 stands for a bought car. The loop keeps the first position with that state and
        // the first position with another one, both as positions in the garage order.
        const int32_t state = cars().GetCarState(menu->GetSortedCars()[i]);
        if (state != 3 && locked < 0) locked = i;
        if (state == 3 && bought < 0) bought = i;
    }
    ASSERT_GE(locked, 0);
    ASSERT_GE(bought, 0) << "the sample content owns a browsable car";
    showCarAt(locked);
    EXPECT_EQ(requested([&] { menu->OnButton(56); }), -1) << "a car not bought";
    EXPECT_FALSE(profileSaved());
    showCarAt(bought);
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    EXPECT_EQ(requested([&] { menu->OnButton(56); }), -1) << "a network game";
    CNetworkClock::GetInstance()->SetNetworkGameActive(false);
    // The movie's variable holds a track id, but the game's current track is the index that the
    // track list finds for it. The last expectation compares the two through FindTrack.
    flash().SetNumber(FV_TRACK_ID, 3);
    EXPECT_EQ(requested([&] { menu->OnButton(56); }), 38);
    EXPECT_TRUE(profileSaved());
    // The first race slot takes the id of the car, parameter 0, and not its position or its index
    // in the catalogue.
    EXPECT_EQ(m_game->m_carIndices[0], cars().GetCarParam(menu->GetSortedCars()[bought], 0));
    EXPECT_EQ(m_game->m_nCurrentTrack, TrackList::GetInstance()->FindTrack(3));
}

// Follows gifts from their arrival to the HUD movie: the reward is credited when the gift comes
// in, the message waits in a queue, and a notification on show holds back the next until it is
// closed.
TEST_F(MenuMain, AGiftNotificationIsShownUntilTheMovieTakesIt) {
    enter(5);
    const int32_t money = GetCurrentProfile()->m_money;
    m_game->RefundGiftReceived("cash", 500, "A present");
    m_game->RefundGiftReceived("Stars", 3, nullptr);
    // Refused because of its spelling: the kind is compared with its capitals, so "CASH" is not
    // "cash". The null kind below is refused as well, which leaves two of the four gifts in the
    // queue.
    m_game->RefundGiftReceived("CASH", 9, "refused");
    m_game->RefundGiftReceived(nullptr, 9, "refused");
    // The cash gift is paid on arrival, before any notification is shown. The amounts of the
    // refused gifts, 9 each, do not appear in the sum.
    EXPECT_EQ(GetCurrentProfile()->m_money, money + 500);
    ASSERT_EQ(m_game->m_gifts.size(), 2u);
    // The text is stored with a line break in front. The second gift came without a text and left
    // the stored one as it was.
    EXPECT_EQ(m_game->m_giftMessage, "\nA present");
    // Reading the traces also empties them, so the search after the next frame sees that frame's
    // calls and nothing older.
    takeTraces();
    frame();
    // The HUD movie answers true: the entry goes, the text was used.
    EXPECT_TRUE(m_game->m_bNotificationShown);
    EXPECT_EQ(m_game->m_gifts.size(), 1u);
    EXPECT_TRUE(m_game->m_giftMessage.empty());
    frame();
    EXPECT_EQ(m_game->m_gifts.size(), 1u) << "one notification at a time";
    // Closing it (buttonPress 94) lets the next one show with the default text.
    flash().SetString(FV_BUTTON_CLICK, "btn_close_notification");
    // The event carries no argument here; the pressed button's name is read from the movie
    // variable set just before, so the two lines belong together in this order.
    menu->OnFlashEvent("buttonPress", nullptr);
    EXPECT_FALSE(m_game->m_bNotificationShown);
    takeTraces();
    frame();
    // The second gift has no text and the first gift's text has been used up, so the movie is
    // called with the standard sentence.
    bool defaultText = false;
    for (const std::string& line : takeTraces())
        if (line.find("showNotification(You receive a gift)") != std::string::npos) defaultText = true;
    EXPECT_TRUE(defaultText);
    EXPECT_TRUE(m_game->m_gifts.empty());

    // No notification on the splash screen.
    m_game->m_bNotificationShown = false;
    // A fresh gift with the shown flag cleared would be announced in the next frame elsewhere. On
    // the splash screen, state 4, it stays in the queue, so it is held back and not lost.
    m_game->RefundGiftReceived("cash", 1, nullptr);
    enter(4);
    takeTraces();
    frame();
    for (const std::string& line : takeTraces()) EXPECT_EQ(line.find("showNotification"), std::string::npos);
    EXPECT_EQ(m_game->m_gifts.size(), 1u);
}

// Plays the typing of the player name, the login name and the password: a press on the movie's
// field opens the request, closing it hands the text over, and the game and the movie must then
// agree on it.
TEST_F(MenuMain, TheTextKeyboardFillsItsThreeFields) {
    GetCurrentProfile()->SetPlayerName("Ada");
    enter(11);
    // The hook is a lambda without captures and so cannot hold the local request itself. It
    // reaches it through this static pointer, which is set anew on each run of the test.
    static TextEntryRequest* sRequest = nullptr;
    TextEntryRequest own;
    sRequest = &own;
    GetMenuMainHooks().textInput = [] { return sRequest; };
    TextEntryRequest* request = &own;
    struct Row {
        const char* field;
        const char* typed;
        int32_t kind;
        // Reads the place the typed text ends up in. The name field shows that the stored text is
        // cut: 20 letters are typed and the first 15 are kept.
        std::function<std::string(MenuMain&)> stored;
        const char* expected;
        const char* page;   // the movie's page the field stands on
        const char* shown;  // what the field shows afterwards (null: not checked)
    };
    const Row rows[] = {
        {"UserName_txt", "Racer_1", TextEntryRequest::Plain, [](MenuMain& t) { return std::string(t.m_game->m_szLoginName); }, "Racer_1",
         "menu_10", "Racer_1"},
        {"Password_txt", "s3cret", TextEntryRequest::Secret, [](MenuMain& t) { return std::string(t.m_game->m_szLoginPassword); }, "s3cret",
         "menu_10", "******"},
        {"ChangeName_txt", "ABCDEFGHIJKLMNOPQRST", TextEntryRequest::Plain,
         [](MenuMain&) { return std::string(GetCurrentProfile()->GetPlayerName()); }, "ABCDEFGHIJKLMNO", "menu_main", "ABCDEFGHIJKLMNO"},
    };
    T_SWFMovie* multiplayer = m_game->GetSWFManager()->GetMovie(5);
    ASSERT_NE(multiplayer, nullptr);
    // The name field shows the profile's name from the start.
    swfplayer::character* nameField = multiplayer->FindCharacter("menu_main.ChangeName_txt");
    ASSERT_NE(nameField, nullptr);
    EXPECT_STREQ(nameField->to_string(), "Ada");
    // A page missing from the movie counts as not shown, so a wrong name makes the assertion fail
    // instead of reading through a null pointer.
    const auto pageShown = [&](const char* page) {
        swfplayer::character* clip = multiplayer->FindCharacter(page);
        return clip && clip->get_visible();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        // The two login fields stand on one page and the player name on another, and each page is
        // reached by a movie method of its own. The field's button can be pressed only once its
        // page is up.
        const bool login = std::strcmp(row.page, "menu_10") == 0;
        m_game->GetSWFManager()->CallMethod(5, "_root", login ? "gotoLoggin" : "gotoMultiMenu", nullptr, 0);
        ASSERT_TRUE(pageShown(row.page));
        // The field pressed in the multiplayer movie calls "pressTextField" with its name.
        ASSERT_TRUE(PressMovieButton(5, (std::string(row.field) + "_press").c_str()));
        EXPECT_STREQ(menu->m_pendingTextField, row.field);
        EXPECT_EQ(request->kind, row.kind);
        EXPECT_TRUE(request->open);
        // The keyboard is still up: nothing is copied.
        frame();
        // While the request is open a frame changes nothing: the name of the waiting field stays,
        // so the text can still be assigned to it later.
        EXPECT_NE(menu->m_pendingTextField, nullptr);
        // The view closes it with the typed text.
        request->open = 0;
        request->active = 0;
        // The kind is changed on purpose before the text is taken over. The text reaches the right
        // place all the same, which shows that the remembered field name decides and not the kind
        // of keyboard.
        request->kind = TextEntryRequest::Email;
        request->SetText(row.typed);
        // Cleared so that the frame has to turn it on itself; the expectation below then cannot be
        // met by a value from the row before.
        menu->m_keepLoginFields = false;
        frame();
        EXPECT_EQ(row.stored(*this), row.expected);
        EXPECT_EQ(menu->m_pendingTextField, nullptr);
        EXPECT_TRUE(menu->m_keepLoginFields);
        // The keyboard's way back leaves the player on the field's page, the typed text shown.
        EXPECT_TRUE(pageShown(row.page));
        if (row.shown) {
            swfplayer::character* shownField =
                multiplayer->FindCharacter((std::string(row.page) + "." + row.field).c_str());
            ASSERT_NE(shownField, nullptr);
            EXPECT_STREQ(shownField->to_string(), row.shown);
        }
    }
    // The request is a local variable. The hook has to go before the function returns, or a later
    // frame of TearDown would read through a pointer to a dead object.
    GetMenuMainHooks().textInput = nullptr;
}

// A successful online login leads from the login page to the page of hosting and finding races,
// whose back button returns to the login page.
TEST_F(MenuMain, TheOnlineLoginLeadsToThePageOfHostingAndFindingRaces) {
    // Checks both directions of one movie path: the login road must replace the login page by the
    // host page, and the back button must bring the login page up again without logging the player
    // out.
    enter(11);
    T_SWFMovie* multiplayer = m_game->GetSWFManager()->GetMovie(5);
    ASSERT_NE(multiplayer, nullptr);
    const auto pageShown = [&](const char* page) {
        swfplayer::character* clip = multiplayer->FindCharacter(page);
        return clip && clip->get_visible();
    };
    m_game->GetSWFManager()->CallMethod(5, "_root", "gotoLoggin", nullptr, 0);
    ASSERT_TRUE(pageShown("menu_10"));
    // The login road's menu call.
    NetworkManager& network = NetworkManager::GetInstance();
    network.OnlineLoginRoad();
    EXPECT_TRUE(network.m_bLoggedIn);
    EXPECT_TRUE(pageShown("menu_2")) << "Host and Find a race";
    EXPECT_FALSE(pageShown("menu_10"));
    ASSERT_TRUE(PressMovieButton(5, "btn_back_host"));
    frame();
    EXPECT_TRUE(pageShown("menu_10")) << "back to the login page, still logged in";
    // The network manager is a singleton that lives longer than the test, so the login state and
    // the leaderboard kind are put back by hand.
    network.m_bLoggedIn = false;
    network.m_leaderboardKind = -1;
}

// Calls the menu's update by hand, one step at a time, and looks at what exists after each: first
// the reset, then the selected car, then the sorted list, and at the end the view of the garage.
TEST_F(MenuMain, TheSceneSetUpRunsItsFourStepsInOrder) {
    enter(5);
    // Entering the state has already run the whole set-up. Unloading returns the garage to its
    // start, so that the steps can be watched one by one.
    menu->UnloadGarage();
    // A value other than -1 is needed so that the reset by the first step can be seen.
    flash().SetInt(FlashDataBase::FindVariable("current_event"), 7);
    // Without a selected car the set-up has to choose one. The expectations further down show
    // which: the first of the garage's order, whose id is also written to the profile.
    GetCurrentProfile()->m_selectedCarId = -1;
    zorvik::scene::ISceneNode* grid = m_game->GetSceneManager()->getSceneNodeFromName("CarGrid_node");
    ASSERT_NE(grid, nullptr);
    // Made visible by hand because the last step hides it; the test then sees it still visible
    // after three steps and hidden after the fourth.
    grid->setVisible(true);
    menu->OnSceneLoaded();
    ASSERT_TRUE(menu->IsSceneReady());
    menu->Update(1);
    EXPECT_EQ(menu->GetSetupStep(), 1);
    EXPECT_EQ(flash().GetNumber(FlashDataBase::FindVariable("current_event")), -1);
    EXPECT_EQ(menu->GetShownMenuCar(), nullptr);
    menu->Update(1);
    EXPECT_EQ(menu->GetSetupStep(), 2);
    ASSERT_NE(menu->GetShownMenuCar(), nullptr) << "step 1 builds the selected car directly";
    // The second step shows a car while the sorted list does not exist yet; the list is built in
    // the third step. Code that runs between the two must not index the list.
    EXPECT_EQ(menu->GetSortedCars(), nullptr);
    menu->Update(1);
    EXPECT_EQ(menu->GetSetupStep(), 3);
    EXPECT_NE(menu->GetSortedCars(), nullptr);
    EXPECT_EQ(menu->GetPosition(), 0);
    // The car step 1 showed is the one the profile got: the first of the garage's order, which
    // is not the catalogue's first car.
    ASSERT_GT(menu->GetSortedCarCount(), 0);
    // If the garage order began with index 0, the first car of the catalogue and the first of the
    // garage would be the same and the next check could not tell which one was chosen.
    ASSERT_NE(menu->GetSortedCars()[0], 0) << "the sample order starts with another car";
    EXPECT_EQ(static_cast<TestCar*>(menu->GetShownMenuCar())->carIndex, menu->GetSortedCars()[0]);
    EXPECT_EQ(GetCurrentProfile()->m_selectedCarId, cars().GetCarParam(menu->GetSortedCars()[0], 0));
    EXPECT_TRUE(grid->isVisible());
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    PostEffectManager* effects = m_game->GetPostEffectManager();
    ASSERT_NE(effects, nullptr) << "driver type 1 has post effects";
    // Selects a post effect so that its removal by the last step, which leaves -1, is a real
    // change.
    effects->SelectEffect(0);
    EXPECT_TRUE(driver->getOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE)) << "the unload turned it on";
    menu->Update(1);
    // Ready turns off and the step counter returns to 0 together, so the next scene load starts
    // from the first step again.
    EXPECT_FALSE(menu->IsSceneReady());
    EXPECT_EQ(menu->GetSetupStep(), 0);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(menu->GetPitch(), 0.f);
    EXPECT_FALSE(driver->getOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE));
    EXPECT_EQ(effects->GetCurrentEffect(), -1) << "no post effect over the garage";
    // Leaving the garage: the commit draw back on, the first post effect selected.
    menu->UnloadGarage();
    EXPECT_TRUE(driver->getOption(zorvik::video::EDO_FORCE_COMMIT_TEXTURE));
    EXPECT_EQ(effects->GetCurrentEffect(), 0);
}

// A multiplayer race forces the lowest detail settings; the main menu's garage scene takes the
// device's own settings again when it loads.
TEST_F(MenuMain, TheGarageSceneTakesTheDevicesDetailSettingsAgain) {
    ApplyDeviceDetailSettings(false);
    // A copy of the structure, taken before the lowest settings overwrite the global one. The
    // comparison at the end needs the device's values as they were.
    const DeviceDetailSettings device = g_deviceDetailSettings;
    ApplyDeviceDetailSettings(true);
    // Makes sure the lowest settings are really in force before the state is entered; otherwise
    // the equal values at the end could be there without any work of the menu.
    ASSERT_EQ(g_deviceDetailSettings.menuCarDetailLevel, 2);
    ASSERT_EQ(g_nCurrentDeviceModel, 0);
    // Entering the state loads the garage scene, and that load is what brings the device's
    // settings back.
    enter(5);
    EXPECT_EQ(g_deviceDetailSettings.menuCarDetailLevel, device.menuCarDetailLevel);
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, device.deviceRow);
    EXPECT_EQ(g_deviceDetailSettings.viewDistance, device.viewDistance);
}

// The multiplayer menu's two car pages ("menu_9" and "menu_15" of its movie) tell the frame render
// whether it shows the garage's car, and which car each page shows.
TEST_F(MenuMain, TheMultiplayerMenusCarPagesReachTheFrameRender) {
    enter(11);
    auto* manager = dynamic_cast<GameSceneManager*>(m_game->GetSceneManager());
    ASSERT_NE(manager, nullptr);
    const GameRenderHooks& hooks = manager->hooks();
    // The hooks have to be present before they are called. All three are checked in one assertion,
    // which ends the test if one is missing.
    ASSERT_TRUE(hooks.garageMovieShown && hooks.garagePage && hooks.garageCar);
    EXPECT_TRUE(hooks.garageMovieShown());
    for (int32_t page : {0, 1}) {
        SCOPED_TRACE(page);
        // The movie shows one page at a time: the car page is shown as the menus push it.
        EXPECT_FALSE(hooks.garagePage(page).visible);
        const swfplayer::as_value name(page == 0 ? "menu_9" : "menu_15");
        // The page number is turned into the movie's page name above, 0 into "menu_9" and 1 into
        // "menu_15". The page was not visible before this call and is shown by it.
        m_game->GetSWFManager()->CallMethod(5, "_root", "pushMenu", &name, 1);
        const GarageMenuPage p = hooks.garagePage(page);
        EXPECT_TRUE(p.exists);
        EXPECT_TRUE(p.visible);
        EXPECT_GE(p.alpha, 1.f);
        EXPECT_TRUE(p.renderCarVisible);
    }
    T_SWFMovie* movie = m_game->GetSWFManager()->GetMovie(5);
    ASSERT_NE(movie, nullptr);
    // Searched from the page "menu_15" and not from the root, because each of the two pages has a
    // character called "RenderCar" and a search from the top could find the other one.
    swfplayer::character* renderCar = movie->FindCharacterFrom("RenderCar", movie->FindCharacter("menu_15"));
    ASSERT_NE(renderCar, nullptr);
    renderCar->set_visible(false);
    EXPECT_FALSE(hooks.garagePage(1).renderCarVisible);
    // Hiding the character on one page leaves the other page's answer alone, so the visibility is
    // kept per page.
    EXPECT_TRUE(hooks.garagePage(0).renderCarVisible);
    renderCar->set_visible(true);
}

TEST_F(MenuMain, TheHiddenTapSequences) {
    enter(5);
    const int w = sScreenWidth, h = sScreenHeight;
    // A press, type 0, and its release, type 2, at the same point. The point is given as a
    // fraction of the screen, so the sequences work at whatever size the run uses.
    auto tap = [&](float fx, float fy) {
        menu->OnTouch(0, static_cast<int>(fx * w), static_cast<int>(fy * h), 0);
        menu->OnTouch(2, static_cast<int>(fx * w), static_cast<int>(fy * h), 0);
    };
    // Round the four corners from the top left, back to the first corner and then to the middle.
    // The middle tap is the sixth and completes the sequence.
    const float debugTaps[6][2] = {{.05f, .05f}, {.95f, .05f}, {.95f, .95f}, {.05f, .95f}, {.05f, .05f}, {.5f, .5f}};
    m_game->m_bDebugFlagA = false;
    // A tap after 8000 ms starts again.
    for (int k = 0; k < 5; ++k) tap(debugTaps[k][0], debugTaps[k][1]);
    // One millisecond more than the allowed 8000 passes before the last tap, so five correct taps
    // are dropped and the flag stays off.
    m_game->m_nGameTime += 8001;
    tap(debugTaps[5][0], debugTaps[5][1]);
    EXPECT_FALSE(m_game->m_bDebugFlagA);
    for (auto& t : debugTaps) {
        // One second between taps is well inside the limit. All six taps are given again, since
        // the late tap has made the sequence start over.
        m_game->m_nGameTime += 1000;
        tap(t[0], t[1]);
    }
    EXPECT_TRUE(m_game->m_bDebugFlagA);
    const bool second = m_game->m_bDebugFlagB;
    // Once the first flag is on, a single tap at the middle of the left edge switches the second
    // flag. The value before is stored because either state is a valid start.
    tap(.05f, .5f);
    EXPECT_NE(m_game->m_bDebugFlagB, second);

    // The options screen's sequence unlocks everything.
    enter(21);
    // Another order of corners, valid on the options screen. Its first tap already arms the
    // unlocking, which the loop checks right after tap 0.
    const float unlockTaps[6][2] = {{.95f, .05f}, {.05f, .05f}, {.05f, .05f}, {.95f, .95f}, {.05f, .95f}, {.95f, .05f}};
    forgetSave();
    for (int k = 0; k < 6; ++k) {
        m_game->m_nGameTime += 500;
        tap(unlockTaps[k][0], unlockTaps[k][1]);
        if (k == 0) EXPECT_TRUE(menu->m_unlockAllArmed);
    }
    EXPECT_EQ(GetCurrentProfile()->m_money, 10000000);
    EXPECT_TRUE(profileSaved());
    // State 2 or higher is accepted, as a car the player has bought stands at 3 and need not be
    // set back by the unlocking.
    for (int i = 0; i < cars().GetCarCount(); ++i) EXPECT_GE(cars().GetCarState(i), 2) << "car " << i;
    CareerManager* career = m_game->GetCareerManager();
    for (int32_t c = 0; c < career->GetCupCount(); ++c) EXPECT_NE(career->GetCupState(c), 0) << "cup " << c;
}

// Enters state 5 twice without a language to show that the detour to state 36 is not a one-time
// event: it depends on the profile's language and ends as soon as one is set.
TEST_F(MenuMain, TheFirstLanguageScreenComesOnEveryEnterWhileNoLanguageIsSet) {
    GetCurrentProfile()->SetLanguage(-1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The stack is emptied first, so the state is entered anew and does not count as already
        // being on top.
        stack().PopAll();
        stack().RequestChange(5, true);
        stack().Update();
        EXPECT_EQ(stack().GetCurrentId(), 36);
    }
    GetCurrentProfile()->SetLanguage(2);
    stack().PopAll();
    stack().RequestChange(5, true);
    stack().Update();
    EXPECT_EQ(stack().GetCurrentId(), 5);
}

// ---------------------------------------------------------------------------------------------
// Natives

std::vector<std::string>& registered() {
    // Kept as a function's static variable because the registrar is a plain function without a
    // place for its own data. The list has to be cleared before use, since it lives as long as the
    // process.
    static std::vector<std::string> names;
    return names;
}
// Notes the name alone; the native's function is not kept and nothing is registered with the
// player while this recorder is installed.
void recordNative(const char* name, MenuNativeFunction) { registered().push_back(name); }

// Compares the names handed to the registrar with the table, in order, and then looks the natives
// up in the player itself to see that a second registration leaves them reachable.
TEST_F(MenuMain, TheNativesRegisterInTableOrderOncePerName) {
    registered().clear();
    // The recorder is installed for one call and taken out right after it by passing null, so that
    // registrations made later in the test go to the player again.
    SetMenuNativeRegistrar(recordNative);
    RegisterMenuNatives();
    SetMenuNativeRegistrar(nullptr);
    std::vector<std::string> expected;
    // Entries without a body are left out of the expected list, because the registration passes
    // over them too.
    for (const MenuNativeEntry& e : kMenuNatives)
        if (e.body) expected.push_back(e.name);
    // Then the store page's ten and the game's own.
    for (const char* name : {"NativeGetTotalProducts", "NativeGetPrice", "NativeGetDiscount", "NativeAStoreDescription",
                             "NativeGetAStoreType", "NativeCloseAStore", "NativeBuyUpgrade", "NativeBuyCar",
                             "NativeUnlockCar", "NativeUnlockEvent", "ShowKitLevelLock", "isMultiOnline"})
        expected.push_back(name);
    EXPECT_EQ(registered(), expected);
    EXPECT_EQ(kMenuNatives[0].name, std::string("resetProfile"));
    EXPECT_EQ(kMenuNatives[99].name, std::string("get_rss_text"));
    std::vector<std::string> all;
    for (const MenuNativeEntry& e : kMenuNatives) all.push_back(e.name);
    // Sorting brings equal names next to each other, and adjacent_find then returns the end when
    // no name occurs twice. The entries without a body take part in this check.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "every name once";
    // A second state object registers again: each name still answers the one body.
    GS_MenuMain second;
    for (const MenuNativeEntry& e : kMenuNatives) {
        if (!e.body) continue;
        swfplayer::as_value value;
        EXPECT_TRUE(swfplayer::get_registered_native(0, e.name, &value)) << e.name;
    }
}

// Calls a native the way a movie without arguments would: an empty environment and an argument
// count of 0. The answer goes to the caller's value, or to a local one when the caller does not
// want it.
void callNative(MenuNativeFunction fn, swfplayer::as_value* result = nullptr) {
    swfplayer::as_value ignored;
    swfplayer::as_environment env(nullptr);
    swfplayer::fn_call call(result ? result : &ignored, nullptr, nullptr, &env, 0, env.get_top_index(), "native");
    fn(call);
}

// Walks through choosing an event, starting it and starting it during a network game. Choosing a
// car must leave cup and event at state 2; starting the race moves both to 1 and saves.
TEST_F(MenuMain, CareerNativesApplyTheSelectedEvent) {
    enter(9);
    showCarAt(0);
    CareerManager* career = m_game->GetCareerManager();
    EventManager* events = m_game->GetEventManager();
    // State 2 is set on the cup, and below on its event, as the starting point. The step from 2 to
    // 1 is what tells a committed start from a mere selection.
    career->SetCupState(0, 2);
    // Position 1 is the second event of the first cup. The event manager needs its own index for
    // it, which FindEvent looks up from the event's id.
    const int32_t eventId = career->GetCupEventId(0, 1);
    const int32_t event = events->FindEvent(eventId);
    ASSERT_GE(event, 0);
    events->SetEventState(event, 2);
    // The movie hands over positions, cup 0 and event 1, and not ids. The native turns them into
    // the cup id, the event id and the track id checked below.
    flash().SetNumber(FlashDataBase::FindVariable("selectedCup"), 0);
    flash().SetNumber(FlashDataBase::FindVariable("selectedEvent"), 1);

    EXPECT_EQ(requested([&] { callNative(NativeCareerSelectCar); }), 13);
    EXPECT_EQ(career->GetCupState(0), 2) << "selecting a car commits nothing";
    EXPECT_EQ(events->GetEventState(event), 2);
    EXPECT_EQ(m_game->m_nEventId, eventId);
    EXPECT_EQ(m_game->m_nCurrentCup, career->GetCupId(0));
    EXPECT_EQ(flash().GetNumber(FV_TRACK_ID), events->GetEventTrackId(event));
    stack().Update();

    enter(9);
    forgetSave();
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    // An id no event has. It is still there after the refused start, which shows that the native
    // stopped before it applied the selection.
    m_game->m_nEventId = -5;
    EXPECT_EQ(requested([&] { callNative(NativeCareerStartRace); }), -1);
    EXPECT_FALSE(profileSaved());
    EXPECT_EQ(m_game->m_nEventId, -5) << "a network game changes nothing";
    CNetworkClock::GetInstance()->SetNetworkGameActive(false);

    EXPECT_EQ(requested([&] { callNative(NativeCareerStartRace); }), 38);
    EXPECT_EQ(career->GetCupState(0), 1);
    EXPECT_EQ(events->GetEventState(event), 1);
    EXPECT_TRUE(profileSaved());
    EXPECT_TRUE(m_game->m_bEventRace);
    stack().Update();

    // A selection that is not a number reads 0.
    enter(9);
    // Text in place of numbers gives position 0 for both, so the first event of the first cup is
    // applied.
    flash().SetString(FlashDataBase::FindVariable("selectedCup"), "first");
    flash().SetString(FlashDataBase::FindVariable("selectedEvent"), "x");
    menu->ApplySelectedCareerEvent(false);
    EXPECT_EQ(m_game->m_nEventId, career->GetCupEventId(0, 0));

    swfplayer::as_value rss;
    callNative(NativeGetRssText, &rss);
    EXPECT_STREQ(rss.to_string(), "Test String");
    swfplayer::as_value nothing;
    // Both calls write to the same value. It has to be undefined after the second, so neither of
    // them leaves an answer there.
    callNative(NativeCareerBack, &nothing);
    callNative(NativeOnIPad, &nothing);
    EXPECT_TRUE(nothing.is_undefined());
}

// ---------------------------------------------------------------------------------------------
// Garage

TEST_F(MenuMain, BrowsingWrapsAndSkipsTwoPositionsInANetworkGame) {
    // Goes once round the list in the car choice and then, in a network game, over a list made
    // long enough to contain the skipped positions.
    enter(9);
    menu->EnsureSortedCars();
    const int32_t count = menu->GetSortedCarCount();
    ASSERT_GE(count, 3);
    showCarAt(0);
    // From position 0 the step back lands on the last position, and the step forward from there
    // returns to 0.
    callNative(NativeCareerPrevCar);
    EXPECT_EQ(menu->GetPosition(), count - 1);
    callNative(NativeCareerNextCar);
    EXPECT_EQ(menu->GetPosition(), 0);

    // Thirty entries are needed because one of the skipped positions is 25; the sample list could
    // be too short to hold it.
    GS_MenuMainAccess::SetSorted(*menu, 30);
    CNetworkClock::GetInstance()->SetNetworkGameActive(true);
    std::vector<int32_t> seen;
    menu->SetPosition(0);
    // Thirty steps are enough to pass the 28 positions that remain and to wrap once. The first
    // step from 0 lands on 2, as position 1 is left out. The second loop covers the way back.
    for (int k = 0; k < 30; ++k) {
        menu->NextCar();
        seen.push_back(menu->GetPosition());
    }
    for (int k = 0; k < 30; ++k) {
        menu->PrevCar();
        seen.push_back(menu->GetPosition());
    }
    CNetworkClock::GetInstance()->SetNetworkGameActive(false);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 25), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), 2), 0);
    // Browsing has asked the loader for many cars. Waiting until it is idle keeps those builds
    // from running on into the teardown.
    GarageLoader::PumpUntilIdle();
}

// In the main menu the two buttons pass over the cars that are not bought, while in state 9 the
// same step stops at each car. The ownership is set by hand to make both visible.
TEST_F(MenuMain, TheMainMenusNextAndPreviousStepThroughTheBoughtCars) {
    enter(5);
    menu->EnsureSortedCars();
    const int32_t count = menu->GetSortedCarCount();
    ASSERT_GE(count, 5);
    const int32_t* sorted = menu->GetSortedCars();
    // The states of the cars as found. They are written back at the end, after the test has
    // changed them all.
    std::vector<int32_t> states;
    for (int32_t i = 0; i < count; ++i) states.push_back(cars().GetCarState(sorted[i]));
    // Leaves exactly the listed positions bought: the whole list is first set to state 1, then the
    // given positions to 3.
    auto own = [&](std::initializer_list<int32_t> positions) {
        for (int32_t i = 0; i < count; ++i) cars().SetCarState(sorted[i], 1);
        for (int32_t p : positions) cars().SetCarState(sorted[p], 3);
    };
    // Buttons 54 and 55 through the menu, then a frame, whose update would take a car that is not
    // bought back to the last bought one.
    auto press = [&](int32_t button) {
        menu->OnButton(button);
        m_game->Update(1);
        GarageLoader::PumpUntilIdle();
        return menu->GetPosition();
    };
    // With positions 0 and 3 owned, next goes from 0 to 3 and from there round the end to 0, and
    // previous goes from 0 back to 3.
    own({0, 3});
    showCarAt(0);
    EXPECT_EQ(press(54), 3) << "next passes the cars not bought";
    EXPECT_EQ(press(54), 0) << "and wraps";
    EXPECT_EQ(press(55), 3);
    // The step also moves the profile's selection: it holds the id of the car now shown.
    EXPECT_EQ(cars().GetCarParam(sorted[3], 0), GetCurrentProfile()->m_selectedCarId);
    own({0});
    showCarAt(0);
    // With one bought car the search comes back to where it started, so neither button moves and
    // the search must end.
    EXPECT_EQ(press(54), 0) << "the only bought car stays";
    EXPECT_EQ(press(55), 0);
    // Elsewhere (the car choice) every car is browsed.
    enter(9);
    showCarAt(0);
    menu->NextCar();
    EXPECT_EQ(menu->GetPosition(), 1);
    GarageLoader::PumpUntilIdle();
    for (int32_t i = 0; i < count; ++i) cars().SetCarState(sorted[i], states[static_cast<size_t>(i)]);
}

TEST_F(MenuMain, TheShownCarRequestedAgainIsPlacedAgain) {
    enter(9);
    showCarAt(1);
    auto* car = static_cast<TestCar*>(menu->GetShownMenuCar());
    // The count before the second request. An equal count afterwards would mean that the menu
    // ignored a request for the car already on show.
    const int placed = car->placed;
    menu->ShowCar();
    EXPECT_EQ(menu->GetShownMenuCar(), car);
    EXPECT_GT(car->placed, placed);
    EXPECT_TRUE(car->bodyVisible);
    // A cached neighbour shows at once, before the loader runs.
    menu->NextCar();
    // Checked before the loader is pumped. The car at position 2 must therefore come from the
    // cache and not from a new build.
    ASSERT_NE(menu->GetShownMenuCar(), nullptr);
    EXPECT_EQ(shownIndex(), menu->GetSortedCars()[2]);
    GarageLoader::PumpUntilIdle();
}

// Covers three rules of the garage camera: the pitch range while a key is held, the zoom range
// that depends on the car, and the return of the pitch outside the car screens.
TEST_F(MenuMain, PitchZoomAndEasing) {
    enter(14);
    showCarAt(0);
    frame();
    // Key bits 1024 and 2048 step the pitch, clamped to -5..75.
    m_game->SetKey(true, 1024u);
    // 100 frames of 34 ms are held, long enough to run into the limit from any pitch in the range.
    // The value then has to stand exactly on the limit.
    for (int k = 0; k < 100; ++k) frame();
    EXPECT_FLOAT_EQ(GS_MenuMainAccess::Pitch(*menu), 75.f);
    m_game->SetKey(false, 1024u);
    m_game->SetKey(true, 2048u);
    for (int k = 0; k < 100; ++k) frame();
    EXPECT_FLOAT_EQ(GS_MenuMainAccess::Pitch(*menu), -5.f);
    m_game->SetKey(false, 2048u);
    frame();

    // Zoom limits: at most car parameter 23, at least 24.
    const int32_t index = cars().GetCarIndexById(m_game->m_carIndices[0]);
    ASSERT_GE(index, 0);
    // The limits belong to the car and are read from its parameters. The first race slot holds the
    // car's id, which is why the index had to be looked up first.
    const int32_t zoomMax = cars().GetCarParam(index, 23), zoomMin = cars().GetCarParam(index, 24);
    GS_MenuMainAccess::SetZoom(*menu, zoomMax + 1000);
    frame();
    // The lower limit has the last word: should a car's upper limit lie below it, the distance
    // settles on the lower one. The larger of the two is therefore expected.
    EXPECT_EQ(menu->GetZoomDistance(), std::max(zoomMax, zoomMin));
    GS_MenuMainAccess::SetZoom(*menu, zoomMin - 1000);
    frame();
    EXPECT_EQ(menu->GetZoomDistance(), zoomMin);

    // Outside the car screens the pitch eases back by at most 0.18 degrees per ms.
    menu->SetPitch(30.f);
    menu->UpdatePitchEasing(100);
    // 100 ms allow 0.18 x 100 = 18 degrees, so 30 becomes 12. The next 100 ms would allow 18
    // again, but the pitch stops at 0 and does not swing to the other side.
    EXPECT_NEAR(menu->GetPitch(), 12.f, 1e-4);
    menu->UpdatePitchEasing(100);
    EXPECT_FLOAT_EQ(menu->GetPitch(), 0.f);
    menu->SetPitch(-3.f);
    menu->UpdatePitchEasing(10);
    // Works from below as well: 10 ms allow 1.8 degrees, and -3 rises to -1.2.
    EXPECT_NEAR(menu->GetPitch(), -1.2f, 1e-4);
}

// Checks first where on the screen two fingers count as a pinch, by state, and then how the
// distance between them changes the zoom.
TEST_F(MenuMain, GarageTouchesCountInTheirBandAndPinchTheZoom) {
    enter(14);
    const int h = sScreenHeight, w = sScreenWidth;
    struct Row {
        float fy;
        int state;
        bool counts;
    };
    // In state 14 the touches count in a middle band: 0.5 and 0.79 of the height lie in it, 0.2
    // and 0.9 outside. In state 15 points close to the top and the bottom count too.
    const Row rows[] = {{0.2f, 14, false}, {0.5f, 14, true}, {0.79f, 14, true}, {0.9f, 14, false},
                        {0.1f, 15, true},  {0.95f, 15, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fy << " in state " << row.state);
        enter(row.state);
        menu->OnGarageTouch(0, w / 2, static_cast<int>(row.fy * h), 0);
        // The last argument is the finger. The first touch alone is no pinch; the return value
        // tells whether the second one made it a touch by two fingers.
        const bool multi = menu->OnGarageTouch(0, w / 2 + 10, static_cast<int>(row.fy * h), 1);
        EXPECT_EQ(multi, row.counts);
        EXPECT_EQ(menu->GetPinchDistance() > 0.f, row.counts);
        // Both fingers are lifted. The position of a release does not matter, so 0, 0 is passed,
        // and the pinch distance has to return to 0.
        menu->OnGarageTouch(2, 0, 0, 0);
        menu->OnGarageTouch(2, 0, 0, 1);
        EXPECT_EQ(menu->GetPinchDistance(), 0.f);
    }
    // Two fingers moving apart by 10 points: the zoom distance goes down by 40.
    enter(14);
    // Starting from 0 makes the change readable: the fingers stand 30 - 10 = 20 points apart, then
    // 40 - 10 = 30, and each of the 10 points takes 4 from the zoom distance, which gives -40.
    GS_MenuMainAccess::SetZoom(*menu, 0);
    const int y = h / 2;
    menu->OnGarageTouch(0, 10, y, 0);
    menu->OnGarageTouch(0, 30, y, 1);
    EXPECT_FLOAT_EQ(menu->GetPinchDistance(), 20.f);
    menu->OnGarageTouch(1, 40, y, 1);
    EXPECT_FLOAT_EQ(menu->GetPinchDistance(), 30.f);
    EXPECT_EQ(menu->GetZoomDistance(), -40);
    menu->OnGarageTouch(2, 0, 0, 0);
    menu->OnGarageTouch(2, 0, 0, 1);
    // With both fingers lifted the turntable is back at its idle turning speed of pi / 16.
    EXPECT_FLOAT_EQ(menu->GetIdleSpeed(), 3.14159265f / 16.f);
}

// Reads the current framebuffer and counts the pixels with a strong red and little green and blue.
// The car body is red and the dark clear colour is not counted, so the result tells whether the
// car was drawn.
int countReddish(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 150 && px[i + 1] < 70 && px[i + 2] < 70;
    return n;
}

// The car is drawn by the movie and not by the scene: its node is hidden and becomes visible just
// for the moment in which the movie's character is rendered.
TEST_F(MenuMain, TheCarSelectionMovieDrawsTheShownCarInsideItsRenderCarCharacter) {
    enter(18);
    showCarAt(0);
    ASSERT_NE(m_manager->GetMovie(8), nullptr);
    zorvik::scene::ISceneNode* body = m_game->GetSceneManager()->getSceneNodeFromName("SelectableMenuCar");
    ASSERT_NE(body, nullptr) << "the garage's red car box stands in for the car's model";
    // Hidden before the first drawing, so that red pixels can come only from the character's own
    // drawing of the car.
    body->setVisible(false);
    auto* car = static_cast<TestCar*>(menu->GetShownMenuCar());
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    // Draws the movies over a cleared screen and returns the number of red pixels. The garage
    // itself is not rendered here, so its own red parts cannot count.
    auto draw = [&] {
        m_game->BeginScreen();
        driver->setClearColor(zorvik::video::SColor(0, 0, 60, 255));
        driver->clearBuffers(zorvik::video::ECB_COLOR | zorvik::video::ECB_DEPTH);
        m_manager->Render(false);
        driver->endScene();
        return countReddish(sScreenWidth, sScreenHeight);
    };
    car->node = nullptr;
    EXPECT_EQ(draw(), 0) << "no car, nothing drawn in the character";
    car->node = body;
    EXPECT_GT(draw(), 0) << "the car drawn in front of the camera";
    // The drawing has to restore the hidden state. If it left the node visible, the car would also
    // appear in the garage's normal picture.
    EXPECT_FALSE(body->isVisible()) << "visible only for its draw";
}

// Lets the pilot press its way from the main menu to a race and compares the whole list of its
// presses, so a changed order of screens shows up as well as a path that ends nowhere.
TEST_F(MenuMain, ThePilotVisitsTheShowroomAndLeadsFromTheMainMenuIntoAQuickRace) {
    enter(5);
    MenuPilot pilot;
    std::vector<std::string> pressed;
    // Ends when state 38 is current or already requested. The limit of 900 frames keeps a pilot
    // that has lost its way from running for ever; the comparison of the presses then fails.
    for (int k = 0; k < 900 && stack().GetCurrentId() != 38 &&
                                !(stack().GetRequestKind() != StateStack::None && stack().GetPendingId() == 38); ++k) {
        // A null result means that the pilot waited in this frame and pressed nothing.
        if (const char* p = pilot.Step()) pressed.push_back(p);
        // Cars ordered by the last step are finished before the next frame, so the path does not
        // depend on the speed of the worker thread.
        GarageLoader::PumpUntilIdle();
        frame();
    }
    EXPECT_EQ(pressed, (std::vector<std::string>{"btnGarage", "a car on its stand", "btn_next_vehicle", "btn_back",
                                                  "btn_back", "btnQuickRace", "btn_race"}));
}

// The multiplayer steps of the menu over a recording session per mode, scripted connectivity and
// a bridge that records the network manager's menu calls.
std::vector<std::string>& netLines() {
    // One list shared by all recording sessions. It outlives them, so the "stop" of a session that
    // has since been destroyed can still be read.
    static std::vector<std::string> lines;
    return lines;
}

// A network session without a network. It writes a line for each step that matters to the menu and
// answers at once with 0. Peer ids and found rooms are plain fields, so a test can play the host,
// a guest or a room list.
class MenuSession final : public CNetSession {
public:
    explicit MenuSession(int mode) : m_mode(mode) {}
    int Start(int) override {
        netLines().push_back("start " + std::to_string(m_mode));
        SetStarted(true);
        return 0;
    }
    int Stop() override {
        // A stop is noted only for a session that was running, so closing twice leaves a single
        // line. A start, in contrast, is noted on each call.
        if (IsStarted()) netLines().push_back("stop " + std::to_string(m_mode));
        SetStarted(false);
        return 0;
    }
    int GetTransportKind(int) override { return 0; }
    bool IsGameStarted() override { return false; }
    int GetOwnPeerId() override { return own; }
    void SetOwnPeerId(int id) override { own = id; }
    int GetHostPeerId() override { return host; }
    // Peer 5 gives 32. Ids below 0 or above 31 have no bit and give 0, which also avoids a shift
    // beyond the width of the number.
    uint32_t PeerBit(int id) override { return id >= 0 && id < 32 ? 1u << id : 0u; }
    int AllocatePeerId() override { return 7; }
    void GetFoundSessions(std::vector<NetFoundSessionInfo>& out) override { out = found; }
    int JoinFoundSession(uint64_t key) override {
        netLines().push_back("join " + std::to_string(key));
        return 0;
    }
    int HostSession(bool, CNetRoom& room) override {
        // The line shows what the menu wrote into the room: slot 1 is the track, slot 2 the
        // private flag and slot 3 the computer drivers. Hosting also makes this player the host,
        // with peer id 0.
        netLines().push_back("host track " + std::to_string(room.GetSlot(1)) + " private " +
                             std::to_string(room.GetSlot(2)) + " ai " + std::to_string(room.GetSlot(3)));
        own = host = 0;
        return 0;
    }
    int JoinSession(const CNetRoomFilter&) override {
        netLines().push_back("search");
        return 0;
    }
    int LeaveSession() override { return 0; }
    int SetLobbyOpen(bool open) override {
        netLines().push_back(open ? "lobby open" : "lobby closed");
        return 0;
    }
    int StartGame() override {
        netLines().push_back("start game");
        return 0;
    }
    // Equal ids make a fresh session its own host. Tests that need a guest set them apart, for
    // example to 2 and 1.
    int own = 1, host = 1;
    std::vector<NetFoundSessionInfo> found;

private:
    int m_mode;
};

// Keeps the calls the network manager makes to the menu, in place of passing them on to a movie.
class MenuBridge final : public NetGameBridge {
public:
    std::vector<std::string> menu;
    // The pages the error dialogs go back to.
    std::vector<std::string> errorPages;
    void MenuCall(const char* function, const NetMenuArgs& args) override {
        std::string line = function;
        // Boolean arguments alone become part of the line, as in "multi_initRoomSelection true".
        // Arguments of other kinds are left out, so a call that has some is listed by its bare
        // name.
        for (const NetMenuValue& a : args)
            if (a.kind == NetMenuValue::kBool) line += a.flag ? " true" : " false";
        menu.push_back(line);
        // The second argument of an error message is the page to return to. It does not show in
        // the line, so it is kept in a list of its own.
        if (line == "showErrorMessage" && args.size() == 2) errorPages.push_back(args[1].text);
    }
    void DebugPrint(const char*) override {}
};

const platform::net::InterfaceAddress kLoopback{"lo", "127.0.0.1", true, true};
const platform::net::InterfaceAddress kWlan{"wlan0", "192.168.0.7", true, false};

// The menu fixture with scripted connectivity, recording sessions and a recording bridge. Since
// the network manager, the session and the test results are global, this class sets them up afresh
// and cleans them up for each test.
class MenuNetwork : public MenuMain {
protected:
    void SetUp() override {
        // The game reaches the shell as it does in the program.
        InstallAppShell();
        MenuMain::SetUp();
        netLines().clear();
        m_backend = std::make_shared<platform::net::ScriptedConnectivityBackend>();
        platform::net::setConnectivityBackend(m_backend);
        GetConnectivityTests() = ConnectivityTests();
        // The model is answered by the test and not by the machine it runs on, so the connectivity
        // checks give the same result everywhere.
        GetConnectivityTests().modelId = [] { return 3; };
        // The old session and mode are dropped before the factory is changed, so that no session
        // of another factory is used in a test.
        CNetSession::SetInstance(nullptr);
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        CNetSession::SetFactory([](int mode) -> CNetSession* {
            // No online session in this build.
            return mode == NET_SESSION_MODE_ONLINE ? nullptr : new MenuSession(mode);
        });
        NetworkManager::GetInstance().SetBridge(&m_bridge);
        // Installed last, so the log a test reads does not hold what the set-up itself has
        // written.
        m_log.install();
    }
    void TearDown() override {
        m_log.uninstall();
        NetworkManager& n = net();
        // The connection is closed while the recording factory and the bridge are still in place,
        // because closing may call both.
        n.CloseConnection();
        n.m_bPlayNowPending = n.m_bJoinFriendPending = false;
        n.m_bReady = n.m_bStartSignal = false;
        n.m_hostStartTimeout = 0;
        n.m_rooms.clear();
        n.InitConnection(0);
        // The bridge is a member of this fixture, and the network manager lives on. It has to
        // forget the pointer before the fixture is destroyed.
        n.SetBridge(nullptr);
        CNetSession::SetInstance(nullptr);
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        CNetSession::SetFactory(nullptr);
        m_game->m_bOnlinePlayRequested = m_game->m_bOnlinePlayHandled = false;
        m_game->m_bOnlineHostWanted = m_game->m_bOnlineAlertShown = false;
        GetConnectivityTests() = ConnectivityTests();
        platform::net::setConnectivityBackend(nullptr);
        MenuMain::TearDown();
    }
    // Wi-Fi up (a local interface and a link), the internet over the cellular network, and the
    // peer link that Bluetooth sessions need.
    void connect(bool wifi, bool cellular, bool bluetooth) {
        // Wi-Fi brings a second interface besides the loopback one. If both are asked for, Wi-Fi
        // decides the reported status and the cellular network is not looked at.
        m_backend->interfaces = wifi ? std::vector<platform::net::InterfaceAddress>{kLoopback, kWlan}
                                     : std::vector<platform::net::InterfaceAddress>{kLoopback};
        m_backend->linkLocal = wifi;
        m_backend->status = wifi       ? platform::net::ReachableViaWiFi
                            : cellular ? platform::net::ReachableViaWWAN
                                       : platform::net::NotReachable;
        m_backend->peerSession = bluetooth;
        // Throws away the answers kept from the last situation so that the new one is really
        // examined. This also clears the model set before, which is why it is given again.
        GetConnectivityTests() = ConnectivityTests();
        GetConnectivityTests().modelId = [] { return 3; };
        // The start-up's support test.
        CheckBluetoothSupported();
    }
    NetworkManager& net() { return NetworkManager::GetInstance(); }
    // Null when no session exists or when it is not a recording one; callers that go on to use it
    // check this or rely on a mode for which the factory makes one.
    MenuSession* session() { return dynamic_cast<MenuSession*>(CNetSession::FindInstance()); }
    // A started session of the mode, as if the menu had opened it.
    MenuSession* play(int mode) {
        // Opening the session leaves a "start" line. It is cleared so that a test begins with an
        // empty list.
        net().InitConnection(mode);
        netLines().clear();
        return session();
    }
    // An alert is recognised by the text " [" in the log. The log has to be cleared before the
    // step that is to be judged, or an earlier alert would count.
    bool alerted() const { return m_log.contains(" ["); }

    std::shared_ptr<platform::net::ScriptedConnectivityBackend> m_backend;
    MenuBridge m_bridge;
    qxtest::RecordingLogger m_log;
};

// Goes through buttons 6 to 9 under different connections and checks that a session is started in
// the right mode, that an alert appears where nothing can be started, and what happens to the
// running room searches. Restart and back follow.
TEST_F(MenuNetwork, TheConnectionButtonsStartTheSessionOfTheirMode) {
    using Strings = std::vector<std::string>;
    const struct Case {
        const char* name;
        int button;
        bool wifi, cellular, bluetooth;
        Strings lines;
        int mode;
        bool alert;
        // Not even the loopback interface is up: no two games of this machine meet either.
        bool noLoopback = false;
    } cases[] = {
        {"local play over Wi-Fi", 7, true, false, false, {"start 1"}, 1, false},
        {"local play with Bluetooth: the Bluetooth page picks the mode", 7, false, false, true, {}, 0, false},
        {"local play without Wi-Fi or Bluetooth: the games of this machine, over loopback", 7, false, false, false,
         {"start 1"}, 1, false},
        {"local play without any interface up", 7, false, false, false, {}, 0, true, true},
        {"Wi-Fi play", 8, true, false, false, {"start 1"}, 1, false},
        {"Wi-Fi play without Wi-Fi: the games of this machine, over loopback", 8, false, true, false, {"start 1"}, 1,
         false},
        {"Wi-Fi play without any interface up", 8, false, true, false, {}, 0, true, true},
        {"Bluetooth play", 9, false, false, true, {"start 2"}, 2, false},
        {"Bluetooth play without the peer link", 9, true, false, false, {}, 0, true},
        // No online session in this build: the online mode starts nothing.
        {"online play", 6, true, false, false, {}, 0, false},
        {"online play over the cellular network", 6, false, true, false, {}, 0, false},
        {"online play without any network", 6, false, false, false, {}, 0, true},
    };
    enter(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(c.wifi, c.cellular, c.bluetooth);
        // Done after connect, which adds the loopback interface in each case. Taking it away too
        // leaves no way to reach even a game on the same machine.
        if (c.noLoopback) m_backend->interfaces.clear();
        // Both searches are marked as running, so that clearing them and leaving them alone can be
        // told apart.
        net().m_bPlayNowPending = net().m_bJoinFriendPending = true;
        m_log.clear();
        netLines().clear();
        EXPECT_EQ(requested([&] { menu->OnButton(c.button); }), -1);
        EXPECT_EQ(netLines(), c.lines);
        EXPECT_EQ(CNetSession::GetMode(), c.mode);
        EXPECT_EQ(NetworkManager::IsNetworkGameActive(), c.mode != 0);
        EXPECT_EQ(alerted(), c.alert);
        // A session asked for (started or not) clears both room searches.
        const bool asked = !c.alert && !(c.button == 7 && c.bluetooth);
        // The searches survive in two situations: an alert was shown, or button 7 left the choice
        // to the Bluetooth page. For online play they are cleared although no session is made in
        // this build.
        EXPECT_EQ(net().m_bPlayNowPending, !asked);
        EXPECT_EQ(net().m_bJoinFriendPending, !asked);
        net().CloseConnection();
    }

    // Restart (53): the session of the current mode closed and started again.
    connect(true, false, true);
    play(NET_SESSION_MODE_BLUETOOTH);
    menu->OnButton(53);
    // The old session is stopped before the new one of the same mode starts, and the mode itself
    // stays as it was.
    EXPECT_EQ(netLines(), (Strings{"stop 2", "start 2"}));
    EXPECT_EQ(CNetSession::GetMode(), NET_SESSION_MODE_BLUETOOTH);

    // Back from the multiplayer menu closes the connection.
    netLines().clear();
    EXPECT_EQ(requested([&] { menu->OnButton(51); }), 5);
    EXPECT_EQ(netLines(), (Strings{"stop 2"}));
    EXPECT_FALSE(NetworkManager::IsNetworkGameActive());
    EXPECT_EQ(CNetSession::GetMode(), NET_SESSION_MODE_NONE);
}

// A press on play now sets a flag; the join happens in the next search step. The test looks at
// which room is chosen, at the answer when there is none, and at the flag, which must be gone
// after one step.
TEST_F(MenuNetwork, PlayNowJoinsTheFullestRoomAtTheNextSearchStep) {
    connect(true, false, false);
    enter(11);
    // Builds a found room from its key and its number of players. Six players make a room full in
    // these cases.
    auto room = [](uint64_t key, int players) {
        NetFoundSessionInfo info;
        info.key = key;
        info.name = "room" + std::to_string(key);
        info.playerCount = players;
        return info;
    };
    struct Case {
        const char* name;
        std::vector<NetFoundSessionInfo> rooms;
        std::vector<std::string> lines;
        bool noRoomCall;
    };
    // The fullest room with a free place wins: with 2, 4 and 1 players it is the room with 4, key
    // 12. In the second case the room with 6 is full, so the one with 3 is joined.
    const Case cases[] = {
        {"three rooms", {room(11, 2), room(12, 4), room(13, 1)}, {"join 12"}, false},
        {"full rooms are not joined", {room(21, 6), room(22, 3)}, {"join 22"}, false},
        {"no room", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSession* s = play(NET_SESSION_MODE_LAN);
        ASSERT_NE(s, nullptr);
        net().EnterRoomSelection();
        s->found = c.rooms;
        // The room list the menu already shows: the search step sees no change by itself.
        net().RefreshRoomList();
        // Clearing the mark makes the list look unchanged. The search step has to answer the press
        // nevertheless and must not wait for the list to change.
        net().m_bRoomsChanged = false;
        netLines().clear();
        m_bridge.menu.clear();
        menu->OnButton(3);
        EXPECT_TRUE(net().m_bPlayNowPending);
        net().RoomSearchStep();
        EXPECT_EQ(netLines(), c.lines);
        EXPECT_FALSE(net().m_bPlayNowPending) << "the press is answered once";
        // Without a room the menu is told once that the search failed; with a room that call must
        // not appear.
        EXPECT_EQ(std::count(m_bridge.menu.begin(), m_bridge.menu.end(), "play_now_success false"), c.noRoomCall ? 1 : 0);
        net().CloseConnection();
    }

    // Join game (5) takes the rooms found now; a full one stays listed, marked full.
    MenuSession* s = play(NET_SESSION_MODE_LAN);
    s->found = {room(31, 1), room(32, 6)};
    menu->OnButton(5);
    // Both rooms are listed, in the order they were found. The full one can be seen by the player
    // but is not offered for joining.
    ASSERT_EQ(net().m_rooms.size(), 2u);
    EXPECT_EQ(net().m_rooms[0].key, 31u);
    EXPECT_TRUE(net().m_rooms[0].Joinable());
    EXPECT_TRUE(net().m_rooms[1].full);
}

// One event from the movie serves two purposes: it hosts a room from the movie's variables, or,
// after button 11, joins the chosen one. The pending flag set by that button decides between them.
TEST_F(MenuNetwork, TheMultiplayerEventHostsOrJoinsARoom) {
    connect(true, false, false);
    enter(11);
    MenuSession* s = play(NET_SESSION_MODE_LAN);
    ASSERT_NE(s, nullptr);
    const int track = FlashDataBase::FindVariable("multi_trackID");
    const int priv = FlashDataBase::FindVariable("multi_private");
    const int ai = FlashDataBase::FindVariable("multi_addAI");
    const int roomId = FlashDataBase::FindVariable("multi_roomID");
    struct Case {
        // A double, as the movie's numbers are, so that a value which is not a number can be tried
        // as well.
        double track;
        bool priv, ai;
        const char* line;
    };
    // Track 11 is still accepted and 12 is not; that and the value that is no number fall back to
    // track 0. The other two columns reach the room as 0 or 1.
    const Case cases[] = {
        {4, false, true, "host track 4 private 0 ai 1"},
        {11, true, false, "host track 11 private 1 ai 0"},
        // A track index outside the table hosts the first track.
        {12, false, false, "host track 0 private 0 ai 0"},
        {std::nan(""), false, false, "host track 0 private 0 ai 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        flash().SetNumber(track, c.track);
        flash().SetBool(priv, c.priv);
        flash().SetBool(ai, c.ai);
        netLines().clear();
        menu->OnFlashEvent("Multiplayer", nullptr);
        EXPECT_EQ(netLines(), (std::vector<std::string>{c.line}));
        EXPECT_TRUE(net().m_bRaceMaster);
    }

    // After "join game's next" (11) the event joins the room of "multi_roomID", once.
    NetFoundSessionInfo a, b;
    // Only the keys matter here, since joining is noted by key. The list position 1 chosen below
    // must lead to key 42 and not to 41.
    a.key = 41;
    b.key = 42;
    s->found = {a, b};
    net().RefreshRoomList();
    menu->OnButton(11);
    flash().SetNumber(roomId, 1);
    netLines().clear();
    menu->OnFlashEvent("Multiplayer", nullptr);
    EXPECT_EQ(netLines(), (std::vector<std::string>{"join 42"}));
    // The flag is used up by the event. The next event would host again, unless button 11 is
    // pressed first.
    EXPECT_FALSE(menu->m_joinPending);
    EXPECT_FALSE(net().m_bRaceMaster);
    // A room index the list lacks joins nothing and tells the menu.
    menu->OnButton(11);
    flash().SetNumber(roomId, 9);
    netLines().clear();
    // Emptied so that the count below refers to the failed join alone.
    m_bridge.menu.clear();
    menu->OnFlashEvent("Multiplayer", nullptr);
    EXPECT_TRUE(netLines().empty());
    EXPECT_EQ(std::count(m_bridge.menu.begin(), m_bridge.menu.end(), "showErrorMessage"), 1);
}

// Button 13 means ready for a guest and start for the host. The role comes from two sources, the
// manager's race master flag and the session's peer ids, and both have to agree before a race
// starts.
TEST_F(MenuNetwork, ReadyOrStartByRole) {
    connect(true, false, false);
    enter(11);
    // A guest toggles its ready flag.
    MenuSession* s = play(NET_SESSION_MODE_LAN);
    // Own id 2 and host id 1 make this player a guest; the race master flag is cleared to match.
    s->own = 2;
    s->host = 1;
    net().m_bRaceMaster = false;
    net().m_bReady = false;
    menu->OnButton(13);
    EXPECT_TRUE(net().m_bReady);
    menu->OnButton(13);
    EXPECT_FALSE(net().m_bReady);
    EXPECT_TRUE(netLines().empty());

    // The host of a LAN room with a guest starts the race.
    s->own = s->host = 0;
    net().m_bRaceMaster = true;
    // The host enters itself as peer 0 and one guest as peer 2, because a start needs somebody to
    // race against.
    net().AddNetworkPlayer(0, true);
    net().AddNetworkPlayer(2, false);
    netLines().clear();
    menu->OnButton(13);
    EXPECT_EQ(netLines(), (std::vector<std::string>{"start game"}));

    // A master the session does not confirm as host starts nothing.
    s->host = 5;
    // The session now names another peer as host while the manager still holds the race master
    // flag. In that situation the press sends nothing.
    netLines().clear();
    menu->OnButton(13);
    EXPECT_TRUE(netLines().empty());
    // The players were entered by hand, so they are removed by hand before the next part looks at
    // the room list.
    net().ClearPlayers();

    // Back to the room list (16).
    netLines().clear();
    m_bridge.menu.clear();
    menu->OnButton(16);
    EXPECT_EQ(netLines(), (std::vector<std::string>{"search"}));
    EXPECT_EQ(net().m_state, NetworkManager::kStateSearching);
    EXPECT_EQ(std::count(m_bridge.menu.begin(), m_bridge.menu.end(), "multi_initRoomSelection true"), 1);
}

// The owner of an online room starts (the lobby's start button): the race must load within the
// lobby's 30 s, else the owner is told the connection failed, is back at the room selection and
// the connection closes. Leaving the lobby or a closed connection ends the wait.
TEST_F(MenuNetwork, TheOnlineOwnersStartWaitsThirtySecondsForTheRace) {
    // Replaces the fixture's factory by one that also makes a session for the online mode, which
    // the base factory leaves out. TearDown removes it again.
    CNetSession::SetFactory([](int mode) -> CNetSession* { return new MenuSession(mode); });
    connect(true, false, false);
    enter(11);
    struct Case {
        const char* name;
        // Frames of a second run after the start, then what happens, then the rest of 40 s.
        int before;
        std::function<void()> then;
        bool timedOut;
    };
    // The first case stops the wait-free check at 29 seconds, one second short of the limit; the
    // others act at 10 seconds, well inside it.
    const Case cases[] = {
        {"no race within 30 s", 29, [] {}, true},
        {"the lobby left (16) ends the wait", 10, [this] { menu->OnButton(16); }, false},
        {"a closed connection ends the wait", 10, [this] { net().CloseConnection(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSession* s = play(NET_SESSION_MODE_ONLINE);
        ASSERT_NE(s, nullptr);
        // The room hosted from the page, as the host button's event does.
        net().HostRoom(1, false, false);
        ASSERT_TRUE(net().m_bRaceMaster);
        m_bridge.menu.clear();
        m_bridge.errorPages.clear();
        menu->OnButton(13);
        EXPECT_TRUE(net().m_bStartSignal);
        netLines().clear();
        // The frame loop's network step, a second a frame.
        for (int i = 0; i < c.before; ++i) net().Update(1000);
        // After 29 updates of one second nothing may have been reported. The thirtieth update is
        // the one that ends the wait.
        EXPECT_TRUE(m_bridge.errorPages.empty()) << "nothing before the time-out";
        c.then();
        // Runs on to 40 seconds in total. This gives a wait that was ended early time to show an
        // error it should no longer show, and proves that the error of the first case comes once.
        for (int i = c.before; i < 40; ++i) net().Update(1000);
        if (c.timedOut) {
            EXPECT_EQ(m_bridge.errorPages, (std::vector<std::string>{"menu_3"}));
            EXPECT_EQ(std::count(m_bridge.menu.begin(), m_bridge.menu.end(), "multi_initRoomSelection false"), 1)
                << "back at the room selection";
            // The order of the steps: first the room search is started again, then the session is
            // stopped. A closed session could not search.
            EXPECT_EQ(netLines(), (std::vector<std::string>{"search", "stop 3"}));
            EXPECT_FALSE(NetworkManager::IsNetworkGameActive());
        } else {
            EXPECT_TRUE(m_bridge.errorPages.empty());
        }
        net().CloseConnection();
    }
}

// The request is set in the game's flags and picked up by the game's update. A second update must
// leave it alone, in the successful cases as well as after the alert.
TEST_F(MenuNetwork, AnOnlinePlayRequestIsHandledOnce) {
    enter(5);
    struct Case {
        const char* name;
        bool wifi, cellular, hostWanted;
        int wanted;
        bool handled, alert;
    };
    const Case cases[] = {
        {"over Wi-Fi, as host", true, false, true, 11, true, false},
        {"over the cellular network", false, true, false, 11, true, false},
        {"no network: the alert once", false, false, false, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter(5);
        connect(c.wifi, c.cellular, false);
        m_game->m_bOnlinePlayRequested = true;
        m_game->m_bOnlinePlayHandled = false;
        m_game->m_bOnlineAlertShown = false;
        m_game->m_bOnlineHostWanted = c.hostWanted;
        // Set to the opposite of what the case wants, so that a correct value afterwards must have
        // been written by the update.
        net().m_bRaceMaster = !c.hostWanted;
        net().m_bInLobby = true;
        m_log.clear();
        EXPECT_EQ(requested([&] { m_game->Update(1); }), c.wanted);
        EXPECT_EQ(m_game->m_bOnlinePlayHandled, c.handled);
        EXPECT_EQ(alerted(), c.alert);
        // The role is checked only when the request was handled. Without a network the flag keeps
        // its earlier value.
        if (c.handled) EXPECT_EQ(net().m_bRaceMaster, c.hostWanted);
        // Starting online play leaves any lobby; without a network nothing changes.
        EXPECT_EQ(net().m_bInLobby, !c.handled);
        stack().Update();
        // The next frames neither ask again nor alert again.
        m_log.clear();
        // The flags of the first update are still set at this point. They are what keeps the
        // second one from changing the state or showing the alert again.
        EXPECT_EQ(requested([&] { m_game->Update(1); }), -1);
        EXPECT_FALSE(alerted());
    }
}

// Compares table entries with the functions they must call and with their place in the table, then
// calls one of them through the table.
TEST_F(MenuMain, TheMultiplayerNativesAreTheNetworkManagers) {
    const std::map<std::string, MenuNativeFunction> bodies = {
        {"Multi_Play_Now", NativeMultiNothing},
        {"Multi_Find_Friend", NativeMultiNothing},
        {"Multi_Leaderboard", NativeMultiNothing},
        {"Multi_QuitLobby", NativeMultiNothing},
        {"Multi_getAvailableTracks", NativeMultiNothing},
        {"Multi_getArrRoomList", NativeMultiGetArrRoomList},
        {"Multi_Refresh_Room", NativeMultiRefreshRoom},
        {"Multi_Kick_Player", NativeMultiKickPlayer},
        {"Multi_Add_Friend", NativeMultiAddFriend},
        {"Multi_Toggle_Ready_Status", NativeMultiToggleReadyStatus},
        {"queryLeaderboardData", NativeQueryLeaderboardData},
        {"NativeEndRaceMultiInfos", NativeEndRaceMultiInfos},
        {"queryAcademyChallenge", NativeQueryAcademyChallenge},
        {"queryFriendsList", NativeQueryFriendsList},
        {"Multi_Invite_Friend", NativeMultiInviteFriend},
        {"Join_Friend_Room", NativeJoinFriendRoom},
        {"StartRaceAcademy", NativeStartRaceAcademy},
        {"Set_lvl_FirstTime", NativeSetLvlFirstTime},
        {"refreshOnlineRooms", NativeRefreshOnlineRooms},
        {"queryAcademyLeaderboard", NativeQueryAcademyLeaderboard},
        {"AcademyGoNextWeek", NativeAcademyGoNextWeek},
        {"AcademyGoPreviousWeek", NativeAcademyGoPreviousWeek},
        {"igm_check_multiplayer", NativeIgmCheckMultiplayer},
    };
    // Counts the names met in the table. Since a name that is missing would simply not be visited
    // by the loop, the comparison of this count with the map's size is what finds it.
    size_t found = 0;
    for (int i = 0; i < kMenuNativeCount; ++i) {
        const auto it = bodies.find(kMenuNatives[i].name);
        if (it == bodies.end()) continue;
        ++found;
        EXPECT_EQ(kMenuNatives[i].body, it->second) << kMenuNatives[i].name;
        // Entries 21 to 43 and 48 of the table.
        EXPECT_TRUE((i >= 20 && i <= 42 && i != 37) || i == 47) << kMenuNatives[i].name << " at " << i + 1;
    }
    // The positions allowed above are 22 in the range, as 37 is left out, and one at 47. That
    // makes 23, the number of names in the map.
    EXPECT_EQ(found, bodies.size());
    // Through the table: the in-game menu's network check follows the network game.
    MenuNativeFunction check = bodies.at("igm_check_multiplayer");
    for (bool active : {true, false}) {
        // Both values are tried, first on and then off, so the answer is shown to follow the flag,
        // and the network game is left inactive at the end.
        CNetworkClock::GetInstance()->SetNetworkGameActive(active);
        swfplayer::as_value result;
        callNative(check, &result);
        EXPECT_EQ(result.to_bool(), active);
    }
}

// The 3D menu movies drawn into the garage's screen nodes and touched through them, on the run's
// screen size and device model (so each screen texture has the size of the run).
class MenuScreens : public MenuMain {
protected:
    using Rgb = std::array<int, 3>;
    // A point of a movie's stage (fractions of its width and height) on its screen node.
    struct MoviePoint {
        const char* node;
        // The side wall's screen (facing +x, the movie's left at +z); else a back-wall screen
        // (facing +z, the movie's left at -x).
        bool sideWall;
        float fx, fy;
    };

    void SetUp() override {
        // The game reaches the shell as it does in the program.
        InstallAppShell();
        // Set before the base set-up, because the game takes its screen size from the surface when
        // it starts.
        m_headless.SetScreenSize(m_surfaceWidth, m_surfaceHeight);
        MenuMain::SetUp();
        InstallMenuSceneHooks();
        // The base set-up has put model 0 here. Model 12 gives the screen textures the sizes that
        // the drawing test compares.
        m_game->m_nDeviceModel = 12;
    }
    // Enters the state as the menu's buttons do (the page activated again, so the state's movies
    // load) and runs the camera's move to the state's place.
    void enterScreens(int id) {
        // With the menu already on top a normal change would not activate the page again, so the
        // change is asked for with activation. Sixty frames of 34 ms then give the camera about
        // two seconds to arrive.
        if (stack().GetTop() == menu)
            m_game->ChangeState(id, true, true);
        else
            enter(id);
        for (int k = 0; k < 60; ++k) frame();
        ASSERT_EQ(stack().GetCurrentId(), id);
    }
    // Finds the window pixel of a movie point in three steps: the node's box in the world, the
    // point on its front face, and the projection by the active camera. Fractions below 0 or above
    // 1 give points beside the screen, which the touch test uses.
    zorvik::core::vector2di onScreen(const MoviePoint& p) {
        zorvik::scene::ISceneNode* node = m_game->GetSceneManager()->getSceneNodeFromName(p.node);
        // A failure is recorded and a point outside the window is returned, as a function with a
        // result cannot use the asserting macros.
        if (!node) {
            ADD_FAILURE() << p.node << " is not in the garage";
            return {-1, -1};
        }
        // The box is transformed with the node's absolute position, which has to be up to date
        // before the box is read.
        node->updateAbsolutePosition();
        const zorvik::core::aabbox3df box = node->getTransformedBoundingBox();
        // Movie heights count downwards from the top and world heights upwards, so the fraction is
        // taken off the upper edge: 0 is the top and 1 the bottom.
        const float y = box.MaxEdge.Y - p.fy * (box.MaxEdge.Y - box.MinEdge.Y);
        // On the side wall the picture runs against the Z axis. With Z from 0 to 10, a fraction of
        // 0.25 lies at 7.5; on the back wall it runs along X, and the same fraction counts from
        // the smaller end.
        const zorvik::core::vector3df world =
            p.sideWall ? zorvik::core::vector3df(box.MaxEdge.X, y, box.MaxEdge.Z - p.fx * (box.MaxEdge.Z - box.MinEdge.Z))
                       : zorvik::core::vector3df(box.MinEdge.X + p.fx * (box.MaxEdge.X - box.MinEdge.X), y, box.MaxEdge.Z);
        auto* scene = dynamic_cast<zorvik::scene::CSceneManager*>(m_game->GetSceneManager());
        SceneCamera* camera = m_game->GetActiveCamera();
        if (!scene || !camera || !camera->GetCameraNode()) {
            ADD_FAILURE() << "no garage camera";
            return {-1, -1};
        }
        return scene->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(world, camera->GetCameraNode());
    }
    // The game's frame (movies into their screens, the garage, the 2D movies) read back. The
    // scene's draw lists are rebuilt for it: they are kept over frames, and the frames before
    // moved the camera without drawing.
    void drawFrame() {
        zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
        if (auto* scene = dynamic_cast<zorvik::scene::CSceneManager*>(m_game->GetSceneManager()))
            scene->requestRefresh();
        m_game->BeginScreen();
        m_game->Render();
        // Sized for four bytes per pixel at the current screen size, which a test may have changed
        // since the last frame, and cleared so that no old picture remains.
        m_pixels.assign(static_cast<size_t>(sScreenWidth) * sScreenHeight * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Read while the frame is still open. After endScene the contents of the drawn buffer can
        // no longer be relied on.
        glReadPixels(0, 0, sScreenWidth, sScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        driver->endScene();
    }
    Rgb pixel(const zorvik::core::vector2di& at) const {
        if (at.X < 0 || at.Y < 0 || at.X >= sScreenWidth || at.Y >= sScreenHeight) return {-1, -1, -1};
        // The read-back starts with the lowest row, while window points count from the top. At a
        // height of 320, row 0 of the window is therefore row 319 of the buffer.
        const unsigned char* p = &m_pixels[(static_cast<size_t>(sScreenHeight - 1 - at.Y) * sScreenWidth + at.X) * 4];
        return {p[0], p[1], p[2]};
    }
    // A difference of up to 8 in each channel is accepted, which leaves room for filtering and
    // blending. On failure both colours are given in the message.
    static ::testing::AssertionResult near(const Rgb& a, const Rgb& e) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - e[c]) > 8)
                return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") expected ("
                                                     << e[0] << ", " << e[1] << ", " << e[2] << ")";
        return ::testing::AssertionSuccess();
    }
    // Sent to the top state of the stack, as the window's touches are. A frame runs after the
    // press and another after the release, so the movie sees the button down before it sees it let
    // go.
    void tap(const zorvik::core::vector2di& at) {
        stack().TouchTop(0, at.X, at.Y, 0);
        frame();
        stack().TouchTop(2, at.X, at.Y, 0);
        frame();
    }

public:
    // This and the next two methods are public because a free function outside the class needs
    // them; the helpers they call are protected.
    void ResizeForTest(int width, int height) { m_game->ResizeScreen(width, height); }
    void EnterForTest(int state) {
        enterScreens(state);
        drawFrame();
    }
    ::testing::AssertionResult PixelNear(const zorvik::core::vector2di& at, const Rgb& colour) const {
        return near(pixel(at), colour);
    }

protected:
    std::vector<unsigned char> m_pixels;
    // The off-screen surface the frames are drawn on.
    int m_surfaceWidth = 480, m_surfaceHeight = 320;
};

constexpr const char* kMainScreen = "MenuFlash_Screen_node03";
constexpr const char* kDeskScreen = "MenuOfficeDesk_Screen_node";

// Follows a movie from its slot to its screen and from there to node, texture and picture. The
// pixel checks at the end prove that the movie is really drawn and the right way round, as each
// point has its expected place.
TEST_F(MenuScreens, TheMenuMoviesAreDrawnIntoTheirGarageScreens) {
    struct Row {
        int state;
        int32_t movie;
        const char* node;
        // The size of the screen texture on device model 12.
        int width, height;
        // Points of the movie and the colour drawn there (a panel, buttons, the background). Panels
        // and button faces are shaded in bands from the top; the band from a half to four fifths of
        // the face's height is the element's own colour.
        std::vector<std::pair<MoviePoint, Rgb>> points;
    };
    // Names the flag of a movie point, so that the rows below read as side wall or not.
    const bool side = true;
    const Row rows[] = {
        // The career progress panel's middle band left of its texts, then the background below it.
        {5, 2, kMainScreen, 1024, 512,
         {{{kMainScreen, !side, 0.12f, 0.673f}, {0x20, 0x60, 0xc0}}, {{kMainScreen, !side, 0.5f, 0.95f}, {0x10, 0x20, 0x40}}}},
        // The update's screen (the offer itself is the HUD's panel): its node and texture.
        {6, 3, kMainScreen, 1024, 512, {}},
        // The first race type's middle band by its left edge, the background between the tracks and
        // the race types.
        {35, 6, kDeskScreen, 2048, 1024,
         {{{kDeskScreen, side, 0.685f, 0.241f}, {0x20, 0x60, 0xa0}}, {{kDeskScreen, side, 0.668f, 0.6f}, {0x14, 0x28, 0x18}}}},
        // The first cup's middle band by its left edge, the background between the events and the
        // details.
        {9, 4, kDeskScreen, 2048, 1024,
         {{{kDeskScreen, side, 0.021f, 0.263f}, {0x2a, 0x4a, 0x78}}, {{kDeskScreen, side, 0.665f, 0.5f}, {0x14, 0x20, 0x38}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("state " + std::to_string(row.state));
        enterScreens(row.state);
        // The movie is found by its slot, and the slot knows its screen. Either number can be
        // negative when there is none, so both are checked before they are used as an index.
        const int32_t slot = m_manager->FindSlotOfMovie(row.movie);
        ASSERT_GE(slot, 0);
        const int32_t screen = m_manager->GetSlotScreen(slot);
        ASSERT_GE(screen, 0) << "the movie has a screen";
        ASSERT_NE(m_manager->GetScreenNode(screen), nullptr);
        EXPECT_STREQ(m_manager->GetScreenNode(screen)->getName(), row.node);
        ASSERT_NE(m_manager->GetScreenTexture(screen), nullptr);
        EXPECT_EQ(static_cast<int>(m_manager->GetScreenTexture(screen)->getWidth()), row.width);
        EXPECT_EQ(static_cast<int>(m_manager->GetScreenTexture(screen)->getHeight()), row.height);
        // The screens the set holds are shown (the main menu's screen stays reserved, with its
        // last picture, in the career and quick race sets); the others, without a texture, are
        // hidden.
        for (const char* name : {kMainScreen, kDeskScreen, "MenuFlash_Screen_node02"})
            EXPECT_EQ(m_game->GetSceneManager()->getSceneNodeFromName(name)->isVisible(),
                      std::string(name) == row.node || (std::string(name) == kMainScreen && row.state >= 9))
                << name;
        drawFrame();
        for (const auto& [point, colour] : row.points) {
            const zorvik::core::vector2di at = onScreen(point);
            EXPECT_TRUE(near(pixel(at), colour)) << "movie point " << point.fx << ", " << point.fy << " at " << at.X
                                                 << ", " << at.Y;
        }
    }
    // A state without a screen movie leaves the screens without a texture.
    enterScreens(18);
    // State 18 shows no movie on a garage screen. Each player entry must have let go of its node,
    // and the wall's screen is hidden.
    for (int32_t s = 0; s < T_SWFManager::kPlayerCount; ++s) EXPECT_EQ(m_manager->GetScreenNode(s), nullptr);
    EXPECT_FALSE(m_game->GetSceneManager()->getSceneNodeFromName(kMainScreen)->isVisible());
}

// Sends touches through the window to movies standing in the garage: the point is projected,
// tapped, and has to come back to the same place in the movie to press the button there.
TEST_F(MenuScreens, ATouchOnAScreenPressesTheMovieButtonUnderIt) {
    struct Row {
        int state;
        MoviePoint point;
        // The state asked for (-1: none), the race type set (-1: not looked at), a save.
        int requested;
        int32_t raceType;
        bool saves;
        const char* what;
    };
    const Row rows[] = {
        // The update's screen holds no button (the offer is the HUD's panel).
        {6, {kMainScreen, false, 0.41f, 0.44f}, -1, -1, false, "update screen"},
        // The quick race's second race type (the first is above it): elimination, then the car
        // choice.
        {35, {kDeskScreen, true, 0.829f, 0.329f}, 13, 1, false, "btn_last_man_standing"},
        // The background between the buttons and points beside the screens press nothing.
        {35, {kDeskScreen, true, 0.668f, 0.6f}, -1, -1, false, "background"},
        {35, {kDeskScreen, true, 1.3f, 0.5f}, -1, -1, false, "beside the screen"},
        {5, {kMainScreen, false, -0.3f, 0.5f}, -1, -1, false, "beside the screen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        enterScreens(row.state);
        drawFrame();
        // The pixel is worked out before the tap, while the camera stands still, because a button
        // that works may send the camera to another screen.
        const zorvik::core::vector2di at = onScreen(row.point);
        forgetSave();
        int32_t raceType = -1;
        // The tap runs two frames of its own, so a state change can be complete before the handler
        // returns. It is then found by comparing the current state and not as a pending request.
        const int got = requested([&] {
            // Marks the race type as not set. It is read again inside the handler, straight after
            // the tap.
            m_game->m_nRaceType = -1;
            tap(at);
            raceType = m_game->m_nRaceType;
        });
        EXPECT_EQ(got, row.requested);
        if (row.raceType >= 0) EXPECT_EQ(raceType, row.raceType);
        EXPECT_EQ(profileSaved(), row.saves);
    }
}

// A page's desk screen is drawn from the front while the page is up; once the page is left the
// screen keeps its last picture (the next set reserves it) but the camera there sees its back,
// which must not show the movie mirrored: the frame is the same as without the screen.
TEST_F(MenuScreens, ADeskScreenLeftByItsPageIsNotSeenFromBehind) {
    struct Row {
        int page;
        int then;
        const char* what;
    };
    const Row rows[] = {
        {11, 5, "multiplayer, then the main menu"},
        {11, 14, "multiplayer, then the car choice"},
        {35, 14, "quick race, then the car choice"},
        {11, 16, "multiplayer, then the paint page"},
    };
    // The pixels that differ between the frame as the game draws it and the frame without the desk.
    const auto deskPixels = [&] {
        zorvik::scene::ISceneNode* desk = m_game->GetSceneManager()->getSceneNodeFromName(kDeskScreen);
        if (!desk) {
            ADD_FAILURE() << "no desk screen in the garage";
            return -1;
        }
        drawFrame();
        // A copy is needed, since the second drawing overwrites the stored pixels.
        const std::vector<unsigned char> shown = m_pixels;
        const bool visible = desk->isVisible();
        desk->setVisible(false);
        drawFrame();
        // Puts the visibility back as the game had it and does not simply show the node, as the
        // desk may have been hidden already.
        desk->setVisible(visible);
        int differing = 0;
        // Goes through the pixels in steps of four bytes and compares three colours, without
        // alpha. The loop ends at the first channel that differs, so a pixel counts once.
        for (size_t p = 0; p + 3 < shown.size(); p += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(shown[p + c] - m_pixels[p + c]) > 8) {
                    ++differing;
                    break;
                }
        return differing;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the main menu, so the desk screen gets its picture from this row's
        // page and not from the one before.
        enterScreens(5);
        enterScreens(row.page);
        EXPECT_GT(deskPixels(), 1000) << "the page's movie is drawn on the desk";
        enterScreens(row.then);
        EXPECT_EQ(deskPixels(), 0) << "the desk's back is drawn with the movie";
    }
}

// Projects the corners of each page's screen and demands that they lie inside the drawn picture,
// for landscape and portrait windows. It guards the camera places against being tuned for one
// shape alone.
TEST_F(MenuScreens, EveryScreenStaysWholeInWindowsOfEveryShape) {
    constexpr const char* kTableScreen = "MenuFlashScreenTable_node";
    struct Page {
        int state;
        const char* node;
        // A screen standing before the camera fills most of the view's width.
        bool beforeTheCamera;
    };
    const Page pages[] = {
        {5, kMainScreen, false}, {9, kDeskScreen, true}, {11, kDeskScreen, true},
        {21, kTableScreen, true}, {35, kDeskScreen, true},
    };
    struct Window {
        int width, height;
    };
    // 4:3 (the default window), 16:9, 3:2 and a portrait window.
    const Window windows[] = {{926, 694}, {1280, 720}, {480, 320}, {600, 800}};
    for (const Window& window : windows) {
        // The size reaches the game as a window's size change does; a portrait window may show the
        // landscape picture turned, so the corners are checked in the picture the game draws.
        m_game->ResizeScreen(window.width, window.height);
        // The size of the picture the game draws can differ from the window's, so margins and
        // limits are taken from the render target.
        const zorvik::core::dimension2di drawn =
            m_game->GetDevice()->getVideoDriver()->getScreenRenderTarget()->getSize();
        for (const Page& page : pages) {
            SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height) + " (drawn " +
                         std::to_string(drawn.Width) + "x" + std::to_string(drawn.Height) + ") state " +
                         std::to_string(page.state));
            enterScreens(page.state);
            drawFrame();
            zorvik::scene::ISceneNode* node = m_game->GetSceneManager()->getSceneNodeFromName(page.node);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->isVisible());
            node->updateAbsolutePosition();
            const zorvik::core::aabbox3df box = node->getTransformedBoundingBox();
            std::vector<zorvik::core::vector3df> corners;
            // The three lowest bits of k choose the smaller or larger end on X, Y and Z. For k = 5
            // the corner has the largest X, the smallest Y and the largest Z.
            for (int k = 0; k < 8; ++k)
                corners.emplace_back(k & 1 ? box.MaxEdge.X : box.MinEdge.X, k & 2 ? box.MaxEdge.Y : box.MinEdge.Y,
                                     k & 4 ? box.MaxEdge.Z : box.MinEdge.Z);
            auto* scene = dynamic_cast<zorvik::scene::CSceneManager*>(m_game->GetSceneManager());
            ASSERT_NE(m_game->GetActiveCamera(), nullptr);
            zorvik::scene::ICameraSceneNode* camera = m_game->GetActiveCamera()->GetCameraNode();
            ASSERT_NE(camera, nullptr);
            // Every corner inside the window with a margin of 2 % of its side.
            const int marginX = drawn.Width / 50, marginY = drawn.Height / 50;
            // Start values beyond the opposite ends, so the first corner replaces both. They
            // collect the width that the screen takes up in the picture.
            int left = drawn.Width, right = 0;
            for (const zorvik::core::vector3df& corner : corners) {
                const zorvik::core::vector2di at =
                    scene->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(corner, camera);
                EXPECT_GE(at.X, marginX) << "corner " << corner.X << ", " << corner.Y << ", " << corner.Z;
                EXPECT_LE(at.X, drawn.Width - marginX) << "corner " << corner.X << ", " << corner.Y << ", " << corner.Z;
                EXPECT_GE(at.Y, marginY) << "corner " << corner.X << ", " << corner.Y << ", " << corner.Z;
                EXPECT_LE(at.Y, drawn.Height - marginY) << "corner " << corner.X << ", " << corner.Y << ", "
                                                         << corner.Z;
                left = std::min(left, at.X);
                right = std::max(right, at.X);
            }
            // Being inside the window is not enough, as a tiny screen would pass too. At a width
            // of 1280 the page has to span at least 960 pixels.
            if (page.beforeTheCamera) EXPECT_GE(right - left, drawn.Width * 3 / 4);
        }
    }
}

// The native typing box is laid over a field that stands on a tilted screen in the garage. The
// checks go the opposite way: points of the box are sent back into the movie to see whether they
// meet the field and miss the title.
TEST_F(MenuScreens, TheTypingBoxLiesOverItsFieldAndClearOfThePageTitleInWindowsOfEveryShape) {
    static TextEntryRequest* sRequest = nullptr;
    TextEntryRequest own;
    sRequest = &own;
    GetMenuMainHooks().textInput = [] { return sRequest; };
    struct Field {
        const char* page;    // the movie's method that shows the field's page
        const char* name;
        const char* hidden;  // a field of another page, not on show
    };
    const Field fields[] = {{"gotoLoggin", "UserName_txt", "ChangeName_txt"},
                            {"gotoMultiMenu", "ChangeName_txt", "Password_txt"}};
    struct Window {
        int width, height;
    };
    const Window windows[] = {{480, 320}, {926, 694}, {1280, 720}, {600, 800}};
    T_SWFManager* movies = m_game->GetSWFManager();
    for (const Window& window : windows) {
        m_game->ResizeScreen(window.width, window.height);
        enterScreens(11);
        T_SWFMovie* multiplayer = movies->GetMovie(5);
        ASSERT_NE(multiplayer, nullptr);
        const int32_t slot = movies->FindSlotOfMovie(5);
        ASSERT_GE(slot, 0);
        // A character's bound in the movie's pixels, where a screen point lands through its node.
        const auto movieRect = [&](swfplayer::character* ch, float r[4]) {
            // Takes the bounds in stage units and converts both corners into the movie's pixels,
            // the same units in which a screen point is answered. The assertions leave the lambda
            // alone.
            ASSERT_NE(ch, nullptr);
            ASSERT_TRUE(RenderFX::GetStageBounds(ch, r[0], r[1], r[2], r[3]));
            ASSERT_TRUE(multiplayer->StageToScreen(r[0], r[1]));
            ASSERT_TRUE(multiplayer->StageToScreen(r[2], r[3]));
        };
        // False when the point misses the movie's screen altogether, and otherwise whether it
        // falls into the rectangle.
        const auto landsIn = [&](float px, float py, const float r[4]) {
            float mx = -1, my = -1;
            return movies->ScreenToMovie(slot, static_cast<int32_t>(px), static_cast<int32_t>(py), mx, my) &&
                   mx >= r[0] && mx <= r[2] && my >= r[1] && my <= r[3];
        };
        float title[4];
        movieRect(multiplayer->FindCharacter("title"), title);
        // No point of the box lands on the title (a grid of 9 by 5 points over it).
        const auto clearOfTitle = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
            // Nine columns and five rows, edges included. Because the screen is seen at an angle,
            // the corners alone would not be enough to judge the box.
            for (int i = 0; i <= 8; ++i)
                for (int j = 0; j <= 4; ++j)
                    EXPECT_FALSE(landsIn(x + w * i / 8.f, y + h * j / 4.f, title))
                        << "point " << i << ", " << j << " of the box " << x << ", " << y << ", " << w << "x" << h;
        };
        for (const Field& field : fields) {
            SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height) + " " + field.name);
            movies->CallMethod(5, "_root", field.page, nullptr, 0);
            frame();
            ASSERT_TRUE(PressMovieButton(5, (std::string(field.name) + "_press").c_str()));
            ASSERT_TRUE(own.open);
            // Tells the placing that the field's bounds were found. When it is false, the box is
            // put in the middle of the screen, as checked further down.
            ASSERT_TRUE(own.fieldShown);
            int32_t x = 0, y = 0, w = 0, h = 0;
            PlaceEntryBox(own, sScreenWidth, sScreenHeight, 1.f, x, y, w, h);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(x + w, sScreenWidth);
            EXPECT_LE(y + h, sScreenHeight);
            // The box's middle band lands on the field across its width.
            float shown[4];
            movieRect(multiplayer->FindCharacter((std::string(field.name)).c_str()), shown);
            const float fieldWide = own.fieldRight - own.fieldLeft;
            // The points at a tenth, a half and nine tenths of the width show that the box is not
            // shifted sideways against the field.
            for (float f : {0.1f, 0.5f, 0.9f})
                EXPECT_TRUE(landsIn(own.fieldLeft + fieldWide * f, y + h / 2.f, shown)) << "at " << f;
            // One point of tolerance on each side, because the field's edges are fractions and the
            // box has whole numbers.
            EXPECT_LE(x, own.fieldLeft + 1);
            EXPECT_GE(x + w, own.fieldRight - 1);
            clearOfTitle(x, y, w, h);
            // The box follows the field while the keyboard is up.
            own.open = 0;
            const int32_t top = own.fieldTop;
            // A wrong place is written on purpose. The next frame has to find the field again and
            // restore the old value, or the box would stay behind when the camera moves.
            own.fieldTop = -50;
            frame();
            EXPECT_EQ(own.fieldTop, top);
            // A field of a page not on show: centred across the screen, below the title band.
            LocateTextEntryField(own, field.hidden);
            // The field exists in the movie but on a page that is hidden, so it must not be used
            // as a place for the box.
            EXPECT_FALSE(own.fieldShown);
            PlaceEntryBox(own, sScreenWidth, sScreenHeight, 1.f, x, y, w, h);
            EXPECT_NEAR(x + w / 2.f, sScreenWidth / 2.f, 1.f);
            // A fifth of the height is kept free for the title; at a height of 320 the box starts
            // at 64 or lower.
            EXPECT_GE(y, sScreenHeight / 5);
            EXPECT_LE(y + h, sScreenHeight);
            clearOfTitle(x, y, w, h);
            // The keyboard closes; the text goes back into the field.
            own.active = 0;
            // Ends the typing, which clears the waiting field. The next field in the loop could
            // otherwise not start from a clean state.
            frame();
            EXPECT_EQ(menu->m_pendingTextField, nullptr);
        }
    }
    // Taken out before the local request goes out of scope, since the hook would still hand out
    // its address.
    GetMenuMainHooks().textInput = nullptr;
}

// Brings two different things into the same units: the HUD's bar, a flat movie scaled to the
// window, and a page that the garage camera projects. Their rectangles must not overlap in any of
// the windows.
TEST_F(MenuScreens, TheTopBarLeavesEveryWallPageFree) {
    constexpr const char* kTableScreen = "MenuFlashScreenTable_node";
    const struct {
        int state;
        const char* node;
    } pages[] = {{5, kMainScreen}, {9, kDeskScreen}, {11, kDeskScreen}, {21, kTableScreen}, {35, kDeskScreen}};
    // 4:3 (the default window, the tablets' movies), 16:9, 3:2 (the phones' movies) and a tall
    // window.
    const struct {
        int width, height;
    } windows[] = {{926, 694}, {1280, 720}, {480, 320}, {600, 800}};
    for (const auto& window : windows) {
        m_game->ResizeScreen(window.width, window.height);
        const zorvik::core::dimension2di drawn =
            m_game->GetDevice()->getVideoDriver()->getScreenRenderTarget()->getSize();
        for (const auto& page : pages) {
            SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height) + " (drawn " +
                         std::to_string(drawn.Width) + "x" + std::to_string(drawn.Height) + ") state " +
                         std::to_string(page.state));
            enterScreens(page.state);
            drawFrame();
            // The top bar as the HUD movie shows it in the window.
            T_SWFMovie* hud = m_manager->GetMovie(7);
            ASSERT_NE(hud, nullptr);
            swfplayer::character* bar = hud->FindCharacter("top_bar");
            ASSERT_NE(bar, nullptr);
            // A hidden bar would make the test pass without any meaning, so it must be on show.
            ASSERT_TRUE(bar->get_visible());
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ASSERT_TRUE(RenderFX::GetStageBounds(bar, x0, y0, x1, y1));
            // The movie is shown whole in the drawn picture, centred: its stage is the layout's.
            const float stageW = IsTabletLayout() ? kTabletStageWidth : kPhoneStageWidth;
            const float stageH = IsTabletLayout() ? kTabletStageHeight : kPhoneStageHeight;
            // The smaller of the two ratios fits the whole stage into the picture. What is left
            // over is shared by both sides, hence the halves in the offsets below.
            const float scale = std::min(drawn.Width / stageW, drawn.Height / stageH);
            const float offX = (drawn.Width - stageW * scale) / 2, offY = (drawn.Height - stageH * scale) / 2;
            x0 = offX + x0 * scale;
            x1 = offX + x1 * scale;
            y0 = offY + y0 * scale;
            y1 = offY + y1 * scale;
            // Ordered again by size, so the comparison at the end does not depend on which corner
            // came first.
            const float barLeft = std::min(x0, x1), barRight = std::max(x0, x1);
            const float barTop = std::min(y0, y1), barBottom = std::max(y0, y1);
            ASSERT_GT(barBottom - barTop, 4.f) << "the bar has a height";

            // The wall page's corners as the garage camera projects them.
            zorvik::scene::ISceneNode* node = m_game->GetSceneManager()->getSceneNodeFromName(page.node);
            ASSERT_NE(node, nullptr);
            ASSERT_TRUE(node->isVisible());
            node->updateAbsolutePosition();
            const zorvik::core::aabbox3df box = node->getTransformedBoundingBox();
            auto* scene = dynamic_cast<zorvik::scene::CSceneManager*>(m_game->GetSceneManager());
            ASSERT_NE(m_game->GetActiveCamera(), nullptr);
            zorvik::scene::ICameraSceneNode* camera = m_game->GetActiveCamera()->GetCameraNode();
            ASSERT_NE(camera, nullptr);
            // Start values far outside any picture; the first corner replaces all four.
            float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
            for (int k = 0; k < 8; ++k) {
                const zorvik::core::vector3df corner(k & 1 ? box.MaxEdge.X : box.MinEdge.X,
                                                     k & 2 ? box.MaxEdge.Y : box.MinEdge.Y,
                                                     k & 4 ? box.MaxEdge.Z : box.MinEdge.Z);
                const zorvik::core::vector2di at =
                    scene->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(corner, camera);
                left = std::min(left, float(at.X));
                right = std::max(right, float(at.X));
                top = std::min(top, float(at.Y));
                bottom = std::max(bottom, float(at.Y));
            }
            // The page and the bar share no pixel.
            const bool apart = right < barLeft || left > barRight || bottom < barTop || top > barBottom;
            // One gap is enough: the page lies wholly to one side of the bar, above it or below
            // it. The message gives both rectangles, so a failure shows how far they overlap.
            EXPECT_TRUE(apart) << "bar " << barLeft << ".." << barRight << " x " << barTop << ".." << barBottom
                               << ", page " << left << ".." << right << " x " << top << ".." << bottom;
        }
    }
}

// A change of the window's shape can replace the HUD movie by its other layout, and a newly loaded
// movie starts without values. The test makes sure that it is filled again without the player
// leaving the screen.
TEST_F(MenuScreens, AWindowOfAnotherShapeFillsTheTopBarAgain) {
    const auto field = [&](const char* path) {
        T_SWFMovie* hud = m_manager->GetMovie(7);
        swfplayer::character* ch = hud ? hud->FindCharacter(path) : nullptr;
        return ch ? std::string(ch->to_string()) : std::string("(missing ") + path + ")";
    };
    GetCurrentProfile()->m_money = 12500;
    enterScreens(5);
    EXPECT_EQ(field("top_bar.money_value"), "12,500");
    const std::string stars = std::to_string(m_game->GetCareerManager()->GetTotalStars());
    // Each shape loads the top bar's movie in the other layout; the money changed meanwhile is
    // what the new movie shows.
    const struct {
        int width, height;
        const char* file;
        int32_t money;
        const char* shown;
    } windows[] = {{1280, 720, "main_menu_2d_hud.swf", 20000, "20,000"},
                   {926, 694, "main_menu_2d_hud_IPAD.swf", 31500, "31,500"},
                   {480, 320, "main_menu_2d_hud.swf", 7, "7"}};
    for (const auto& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        // Changed before the size, so the old movie has not shown this amount. Seeing it
        // afterwards proves that the new movie was filled from the profile.
        GetCurrentProfile()->m_money = window.money;
        m_game->ResizeScreen(window.width, window.height);
        for (int k = 0; k < 3; ++k) frame();
        ASSERT_NE(m_manager->GetMovie(7), nullptr);
        const std::string file = m_manager->GetMovie(7)->GetFileName();
        // The file name shows which layout was loaded: the 926 x 694 window takes the tablet's
        // movie, the two wider shapes the phone's.
        EXPECT_NE(file.find(window.file), std::string::npos) << file;
        EXPECT_EQ(field("top_bar.money_value"), window.shown);
        EXPECT_EQ(field("top_bar.stars_value"), stars);
    }
}

// Reads the ten swatches from the drawn picture and compares each with the colour stored for that
// preset, so it covers the way from the car's parameters to the screen.
TEST_F(MenuScreens, ThePaintPagesSwatchesShowTheShownCarsTenPresets) {
    enterScreens(14);
    showCarAt(0);
    // The index is remembered while the car is on show in state 14; the paint page entered next
    // must offer the presets of this same car.
    const int32_t car = menu->m_shownCarIndex;
    ASSERT_GE(car, 0);
    enterScreens(16);
    for (int k = 0; k < 3; ++k) frame();
    drawFrame();
    T_SWFMovie* paint = m_manager->GetMovie(18);
    ASSERT_NE(paint, nullptr);
    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE("preset " + std::to_string(p));
        const std::string name = "preset_colors.swatch_" + std::to_string(p);
        swfplayer::character* swatch = paint->FindCharacter(name.c_str());
        ASSERT_NE(swatch, nullptr);
        EXPECT_TRUE(swatch->get_visible());
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(RenderFX::GetStageBounds(swatch, x0, y0, x1, y1));
        // The face's middle band, where a panel keeps its own colour.
        float x = (x0 + x1) / 2, y = y0 + 0.65f * (y1 - y0);
        ASSERT_TRUE(paint->StageToScreen(x, y));
        // Three parameters belong to each preset, beginning at 59, and the first is its main
        // colour. Preset 0 is read from 59 and preset 3 from 68.
        const uint32_t preset = uint32_t(cars().GetCarParam(car, 59 + 3 * p));
        // The sample palette holds no black: a preset without colours would read 0.
        EXPECT_NE(preset, 0u) << "the preset has its colours";
        // The colour is packed with red in the upper, green in the middle and blue in the lower
        // byte, the order that pixel returns.
        const Rgb expected{int(preset >> 16 & 0xff), int(preset >> 8 & 0xff), int(preset & 0xff)};
        EXPECT_TRUE(near(pixel({int(x), int(y)}), expected)) << "at " << x << ", " << y;
    }
}

// Measures the drawn picture and not the colour table, so shading and the look under the pointer
// are included. The contrast must hold for both lines of text.
TEST_F(MenuScreens, TheChosenCareerEventKeepsItsTextsReadable) {
    // The contrast ratio of two colours by their relative luminance.
    const auto luminance = [](const Rgb& c) {
        // Each channel is made linear before it is weighted, as the sRGB curve requires, with a
        // straight part for very dark values. White gives 1 and black 0.
        double l = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            const double v = c[k] / 255.0;
            l += weights[k] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    const auto contrast = [&](const Rgb& a, const Rgb& b) {
        // The lighter colour goes on top, so the order of the arguments does not matter. White
        // against black gives 1.05 / 0.05 = 21, equal colours give 1.
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // The event's track name (white) stands on the face's upper band, its race type (pale blue)
    // on the middle one: event 0 is (156, 44) 160 x 46 of the 480 x 240 stage.
    const MoviePoint upper{kDeskScreen, true, 236.f / 480, (44 + 0.25f * 46) / 240};
    // The event's face starts at 156 and is 160 wide, so 236 is its middle. The heights are
    // fractions of its 46 units: a quarter down for the upper band, 0.65 for the middle one.
    const MoviePoint middle{kDeskScreen, true, 236.f / 480, (44 + 0.65f * 46) / 240};
    const Rgb white{255, 255, 255}, raceType{0xc0, 0xd0, 0xf0};
    enterScreens(9);
    drawFrame();
    // The look at rest, taken before the tap. Later it serves to show that the face under the
    // pointer has really changed.
    const Rgb restUpper = pixel(onScreen(upper));
    // Chosen: the event's details show.
    tap(onScreen(upper));
    for (int k = 0; k < 3; ++k) frame();
    T_SWFMovie* career = m_manager->GetMovie(4);
    ASSERT_NE(career, nullptr);
    swfplayer::character* details = career->FindCharacter("details");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->get_visible());
    // Chosen, then with the pointer over it (the lighter look).
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "pointer over it" : "chosen");
        if (hovered) {
            m_manager->GetNavigator().Hover(onScreen(upper).X, onScreen(upper).Y);
            for (int k = 0; k < 3; ++k) frame();
        }
        drawFrame();
        const Rgb top = pixel(onScreen(upper)), mid = pixel(onScreen(middle));
        // A point outside the picture is answered with -1, and a contrast worked out from that
        // would mean nothing.
        ASSERT_NE(top[0], -1);
        if (hovered) EXPECT_FALSE(near(top, restUpper)) << "the look changed";
        // 4.5 to 1 is the usual minimum for normal text in the web accessibility guidelines.
        EXPECT_GE(contrast(top, white), 4.5) << top[0] << ", " << top[1] << ", " << top[2];
        EXPECT_GE(contrast(mid, raceType), 4.5) << mid[0] << ", " << mid[1] << ", " << mid[2];
    }
}

// A full-screen page drawn on a surface of another shape than its stage.
class MenuScreensWide : public MenuScreens {
protected:
    // Set in the constructor, because the base class reads the size in SetUp, which runs after the
    // object has been built.
    MenuScreensWide() {
        m_surfaceWidth = 1280;
        m_surfaceHeight = 720;
    }
};
class MenuScreensTall : public MenuScreens {
protected:
    // The same for a portrait surface, on which the view takes a band across the middle.
    MenuScreensTall() {
        m_surfaceWidth = 600;
        m_surfaceHeight = 800;
    }
};

// The pages' own colour fills the bands the window leaves beside or above and below the stage,
// where the garage would show through.
void ExpectBandsFilled(MenuScreens& screens, int width, int height) {
    // The window is resized first, since the choice between the phone's and the tablet's stage
    // below depends on the size now in force.
    screens.ResizeForTest(width, height);
    const float stageW = IsTabletLayout() ? kTabletStageWidth : kPhoneStageWidth;
    const float stageH = IsTabletLayout() ? kTabletStageHeight : kPhoneStageHeight;
    const float scale = std::min(width / stageW, height / stageH);
    // What the scaled stage leaves over is split between two sides. In each direction one of the
    // two bands is 0 or close to it, because the stage touches the window there.
    const int bandX = int((width - stageW * scale) / 2), bandY = int((height - stageH * scale) / 2);
    std::vector<zorvik::core::vector2di> inBands;
    // One point in the middle of each band, at different heights, so that a fill covering part of
    // a band would be noticed. Bands under 4 pixels are not looked at, as the points would be too
    // near the edge.
    if (bandX >= 4) inBands = {{bandX / 2, height / 2}, {width - 1 - bandX / 2, height / 4}};
    if (bandY >= 4) inBands = {{width / 2, bandY / 2}, {width / 4, height - 1 - bandY / 2}};
    // If the stage fitted exactly there would be nothing to check and the loop below would pass
    // without a single comparison.
    ASSERT_FALSE(inBands.empty()) << "the window leaves bands";
    const struct {
        int state;
        std::array<int, 3> colour;
    } pages[] = {{36, {0x10, 0x18, 0x28}}, {37, {0x10, 0x18, 0x28}}};
    for (const auto& page : pages) {
        SCOPED_TRACE("state " + std::to_string(page.state));
        screens.EnterForTest(page.state);
        for (const zorvik::core::vector2di& at : inBands)
            EXPECT_TRUE(screens.PixelNear(at, page.colour)) << "at " << at.X << ", " << at.Y;
    }
}

TEST_F(MenuScreensWide, AFullScreenPageFillsTheBandsBesideItsStage) { ExpectBandsFilled(*this, 1280, 720); }

// A portrait window holds the view in a band of the stage's shape: the page fills the band, the
// bars above and below stay the frame's black.
TEST_F(MenuScreensTall, AFullScreenPageFillsItsViewBetweenBlackBars) {
    ResizeForTest(600, 800);
    const ScreenFrame view = ScreenFrameInWindow(600, 800, GetScreenLayout());
    // The view has to start some pixels below the top, or there would be no bar in which to read a
    // pixel.
    ASSERT_GE(view.y, 4) << "the window leaves bars";
    const std::array<int, 3> black{0, 0, 0};
    for (int state : {36, 37}) {
        SCOPED_TRACE("state " + std::to_string(state));
        EnterForTest(state);
        // One point in the middle of the upper bar and one in the lower, counted up from the last
        // row, 799.
        for (const zorvik::core::vector2di at : {zorvik::core::vector2di(300, view.y / 2),
                                                 zorvik::core::vector2di(150, 799 - view.y / 2)})
            EXPECT_TRUE(PixelNear(at, black)) << "the bar at " << at.X << ", " << at.Y;
        // The page's first and last rows, its backdrop or panels: no black of the frame.
        for (const zorvik::core::vector2di at : {zorvik::core::vector2di(4, view.y + 1),
                                                 zorvik::core::vector2di(595, view.y + view.height - 2)})
            EXPECT_FALSE(PixelNear(at, black)) << "the page at " << at.X << ", " << at.Y;
    }
}

// Compares how far down the white ink reaches with and without an underscore. It would fail if the
// glyph were cut off or missing, which the text of the field alone cannot show.
TEST_F(MenuScreens, TheUnderscoreOfThePlayersNameIsDrawnBelowTheLetters) {
    // The lowest row of the name box holding the name's white ink, as drawn; -1: no ink.
    const auto lowestInk = [&](const char* name) {
        const swfplayer::as_value text(name);
        m_manager->CallMethod(5, "_root", "update_ChangeName_txt", &text, 1);
        // Two frames let the movie take the new text before it is drawn and read.
        for (int k = 0; k < 2; ++k) frame();
        drawFrame();
        // The name box of "menu_main": (240, 144) 200 x 26 of the 480 x 240 stage.
        const zorvik::core::vector2di a = onScreen({kDeskScreen, true, 240.f / 480, 144.f / 240});
        const zorvik::core::vector2di b = onScreen({kDeskScreen, true, 440.f / 480, 170.f / 240});
        int lowest = -1;
        // The corners are put in order first, as the projection may give them either way round.
        // The box is then searched pixel by pixel, and the largest row number is kept, which is
        // the lowest on the screen.
        for (int y = std::min(a.Y, b.Y); y <= std::max(a.Y, b.Y); ++y)
            for (int x = std::min(a.X, b.X); x <= std::max(a.X, b.X); ++x) {
                const Rgb p = pixel({x, y});
                if (p[0] > 180 && p[1] > 180 && p[2] > 180) lowest = std::max(lowest, y);
            }
        return lowest;
    };
    // The off-screen surface keeps the fixture's 480 x 320, so the frame is read at that size.
    enterScreens(11);
    // The empty name has to give no ink. This shows that the box itself has no bright pixels that
    // might be taken for letters.
    EXPECT_EQ(lowestInk(""), -1);
    const int letters = lowestInk("John Doe");
    ASSERT_GE(letters, 0);
    // The underscore lies below the baseline of letters without descenders.
    EXPECT_GT(lowestInk("John_Doe"), letters);
    // Underscores by themselves must leave ink as well, so they are not dropped when no letter
    // stands beside them.
    EXPECT_GE(lowestInk("____"), 0);
}

// ---------------------------------------------------------------------------------------------
// Menu pages, login and panels

bool traced(const std::vector<std::string>& lines, const std::string& text) {
    // True if the text occurs anywhere in a line, so calls can be searched by their beginning
    // without knowing their arguments. An empty text is found in any line.
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The page turns the id of the current cup into its position and hands that to the movie.
TEST_F(MenuMain, TheCupListOpensAtTheCurrentCup) {
    CareerManager* career = m_game->GetCareerManager();
    ASSERT_GE(career->GetCupCount(), 2);
    // The sample career has two cups: the second one's id opens page 1.
    const struct {
        int32_t cupId;
        // Ids and positions are different things: -1 stands for no current cup and opens page 0,
        // whereas an id that no cup has gives -1 and is passed on as it is.
        const char* page;
    } rows[] = {{-1, "set_cup_list_page(0)"}, {career->GetCupId(1), "set_cup_list_page(1)"},
                {987654, "set_cup_list_page(-1)"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cupId);
        m_game->m_nCurrentCup = row.cupId;
        // Emptied just before the activation, so the calls found belong to this row.
        takeTraces();
        // Entering the career screen activates the page; later rows activate it again.
        if (stack().GetCurrentId() != 9)
            enter(9);
        else
            sGamePages[20]->Activate();
        const std::vector<std::string> lines = takeTraces();
        EXPECT_TRUE(traced(lines, "_root.initFlippers(")) << ::testing::PrintToString(lines);
        EXPECT_TRUE(traced(lines, row.page)) << ::testing::PrintToString(lines);
    }
    // The current cup belongs to the game and is read by other screens, so it returns to none.
    m_game->m_nCurrentCup = -1;
}

// The movie asks the natives while it loads and stores the answers. The test checks both ends: the
// calls in the traces and the values kept in the movie's variables.
TEST_F(MenuMain, TheCareerMovieKeepsWhatTheCareerNativesAnswerWhenItLoads) {
    CareerManager* career = m_game->GetCareerManager();
    TextManager* texts = TextManager::GetInstance();
    ASSERT_EQ(career->GetCupCount(), 2);
    ASSERT_EQ(career->GetCupEventCount(0), 3);
    // Set before the state is entered, because the movie asks for this cup's events as it loads.
    flash().SetNumber(FlashDataBase::FindVariable("selectedCup"), 0);
    takeTraces();
    enter(9);
    const std::vector<std::string> lines = takeTraces();
    for (const char* call : {"getArrCupName() = ", "getArrLockedCup() = ", "getArrCupIsNew() = ",
                             "getArrSelectedCupEvents() = ", "get_star_condition_cup(1) = ",
                             "GetCareerInfos(career_infos) = "})
        EXPECT_TRUE(traced(lines, call)) << call << "\n" << ::testing::PrintToString(lines);
    T_SWFMovie* movie = T_SWFManager::FindInstance()->GetMovie(4);
    ASSERT_NE(movie, nullptr);
    swfplayer::character* root = movie->GetRootMovie();
    ASSERT_NE(root, nullptr);
    // The elements of a kept answer as texts.
    auto kept = [&](const char* member) {
        std::vector<std::string> out;
        swfplayer::as_value value;
        // A missing variable, or one that is not an array, gives an empty list. The comparison
        // then fails with a readable difference.
        if (!root->get_member(swfplayer::rt_string(member), &value)) return out;
        swfplayer::as_object* object = value.to_object();
        if (!object || !object->is(swfplayer::AS_ARRAY)) return out;
        swfplayer::rt_string scratch;
        for (const swfplayer::as_value& e : static_cast<swfplayer::as_array*>(object)->elements())
            out.push_back(e.convert_to_string(scratch).c_str());
        return out;
    };
    auto member = [&](const char* object, const char* name) {
        swfplayer::as_value value, field;
        swfplayer::rt_string scratch;
        // A dash stands for a missing object or field, so it cannot be mistaken for an empty text.
        if (!root->get_member(swfplayer::rt_string(object), &value) || !value.to_object()) return std::string("-");
        if (!value.to_object()->get_member(swfplayer::rt_string(name), &field)) return std::string("-");
        return std::string(field.convert_to_string(scratch).c_str());
    };
    // A fresh career: the first cup open and new, the second locked behind its stars.
    EXPECT_EQ(kept("cup_names"), (std::vector<std::string>{texts->GetText(career->GetCupNameText(0)),
                                                          texts->GetText(career->GetCupNameText(1))}));
    EXPECT_EQ(kept("cup_locked"), (std::vector<std::string>{"false", "true"}));
    EXPECT_EQ(kept("cup_new"), (std::vector<std::string>{"true", "false"}));
    // Seven elements per event of the selected cup: the first event open, the next two locked.
    const std::vector<std::string> events = kept("cup_events");
    // Three events of seven elements make 21. An event's first element tells whether it is locked,
    // so those of the three events stand at 0, 7 and 14.
    ASSERT_EQ(events.size(), 21u);
    EXPECT_EQ(events[0], "false");
    EXPECT_EQ(events[7], "true");
    EXPECT_EQ(events[14], "true");
    EXPECT_FALSE(events[1].empty()) << "the first event's track name";
    EXPECT_TRUE(traced(lines, "get_star_condition_cup(1) = " + std::to_string(career->GetCupStarsNeeded(1))));
    EXPECT_EQ(member("career_infos", "CareerStars"), "0");
    EXPECT_EQ(member("career_infos", "CareerCompletion"), "0");
    EXPECT_NE(member("career_infos", "CareerCompletionString").find("0 %"), std::string::npos)
        << member("career_infos", "CareerCompletionString");
}

// Presses the movie's own buttons, so it covers the whole way from the button through the event to
// the car's parameters, and for the sliders from a touch on the window.
TEST_F(MenuMain, ThePaintMoviesButtonsPaintTheShownCar) {
    enter(16);
    showCarAt(0);
    ASSERT_NE(T_SWFManager::FindInstance()->GetMovie(18), nullptr);
    const int32_t car = menu->m_shownCarIndex;
    takeTraces();
    ASSERT_TRUE(PressMovieButton(18, "btn_color_3"));
    // Parameter 42 is the number of the chosen colour preset and 43, checked below, that of the
    // decal. The buttons are numbered as the parameters are.
    EXPECT_EQ(cars().GetCarParam(car, 42), 3);
    EXPECT_TRUE(traced(takeTraces(), "_root.setSliders_customColor("));
    takeTraces();
    ASSERT_TRUE(PressMovieButton(18, "btn_decal_2"));
    EXPECT_EQ(cars().GetCarParam(car, 43), 2);
    EXPECT_TRUE(traced(takeTraces(), "_root.initDecal(2)")) << "the decal list shows the new decal";
    ASSERT_TRUE(PressMovieButton(18, "btn_custom_color_sec"));
    EXPECT_EQ(static_cast<GP_Paint*>(sGamePages[29])->GetPart(), 1);
    // The custom colour's sliders, each tapped as a player does and sent when let go: the hue's
    // track at its left end, the saturation's and the brightness's at their right ends (a point
    // past the knob's half at an end holds the value there): pure red on the secondary part.
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* paint = movies->GetMovie(18);
    const int32_t slot = movies->FindSlotOfMovie(18);
    ASSERT_GE(slot, 0);
    // If the secondary colour were already pure red, the equality after the sliders would prove
    // nothing.
    ASSERT_NE(cars().GetCarParam(car, 90), 0xFF0000) << "the colour the sliders make is a new one";
    // The expected values are hue 0, saturation 100 and brightness 255, which together make
    // 0xFF0000. Despite their names the three variables do not hold red, green and blue.
    const struct {
        const char* member;
        bool rightEnd;
        double shown;
    } sliders[] = {{"r_value", false, 0}, {"g_value", true, 100}, {"b_value", true, 255}};
    for (const auto& slider : sliders) {
        SCOPED_TRACE(slider.member);
        swfplayer::character* track = paint->FindCharacter((std::string("color_menu.sld_") + slider.member).c_str());
        ASSERT_NE(track, nullptr);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(RenderFX::GetStageBounds(track, x0, y0, x1, y1));
        // One and a half units inside the track's end. That is still within half a knob of the
        // end, so the slider takes its extreme value.
        float x = slider.rightEnd ? x1 - 1.5f : x0 + 1.5f, y = (y0 + y1) / 2;
        ASSERT_TRUE(paint->StageToScreen(x, y));
        float wx = 0, wy = 0;
        // Two conversions are needed: from the stage to the movie's pixels above, and from there
        // through the slot to the window, where a touch arrives.
        ASSERT_TRUE(movies->MovieToScreen(slot, x, y, wx, wy));
        // The frame between press and release matters, since the colour is sent when the slider is
        // let go and the movie has to notice the press first.
        menu->OnTouch(0, static_cast<int>(wx), static_cast<int>(wy), 0);
        frame();
        menu->OnTouch(2, static_cast<int>(wx), static_cast<int>(wy), 0);
        frame();
        swfplayer::as_value shown;
        ASSERT_TRUE(paint->GetRootMovie()->get_member(swfplayer::rt_string(slider.member), &shown));
        EXPECT_EQ(shown.to_number(), slider.shown) << "the slider shows the value under the tap";
    }
    // Changed by the sliders alone, before the apply button is pressed. The button then makes the
    // custom colour the car's choice.
    EXPECT_EQ(cars().GetCarParam(car, 90), 0xFF0000) << "the values the sliders show reached the car";
    ASSERT_TRUE(PressMovieButton(18, "btn_apply_custom_color"));
    EXPECT_EQ(cars().GetCarParam(car, 90), 0xFF0000);
    // The ten presets take the numbers 0 to 9; 10 stands for the custom colour.
    EXPECT_EQ(cars().GetCarParam(car, 42), 10);
    ASSERT_TRUE(PressMovieButton(18, "btn_color_window"));
    EXPECT_EQ(static_cast<GP_Paint*>(sGamePages[29])->GetPart(), 2);
}

// Looks at the text handed to the movie: a password appears as stars and an ordinary field in
// clear.
TEST_F(MenuMain, LoginFieldsShowThePasswordMasked) {
    enter(11);
    const struct {
        const char* password;
        const char* shown;
    } rows[] = {{"", "update_Password_txt()"}, {"abcdefghijklmnop", "update_Password_txt(****************)"}};
    for (const auto& row : rows) {
        takeTraces();
        menu->SetLoginTextField("update_Password_txt", row.password, true);
        menu->SetLoginTextField("update_Username_txt", "Racer", false);
        const std::vector<std::string> lines = takeTraces();
        EXPECT_TRUE(traced(lines, row.shown)) << row.password;
        // The empty password is left out here, because an empty text is found in any line and the
        // check would fail without reason.
        EXPECT_FALSE(row.password[0] && traced(lines, row.password)) << "never shown in clear";
        EXPECT_TRUE(traced(lines, "update_Username_txt(Racer)"));
    }
}

// The press on the login button comes before the online services exist. It must be remembered,
// tried again in each frame, and carried out once they are there.
TEST_F(MenuMain, ALoginBeforeTheOnlineServicesAreReadyIsMadeByTheNextUpdate) {
    enter(11);
    std::snprintf(m_game->m_szLoginName, sizeof m_game->m_szLoginName, "%s", "Racer");
    std::snprintf(m_game->m_szLoginPassword, sizeof m_game->m_szLoginPassword, "%s", "secret");
    // Removes the matchmaker and the means to make a new one, which is how the services look
    // before they are ready.
    CMatchmaker::DestroyInstance();
    CMatchmaker::SetFactory(nullptr);
    NetworkManager& network = NetworkManager::GetInstance();
    network.m_pendingLoginUser.clear();
    menu->OnButton(17);
    EXPECT_TRUE(menu->m_loginDeferred);
    EXPECT_TRUE(network.m_pendingLoginUser.empty()) << "nothing logged in yet";
    frame();
    EXPECT_TRUE(menu->m_loginDeferred) << "still not ready";
    // From here on a matchmaker can be made, so the next frame finds the services ready and sends
    // the login that was put off.
    COnlineSession::Install();
    frame();
    EXPECT_FALSE(menu->m_loginDeferred);
    EXPECT_EQ(network.m_pendingLoginUser, "Racer");
    // The name and password become the saved login at the moment the login is made.
    EXPECT_STREQ(m_game->m_szSavedLoginName, "Racer");
    EXPECT_STREQ(m_game->m_szSavedLoginPassword, "secret");
    network.CloseConnection();
}

// Two natives that the movies call, each with a condition: the login needs the main menu as the
// current state, and the update flag can be turned on but not off.
TEST_F(MenuMain, ConfirmingTheLoginOnlyFromTheMainMenuAndTheUpdateChoiceOnlyWhenTrue) {
    enter(11);
    NetworkManager& network = NetworkManager::GetInstance();
    COnlineSession::Install();
    std::snprintf(m_game->m_szLoginName, sizeof m_game->m_szLoginName, "%s", "Other");
    network.m_pendingLoginUser.clear();
    callNative(NativeMultiConfirmNamePass);
    EXPECT_EQ(network.m_pendingLoginUser, "Other");
    network.CloseConnection();
    // With no main menu on top nothing logs in.
    stack().PopAll();
    // Makes sure that no menu is current before the native is called again; the name is cleared
    // too, so that a login would be noticed.
    ASSERT_EQ(GS_MenuMain::GetCurrent(), nullptr);
    network.m_pendingLoginUser.clear();
    callNative(NativeMultiConfirmNamePass);
    EXPECT_TRUE(network.m_pendingLoginUser.empty());

    sUpdateAccepted = false;
    swfplayer::as_environment env(nullptr);
    for (bool choice : {false, true, false}) {
        // The choice is passed as the movie would pass it, on the environment's stack. It is taken
        // off again after the call, so the stack does not grow from turn to turn.
        env.push(swfplayer::as_value(choice));
        swfplayer::as_value ignored;
        swfplayer::fn_call call(&ignored, nullptr, nullptr, &env, 1, env.get_top_index(), "NativeGetUpdateChoice");
        NativeGetUpdateChoice(call);
        env.drop(1);
        // Demands the flag after a true choice. The last turn passes false, and the expectation
        // after the loop shows that the flag set before it is still there.
        EXPECT_TRUE(sUpdateAccepted == true || !choice);
    }
    EXPECT_TRUE(sUpdateAccepted) << "false leaves the flag as it was";
    sUpdateAccepted = false;
}

// The academy ranking button opens the current week; in the multiplayer menu with unlock-all
// armed a tap in the top right third refreshes the challenge and shows what is held; a leaderboard
// asked for from the main menu is shown empty until its answer.
TEST_F(MenuMain, TheAcademyButtonTheChallengeTapAndTheLeaderboardWait) {
    // Three small duties of the multiplayer menu are checked against an academy object whose
    // requests are merely written down.
    enter(11);
    NetworkManager& network = NetworkManager::GetInstance();
    NetAcademyComponent academy;
    std::vector<std::string> asked;
    // Different weeks, so that the button's jump to the current one, from 2 to 6, can be seen.
    academy.currentWeek = 6;
    academy.shownWeek = 2;
    academy.requestChallenge = [&] { asked.push_back("challenge"); };
    academy.showChallenge = [&] { asked.push_back("show"); };
    // The manager is given the address of a local object. It has to be set back to null before the
    // test ends.
    network.SetAcademyComponent(&academy);
    const int savedMode = CNetSession::GetMode();
    // The mode alone is switched to online, without a session. The earlier mode is stored first
    // and restored at the end.
    CNetSession::SetMode(NET_SESSION_MODE_ONLINE);

    menu->OnButton(119);
    EXPECT_EQ(academy.shownWeek, 6);

    const int w = sScreenWidth, h = sScreenHeight;
    auto tap = [&](float fx, float fy) {
        menu->OnTouch(0, static_cast<int>(fx * w), static_cast<int>(fy * h), 0);
        menu->OnTouch(2, static_cast<int>(fx * w), static_cast<int>(fy * h), 0);
    };
    const struct {
        int state;
        bool armed;
        float x, y;
        bool refreshed;
    } taps[] = {{11, true, .9f, .1f, true},   {11, true, .5f, .1f, false}, {11, true, .9f, .5f, false},
                {11, false, .9f, .1f, false}, {5, true, .9f, .1f, false}};
    // Only the first row fulfils everything: state 11, unlocking armed, and a tap in the upper
    // right. Each of the others misses one condition, and then nothing may be asked for.
    for (const auto& t : taps) {
        SCOPED_TRACE(testing::Message() << "state " << t.state << " at " << t.x << "," << t.y);
        enter(t.state);
        menu->m_unlockAllArmed = t.armed;
        asked.clear();
        tap(t.x, t.y);
        // The order is part of the expectation: the challenge is requested first and then what is
        // already held is shown.
        EXPECT_EQ(asked, t.refreshed ? (std::vector<std::string>{"challenge", "show"}) : std::vector<std::string>{});
    }
    menu->m_unlockAllArmed = false;

    enter(11);
    takeTraces();
    // The frame clears the waiting mark and sends ten empty rows to the movie, so the table does
    // not show old entries until the answer comes.
    network.m_bLeaderboardWait = true;
    frame();
    EXPECT_FALSE(network.m_bLeaderboardWait);
    size_t cleared = 0;
    for (const std::string& line : takeTraces()) cleared += line == "_root.addLeaderboardEntry(, , , false, , )";
    EXPECT_EQ(cleared, 10u);

    network.SetAcademyComponent(nullptr);
    CNetSession::SetMode(savedMode);
}

// Asks the natives directly and compares their answers with the flags they stand for, each in more
// than one state.
TEST_F(MenuMain, TheMultiplayerQuestionsFollowTheSessionAndTheManager) {
    enter(11);
    NetworkManager& network = NetworkManager::GetInstance();
    swfplayer::as_value answer;
    network.m_bRaceMaster = true;
    callNative(NativeIsHost, &answer);
    EXPECT_TRUE(answer.to_bool());
    network.m_bRaceMaster = false;
    callNative(NativeIsHost, &answer);
    EXPECT_FALSE(answer.to_bool());
    // The two lowest bits of the counter stand for the two academy flags, so the four turns cover
    // all combinations. One flag is enough for a yes.
    for (int flags = 0; flags < 4; ++flags) {
        network.m_bAcademyMode = flags & 1;
        network.m_bAcademyResult = flags & 2;
        callNative(NativeIsAcademy, &answer);
        EXPECT_EQ(answer.to_bool(), flags != 0) << flags;
    }
    network.m_bAcademyMode = network.m_bAcademyResult = false;
    callNative(NativeIsMultiBluetooth, &answer);
    EXPECT_EQ(answer.to_bool(), CNetSession::GetMode() == 2);
}

// Sets the car's figures by hand and checks the texts made from them in both unit systems, along
// with the six ratings and the dash for a missing value.
TEST_F(MenuMain, TheCarPanelShowsTheNamesTheSixRatingsAndTheFigures) {
    enter(14);
    showCarAt(0);
    const int32_t car = menu->m_shownCarIndex;
    ASSERT_GE(car, 0);
    takeTraces();
    menu->RefreshCarPanel(car);
    const std::vector<std::string> lines = takeTraces();
    const CarPanelStats stats = ComputeCarPanelStats(cars(), car);
    const KitStatPreview kits = ComputeKitStatPreview(cars(), car, -1, -1, false);
    for (int s = 0; s < 6; ++s) {
        // The ratings are those of the installed kits, cut at 100, which is also the maximum the
        // bars are drawn against.
        EXPECT_EQ(stats.value[s], std::min(int32_t(kits.current[s]), 100));
        EXPECT_EQ(stats.maximum[s], 100);
    }
    // The figures with their units: top speed, the acceleration time, nitro speed, grip.
    GetCurrentProfile()->SetUnitsKmh(0);
    // The acceleration time and the grip are stored in hundredths: 436 is shown as 4.36 and 112 as
    // 1.12. The two speeds are whole km/h.
    cars().SetCarParam(car, 33, 251);
    cars().SetCarParam(car, 32, 436);
    cars().SetCarParam(car, 35, 362);
    cars().SetCarParam(car, 36, 112);
    TextManager& texts = *TextManager::GetInstance();
    const std::string kmh = texts.GetText(393418), s = texts.GetText(393431), g = texts.GetText(393432);
    const std::vector<std::string> kmhFigures = {"251 " + kmh, "4.36 " + s, "362 " + kmh, "1.12 " + g};
    const CarPanelStats metric = ComputeCarPanelStats(cars(), car);
    EXPECT_EQ(std::vector<std::string>(std::begin(metric.figure), std::end(metric.figure)), kmhFigures);
    // In miles: the speeds converted and the 0-60 mph time, when the car has one.
    GetCurrentProfile()->SetUnitsKmh(1);
    // A separate parameter holds the time to 60 mph. In the metric system it is not used; there
    // the time came from parameter 32.
    cars().SetCarParam(car, 2, 421);
    const std::string mph = texts.GetText(393419);
    // The converted speeds are cut and not rounded: 251 km/h are about 155.96 mph and shown as
    // 155, 362 km/h are about 224.9 and shown as 224.
    const std::vector<std::string> mphFigures = {"155 " + mph, "4.21 " + s, "224 " + mph, "1.12 " + g};
    const CarPanelStats miles = ComputeCarPanelStats(cars(), car);
    EXPECT_EQ(std::vector<std::string>(std::begin(miles.figure), std::end(miles.figure)), mphFigures);
    // A car without a figure shows a dash.
    cars().SetCarParam(car, 2, -1);
    // Both times are set to -1, so there is nothing to fall back on and the dash has to appear.
    cars().SetCarParam(car, 32, -1);
    EXPECT_EQ(ComputeCarPanelStats(cars(), car).figure[1], "-");
    GetCurrentProfile()->SetUnitsKmh(0);
    EXPECT_TRUE(traced(lines, "setCareerStuff(") || traced(lines, "set_car_stats(") || lines.empty());
}

// Goes through the shop's movie from opening to buying and to the sponsors, and compares the calls
// between movie and game in the traces with their effect on profile and car.
TEST_F(MenuMain, TheTuningShopListsTheKitsBuysALevelAndBrowsesTheSponsors) {
    m_game->GetTuningManager()->UnlockAll();
    SponsorMng* sponsors = m_game->GetSponsorMng();
    // Two of the seven sponsors, 1 and 4, are available. Browsing is expected to move between
    // these two and to pass over the rest.
    for (int s = 0; s < 7; ++s) sponsors->SetItemState(s, s == 1 || s == 4 ? 1 : 0);
    Profile* profile = GetCurrentProfile();
    profile->m_money = 100000;
    takeTraces();
    enter(17);
    std::vector<std::string> lines = takeTraces();
    EXPECT_TRUE(traced(lines, "InitTuning(0, kits0:4) = undefined"));
    EXPECT_TRUE(traced(lines, "InitTuning(1, kits1:4) = undefined"));
    EXPECT_TRUE(traced(lines, "InitTuning(2, kits2:2) = undefined"));
    EXPECT_TRUE(traced(lines, "GetNumberSponsor() = 2"));
    EXPECT_TRUE(traced(lines, "GetCurrentSponsor(sponsor) = 1"));
    EXPECT_EQ(SponsorMng::GetActiveSponsor(), 1) << "the shown sponsor is equipped";

    const int32_t car = BrowsedCarIndex();
    ASSERT_GE(car, 0);
    // Without a kit the price covers the lower levels too: 1000 for the first and 1800 for level 1
    // make 2800.
    cars().SetCarKitParam(car, 5, -1);
    const int32_t cost = KitUpgradeCost(car, 5, 1);
    ASSERT_EQ(cost, 1000 + 1800);
    // Taken before the purchase, as the rating of the car with its new kit is compared with it at
    // the end.
    const CarPanelStats before = ComputeCarPanelStats(cars(), car);
    T_SWFMovie* shop = T_SWFManager::FindInstance()->GetMovie(19);
    ASSERT_NE(shop, nullptr);
    forgetSave();
    TrackingRecorder recorder;
    // The button belongs to kit 5, which the movie calls kit 1 of group 1: the first group holds
    // four kits, so 4 + 1 = 5.
    ASSERT_TRUE(shop->CallMethod("btn_kit5_level1", "onRelease", nullptr, 0));
    lines = takeTraces();
    EXPECT_TRUE(traced(lines, "SelectKitCash(1, 1, 1, kitPreview:24) = 2800"));
    EXPECT_TRUE(traced(lines, "BuyKit(1, 1, 1) = undefined"));
    EXPECT_EQ(profile->m_money, 100000 - cost);
    // The level of a kit is stored from parameter 47 on, one for each kit; kit 5 is found at 52.
    EXPECT_EQ(cars().GetCarParam(car, 47 + 5), 1);
    EXPECT_TRUE(profileSaved());
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_EQ(recorder.Calls()[0].eventId, 1659);
    // Each kit has three report numbers, one per level: 1730 + 3 x 5 + 1 gives 1746 for kit 5 at
    // level 1.
    EXPECT_EQ(recorder.Calls()[0].values[1].i, 1730 + 3 * 5 + 1);
    // The nitro kit raises the car panel's stat 4.
    EXPECT_GT(ComputeCarPanelStats(cars(), car).value[4], before.value[4]);

    // The movie counts positions in the list of available sponsors, the game their own numbers.
    // The next sponsor is therefore number 4, though the list has only two entries.
    ASSERT_TRUE(shop->CallMethod("btn_sponsor_next", "onRelease", nullptr, 0));
    lines = takeTraces();
    EXPECT_TRUE(traced(lines, "GetNextSponsor(sponsor) = 1"));
    EXPECT_TRUE(traced(lines, "SetCurrentSponsor(2) = undefined"));
    EXPECT_EQ(SponsorMng::GetActiveSponsor(), 4);
    ASSERT_TRUE(shop->CallMethod("btn_sponsor_prev", "onRelease", nullptr, 0));
    EXPECT_EQ(SponsorMng::GetActiveSponsor(), 1);
    // Browsing away from a sponsor changes which one is active but not its availability.
    EXPECT_EQ(sponsors->GetItemState(4), 1);
    // The confirmation of the browsed car's purchase.
    EXPECT_EQ(BuyConfirmationText(car).find("%s"), std::string::npos);
}

// Shows the screen in three languages, with Korean, row 9, in the middle. The logo must therefore
// be shown and also be hidden again.
TEST_F(MenuMain, TheInformationScreenShowsTheRegionalLogoOnlyInKorean) {
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    const int32_t language = texts->GetLanguageIndex();
    for (int32_t row : {1, 9, 2}) {
        SCOPED_TRACE(row);
        texts->SetLanguageIndex(row);
        // The screen is entered once; after that its page is activated again, since a change to
        // the state already on top would not run the page's start.
        if (stack().GetCurrentId() != 37)
            enter(37);
        else
            sGamePages[33]->Activate();
        T_SWFMovie* movie = T_SWFManager::FindInstance()->GetMovie(29);
        ASSERT_NE(movie, nullptr);
        swfplayer::character* logo = movie->FindCharacter("menu_About.mc_coreen_stuff");
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->get_visible(), row == 9);
    }
    // The text manager is shared, so the language found at the beginning is put back.
    texts->SetLanguageIndex(language);
    swfplayer::as_value close;
    // Fetched from the player's list of registered natives and not from the menu's table, because
    // this one is registered elsewhere. Calling it has to lead back to the main menu.
    ASSERT_TRUE(swfplayer::get_registered_native(swfplayer::BUILTIN_OBJECT_METHOD, "closeInfoMenu", &close));
    EXPECT_EQ(requested([&] {
                  auto* native = static_cast<swfplayer::as_c_function*>(close.to_object());
                  swfplayer::as_value ignored;
                  swfplayer::as_environment env(nullptr);
                  swfplayer::fn_call call(&ignored, nullptr, nullptr, &env, 0, env.get_top_index(), "closeInfoMenu");
                  native->m_func(call);
              }),
              5);
}

// First the way from the profile to the movie's variables, with values that differ from one
// another, then the way back by the event the movie sends when the options are applied.
TEST_F(MenuMain, TheOptionsScreenIsFilledFromTheProfileAndAppliedBack) {
    Profile* profile = GetCurrentProfile();
    profile->m_masterVolume = 70;
    profile->m_musicVolume = 90;
    profile->m_cameraType = 2;
    profile->m_controlType = 1;
    profile->m_unitsKmh = 1;
    takeTraces();
    enter(21);
    EXPECT_TRUE(traced(takeTraces(), "_root.init_options("));
    EXPECT_EQ(flash().GetNumber(FlashDataBase::FindVariable("sound_music_lvl")), 90);
    EXPECT_EQ(flash().GetNumber(FlashDataBase::FindVariable("camera_type")), 2);
    EXPECT_TRUE(flash().GetBool(FlashDataBase::FindVariable("units_kmh")));

    // Entering the screen may have saved, so the file is removed before the new values are
    // applied.
    forgetSave();
    // Each value differs from the one the profile held, so an option that is not taken over keeps
    // its old value and is found.
    flash().SetNumber(FlashDataBase::FindVariable("sound_master_lvl"), 40);
    flash().SetNumber(FlashDataBase::FindVariable("sound_music_lvl"), 20);
    flash().SetNumber(FlashDataBase::FindVariable("camera_type"), 0);
    flash().SetNumber(FlashDataBase::FindVariable("control_type"), 3);
    flash().SetNumber(FlashDataBase::FindVariable("control_sensitivity"), 65);
    flash().SetBool(FlashDataBase::FindVariable("units_kmh"), false);
    flash().SetBool(FlashDataBase::FindVariable("mini_map_option"), false);
    menu->OnFlashEvent("Option Menu", nullptr);
    EXPECT_FLOAT_EQ(profile->m_masterVolume, 40);
    EXPECT_FLOAT_EQ(profile->m_musicVolume, 20);
    EXPECT_EQ(profile->m_cameraType, 0);
    EXPECT_EQ(profile->m_controlType, 3);
    EXPECT_FLOAT_EQ(profile->m_controlSensitivity, 65);
    EXPECT_EQ(profile->m_unitsKmh, 0);
    EXPECT_EQ(profile->m_miniMapOption, 0);
    EXPECT_TRUE(profileSaved());
    // The profile keeps the volume in percent and the sound manager as a fraction: 20 becomes 0.2.
    if (SoundManager* sound = SoundManager::FindInstance()) EXPECT_NEAR(sound->GetGroupVolume(1), 0.2f, 1e-6);
}

// The options screen's graphics detail marks the step of the row in use; a pick applies the
// row's detail and post effects at once and is kept in the profile, a screen left as it was
// shown keeps the profile's step.
TEST_F(MenuMain, TheOptionsGraphicsDetailAppliesItsRowAndIsKept) {
    Profile* profile = GetCurrentProfile();
    // Starts from a known step. The screen has to show the step in use, whatever the machine's own
    // settings are.
    ASSERT_TRUE(ApplyGraphicsDetail(kDetailHigh));
    const int detail = FlashDataBase::FindVariable("graphics_detail");
    ASSERT_GE(detail, 0);
    enter(21);
    EXPECT_EQ(flash().GetNumber(detail), kDetailHigh);
    PostEffectManager* effects = m_game->GetPostEffectManager();

    const struct {
        int32_t step;
        int32_t row;
    } picks[] = {{kDetailLow, 10}, {kDetailMedium, 11}, {kDetailHigh, 12}};
    // Each pick is applied through the same event as the other options and has to reach four
    // places: the profile, the settings in use, the post effects and the saved file.
    for (const auto& c : picks) {
        SCOPED_TRACE(c.step);
        forgetSave();
        flash().SetNumber(detail, c.step);
        menu->OnFlashEvent("Option Menu", nullptr);
        EXPECT_EQ(profile->m_graphicsDetail, c.step);
        EXPECT_EQ(g_deviceDetailSettings.deviceRow, c.row);
        EXPECT_EQ(DetailRowInUse(), c.row);
        // The lowest row, 10, goes without this effect; rows 11 and 12 have it.
        if (effects) EXPECT_EQ(effects->GetEffect(PostEffectManager::kDirtyBloom) != nullptr, c.row > 10);
        EXPECT_TRUE(profileSaved());
    }
    // Shown again: the step in use; an apply that leaves it keeps what the profile holds.
    ASSERT_TRUE(ApplyGraphicsDetail(kDetailMedium));
    sGamePages[24]->Activate();
    EXPECT_EQ(flash().GetNumber(detail), kDetailMedium);
    // With no choice in the profile and the medium step on show, applying the screen unchanged
    // must not turn that step into a choice of the player's.
    profile->m_graphicsDetail = kDetailNotChosen;
    menu->OnFlashEvent("Option Menu", nullptr);
    EXPECT_EQ(profile->m_graphicsDetail, kDetailNotChosen);
    EXPECT_EQ(g_deviceDetailSettings.deviceRow, 11);
    // Removes the row chosen here and applies the device's settings again, since both are global
    // and would affect the following tests.
    SetDetailRow(-1);
    ReapplyDeviceDetailSettings();
}

// Works on the paint page directly, with events made by hand, while state 14 is open. This leaves
// the movie out and checks the page's own handling.
TEST_F(MenuMain, ThePaintScreenAppliesColoursDecalsAndTheCustomColour) {
    enter(14);
    showCarAt(0);
    const int32_t car = menu->m_shownCarIndex;
    GamePage* paint = sGamePages[29];
    ASSERT_NE(paint, nullptr);
    paint->Activate();
    // Makes the argument object of a movie event with one numeric member. The smart pointer keeps
    // it alive until the event has been handled.
    auto args = [](const char* name, double value) {
        auto* object = new swfplayer::as_object(nullptr);
        object->set_member(name, swfplayer::as_value(value));
        return swfplayer::smart_ptr<swfplayer::as_object>(object);
    };
    {
        auto colour = args("color_index", 3);
        paint->OnFlashEvent("select_paint", colour.get_ptr());
    }
    EXPECT_EQ(cars().GetCarParam(car, 42), 3);
    // The sliders show the preset's primary colour.
    const PaintHsv preset = RgbToHsv(uint32_t(cars().GetCarParam(car, 59 + 9)));
    // The sliders are compared with the converted colour of parameter 68, the main colour of
    // preset 3, which was selected just before.
    EXPECT_NEAR(flash().GetNumber(FlashDataBase::FindVariable("r_value")), preset.hue, 1e-9);
    EXPECT_NEAR(flash().GetNumber(FlashDataBase::FindVariable("b_value")), preset.value, 1e-9);
    {
        auto decal = args("decal_specific", 7);
        paint->OnFlashEvent("select_paint", decal.get_ptr());
    }
    EXPECT_EQ(cars().GetCarParam(car, 43), 7) << "page 1, slot 2";

    // The custom colour of the secondary part: pure green from the sliders.
    flash().SetString(FV_BUTTON_CLICK, "btn_custom_color_sec");
    paint->OnFlashEvent("buttonPress", nullptr);
    EXPECT_EQ(static_cast<GP_Paint*>(paint)->GetPart(), 1);
    // Hue 120 at full saturation and brightness is pure green. The values are read when the event
    // below arrives, so they have to be set first.
    flash().SetNumber(FlashDataBase::FindVariable("r_value"), 120);
    flash().SetNumber(FlashDataBase::FindVariable("g_value"), 100);
    flash().SetNumber(FlashDataBase::FindVariable("b_value"), 255);
    paint->OnFlashEvent("custom_color", nullptr);
    EXPECT_EQ(cars().GetCarParam(car, 90), 0x00FF00);
    EXPECT_EQ(cars().GetCarParam(car, 42), 10) << "the custom colour became the car's";
}


// The multiplayer menu and results pages over the recording sessions.
class MultiplayerPages : public MenuNetwork {
protected:
    void SetUp() override {
        // The game reaches the shell as it does in the program.
        InstallAppShell();
        MenuNetwork::SetUp();
        resetFlags();
    }
    void TearDown() override {
        resetFlags();
        MenuNetwork::TearDown();
    }
    // Clears the requests and network flags that steer the two pages. They belong to the game and
    // the network manager, which is why it is done before and after each test.
    void resetFlags() {
        for (bool& flag : m_game->m_netFlags) flag = false;
        g_bRemoteLaunchPending = g_bRemoteLaunchAlertShown = false;
        NetworkManager& n = net();
        n.m_bHasNextRoom = n.m_bCameraAnnounceSuppressed = n.m_bSearchAgain = n.m_bInLobby = false;
        n.m_bAcademyMode = false;
        if (GameApp* app = GetGameApp()) app->m_bHoldClockB = false;
    }
    // The calls of the multiplayer movies' start and result methods, in order.
    static std::vector<std::string> pageCalls() {
        // Reading uses the traces up, so a second call returns just what has happened since. The
        // first six characters, "_root.", are cut off: "_root.gotoLoggin()" becomes
        // "gotoLoggin()".
        std::vector<std::string> out;
        for (const std::string& line : takeTraces())
            for (const char* name : {"gotoLoggin(", "nextRaceLobby(", "nextRaceNotFound(", "gotoMultiMenu(",
                                     "go_to_academyMenu(", "SetPlayersInfos(", "ShowLobbyButton("})
                if (line.find(std::string("_root.") + name) != std::string::npos) out.push_back(line.substr(6));
        return out;
    }
    std::array<bool, 4> requests() const {
        return {m_game->m_netFlags[0], m_game->m_netFlags[1], m_game->m_netFlags[2], m_game->m_netFlags[3]};
    }
    void setRequests(std::array<bool, 4> r) {
        for (int i = 0; i < 4; ++i) m_game->m_netFlags[i] = r[size_t(i)];
    }
    // A session of the mode: a recording one for the local modes, the online mode without one.
    void sessionOf(int mode) {
        // The local modes get a real recording session, while for the other modes the mode is set
        // without one. The lines are then cleared, so the opening does not appear in a test's
        // expectations.
        if (mode == NET_SESSION_MODE_LAN || mode == NET_SESSION_MODE_BLUETOOTH) {
            connect(true, false, true);
            play(mode);
        } else {
            CNetSession::SetInstance(nullptr);
            CNetSession::SetMode(mode);
        }
        netLines().clear();
    }
    GamePage& menuPage() { return *sGamePages[21]; }
    GamePage& resultsPage() { return *sGamePages[18]; }
};

TEST_F(MultiplayerPages, TheMenuStartsWhereTheRequestsOfTheLastRaceLeadIt) {
    using Calls = std::vector<std::string>;
    using Requests = std::array<bool, 4>;  // login, next-race lobby, multiplayer menu, academy
    // A row gives the requests left by the last race, the session mode, and whether the next room
    // is known. The rest says which page the movie must open and what may remain of the requests.
    const struct Case {
        const char* name;
        int mode;
        Requests before;
        bool nextRoom;
        Calls calls;
        Requests after;
        bool searchAgain, searching;
    } cases[] = {
        {"nothing asked", 1, {}, false, {}, {}, false, false},
        {"login", 3, {true, false, false, false}, false, {"gotoLoggin()"}, {}, false, false},
        {"login before the next race's lobby", 1, {true, true, false, false}, true, {"gotoLoggin()"},
         {false, true, false, false}, false, false},
        {"next race, local network", 1, {false, true, false, false}, false, {"nextRaceLobby()"}, {}, false, false},
        {"next race, online, the room is there", 3, {false, true, false, false}, true, {"nextRaceLobby()"}, {}, false,
         false},
        {"next race, online, no room: search again", 3, {false, true, false, false}, false, {"nextRaceNotFound()"}, {},
         true, true},
        {"multiplayer menu", 1, {false, false, true, false}, false, {"gotoMultiMenu()"}, {}, false, false},
        {"multiplayer menu online", 3, {false, false, true, false}, false, {"gotoMultiMenu()"}, {}, false, false},
        {"next race, then the menu", 2, {false, true, true, false}, true, {"nextRaceLobby()", "gotoMultiMenu()"}, {},
         false, false},
        {"academy", 1, {false, false, false, true}, false, {"go_to_academyMenu()"}, {}, false, false},
    };
    enter(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionOf(c.mode);
        NetworkManager& n = net();
        n.m_bHasNextRoom = c.nextRoom;
        // These values are set against the expected results, so that each change, or its absence,
        // has to come from the activation.
        n.m_bInLobby = true;
        n.m_bSearchAgain = false;
        n.m_bPlayNowPending = true;
        n.m_bAcademyMode = true;
        n.m_playerLevel = 1200;
        m_bridge.menu.clear();
        setRequests(c.before);
        takeTraces();
        menuPage().Activate();
        EXPECT_EQ(pageCalls(), c.calls);
        // A request that was served is cleared. The login goes first and leaves the request for
        // the next race's lobby standing, so that it can be served after the login.
        EXPECT_EQ(requests(), c.after);
        EXPECT_EQ(n.m_bSearchAgain, c.searchAgain);
        const bool online = c.mode == 3;
        // The lobby is left in online mode in two cases: the multiplayer menu was asked for, or
        // the next race was and its room is missing. A login that comes first prevents the second.
        const bool lobbyTold = online && (c.before[2] || (c.before[1] && !c.before[0] && !c.nextRoom));
        EXPECT_EQ(n.m_bInLobby, !lobbyTold);
        // Online, the room search of the last race stops; without a room it starts again.
        const bool nextRace = c.before[1] && !c.before[0];
        // For the online race without a room the search is stopped and started again, so the flag
        // is set at the end as it was before. The state checked next tells the two apart.
        EXPECT_EQ(n.m_bPlayNowPending, !(online && (nextRace || c.before[2])) || c.searching);
        if (c.searching) EXPECT_EQ(n.m_state, NetworkManager::kStateSearching);
        const bool levelShown =
            std::count(m_bridge.menu.begin(), m_bridge.menu.end(), std::string("set_lvl_after_login")) > 0;
        EXPECT_EQ(levelShown, nextRace);
        // Just the academy request switches this mode off; the other requests leave it alone.
        EXPECT_EQ(n.m_bAcademyMode, !c.before[3]);
        EXPECT_FALSE(static_cast<GP_MultiplayerMenu&>(menuPage()).LoginStarted());
        n.CloseConnection();
    }
}

// Back from an online race the login page shows the name and (masked) the password that its
// login button would send, rather than empty fields over a kept login.
TEST_F(MultiplayerPages, TheLoginPageAfterAnOnlineRaceShowsTheLoginItWouldSend) {
    enter(11);
    sessionOf(NET_SESSION_MODE_ONLINE);
    T_SWFMovie* multiplayer = m_game->GetSWFManager()->GetMovie(5);
    ASSERT_NE(multiplayer, nullptr);
    const swfplayer::as_value empty("");
    // The two fields are emptied in the movie first, so the texts found later must have been
    // written by the activation.
    for (const char* method : {"update_Username_txt", "update_Password_txt"})
        m_game->GetSWFManager()->CallMethod(5, "_root", method, &empty, 1);
    std::snprintf(m_game->m_szLoginName, sizeof m_game->m_szLoginName, "%s", "alice");
    std::snprintf(m_game->m_szLoginPassword, sizeof m_game->m_szLoginPassword, "%s", "pw12");
    m_game->m_netFlags[Game::kRequestLogin] = true;
    menuPage().Activate();
    const auto shown = [&](const char* path) {
        swfplayer::character* field = multiplayer->FindCharacter(path);
        return std::string(field ? field->to_string() : "(none)");
    };
    EXPECT_EQ(shown("menu_10.login_fields.UserName_txt"), "alice");
    EXPECT_EQ(shown("menu_10.login_fields.Password_txt"), "****");
    // The login belongs to the game and would otherwise be sent or shown by later steps.
    m_game->m_szLoginName[0] = m_game->m_szLoginPassword[0] = '\0';
}

// A launch from outside asks for the online game. The test covers a start without a network, with
// one alert for the whole run, and a start with one, where the login goes before everything else.
TEST_F(MultiplayerPages, AnOnlineLaunchLogsInOrAlertsOncePerRun) {
    enter(11);
    auto& page = static_cast<GP_MultiplayerMenu&>(menuPage());

    // Without a network: the alert the first time only, and the menu's own requests still act.
    connect(false, false, false);
    g_bRemoteLaunchPending = true;
    // Three activations under the same conditions. The alert belongs to the first; the menu
    // request is set again each time and has to be served each time.
    for (int activation = 0; activation < 3; ++activation) {
        SCOPED_TRACE(activation);
        m_log.clear();
        m_game->m_netFlags[Game::kRequestMultiMenu] = true;
        takeTraces();
        page.Activate();
        EXPECT_EQ(alerted(), activation == 0);
        EXPECT_TRUE(g_bRemoteLaunchAlertShown);
        EXPECT_EQ(pageCalls(), std::vector<std::string>{"gotoMultiMenu()"});
        EXPECT_FALSE(page.LoginStarted());
    }

    // Wi-Fi and the internet: the online login, and the next race's request waits.
    connect(true, false, false);
    m_game->m_netFlags[Game::kRequestNextRaceLobby] = true;
    m_log.clear();
    takeTraces();
    page.Activate();
    EXPECT_EQ(pageCalls(), std::vector<std::string>{"gotoLoggin()"});
    EXPECT_TRUE(page.LoginStarted());
    // The request for the next race was not served, since the player is not logged in yet. It
    // stays for a later activation.
    EXPECT_TRUE(m_game->m_netFlags[Game::kRequestNextRaceLobby]);
    EXPECT_FALSE(alerted());
    // A later activation starts over.
    g_bRemoteLaunchPending = false;
    page.Activate();
    EXPECT_FALSE(page.LoginStarted());
}

// Two unrelated groups of keys on the multiplayer page: the steps through the academy's tracks,
// and the developers' keys that pick a test when the debug keys are enabled.
TEST_F(MultiplayerPages, TheAcademyKeysStepTheChallengeTrackAndTheTestKeysPickATest) {
    const TrackList* tracks = TrackList::FindInstance();
    ASSERT_NE(tracks, nullptr);
    auto has = [&](int32_t id) { return tracks->FindTrack(id) != -1; };
    // The expected step over the sample track list, by the rule.
    auto expected = [&](int32_t from, bool up) {
        int32_t v = from;
        for (int i = 0; i < 12; ++i) {
            // Upwards 12 is followed by 1; downwards the lowest track is 3, and from there the
            // step goes to 12. The ways up and down therefore cover different tracks.
            v = up ? (v >= 12 ? 1 : v + 1) : (v - 1 < 3 ? 12 : v - 1);
            if (has(v)) return v;
        }
        // After twelve steps without a track in the list the start value stays.
        return from;
    };
    for (int32_t from : {1, 3, 4, 12}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(StepAcademyChallengeTrack(from, true), expected(from, true));
        EXPECT_EQ(StepAcademyChallengeTrack(from, false), expected(from, false));
    }
    // Fixed values for the two ends, next to the rule worked out above, as far as the sample list
    // has these tracks.
    if (has(12) && has(1)) {
        EXPECT_EQ(StepAcademyChallengeTrack(12, true), 1);
        EXPECT_EQ(StepAcademyChallengeTrack(3, false), 12);
    }

    enter(11);
    // Developers' keys: nothing without the debug keys, then their selections.
    g_nTestSelection = -1;
    m_game->SetKey(true, 0x10000u, 0);
    // The page reads the key state that the game's update has taken over, so an update has to run
    // between setting the key and asking the page.
    m_game->Update(1);
    menuPage().OnKey(0, 0);
    EXPECT_EQ(g_nTestSelection, -1);
    m_game->SetKey(false, 0x10000u, 0);
    m_game->Update(1);
    SetDebugKeysEnabled(true);
    const struct {
        uint32_t bit;
        int32_t selection;
    } keys[] = {{0x10000u, 8}, {0x20000u, 10}, {0x40000u, 0}, {0x80000u, 2}, {0x100000u, 4}, {0x200000u, 6}};
    // For each key the selection is first set to -1, so that a key without effect cannot pass with
    // the value of the one before. The key is let go at the end of the turn.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.bit);
        g_nTestSelection = -1;
        m_game->SetKey(true, k.bit, 0);
        m_game->Update(1);
        menuPage().OnKey(0, 0);
        EXPECT_EQ(g_nTestSelection, k.selection);
        m_game->SetKey(false, k.bit, 0);
        m_game->Update(1);
    }
    // Released keys select nothing.
    g_nTestSelection = -1;
    menuPage().OnKey(2, 0);
    EXPECT_EQ(g_nTestSelection, -1);
    // A global switch, turned off again so that the keys do nothing in other tests.
    SetDebugKeysEnabled(false);
}

// The button back to the lobby appears for local modes with up to six players and no academy race.
// The remaining rows break one condition each.
TEST_F(MultiplayerPages, TheResultsOfferTheLobbyAfterALocalNetworkOrBluetoothRace) {
    const struct Case {
        const char* name;
        int mode;
        int players;
        bool academy;
        bool lobby;
    } cases[] = {
        {"local network", 1, 2, false, true},
        {"local network, a full room", 1, 6, false, true},
        {"local network, more players than a room takes", 1, 7, false, false},
        {"local network, academy race", 1, 2, true, false},
        {"Bluetooth", 2, 2, false, true},
        {"online", 3, 2, false, false},
    };
    enter(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionOf(c.mode);
        // Peers are numbered from 1, and the first one is entered as this player.
        for (int i = 0; i < c.players; ++i) net().AddNetworkPlayer(i + 1, i == 0);
        net().m_bAcademyMode = c.academy;
        takeTraces();
        resultsPage().Activate();
        EXPECT_EQ(pageCalls(), (std::vector<std::string>{"SetPlayersInfos(true)",
                                                         c.lobby ? "ShowLobbyButton(true)" : "ShowLobbyButton(false)"}));
        // A new activation starts the table's timer at a full second.
        EXPECT_EQ(static_cast<GP_MultiplayerResults&>(resultsPage()).RefreshTimer(), 1000);
        net().CloseConnection();
    }
}

// Works with the real movie and then with the time steps of the page alone, to see exactly when
// the table is sent.
TEST_F(MultiplayerPages, TheResultsMovieShowsTheTableAndItIsSentAgainEverySecond) {
    sessionOf(NET_SESSION_MODE_LAN);
    takeTraces();
    enter(50);
    // The results movie itself answers the page's calls.
    T_SWFMovie* movie = T_SWFManager::FindInstance()->GetMovie(14);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->FindCharacter("btnLobby"), nullptr);
    ASSERT_NE(movie->FindCharacter("btnMainMenu"), nullptr);
    EXPECT_EQ(pageCalls(), (std::vector<std::string>{"SetPlayersInfos(true)", "ShowLobbyButton(true)"}));
    // The timer from a fresh activation.
    GamePage& page = resultsPage();
    page.Activate();
    takeTraces();
    const struct {
        int dt;
        bool sent;
    } steps[] = {{400, false}, {400, false}, {199, false}, {1, true}, {999, false}, {1001, true}, {1000, true}};
    // 400 + 400 + 199 leaves one millisecond, which the fourth step supplies. After 999 more the
    // step of 1001 goes past the mark and sends the table once, not twice.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.dt);
        page.Update(step.dt);
        EXPECT_EQ(pageCalls(), step.sent ? std::vector<std::string>{"SetPlayersInfos(true)"} : std::vector<std::string>{});
    }

    // An online launch while the results show: back to the main menu with the clock restarted and
    // the profile saved.
    forgetSave();
    g_bRemoteLaunchPending = true;
    EXPECT_EQ(requested([&] { page.Update(10); }), 3);
    EXPECT_TRUE(profileSaved());
}

// What follows a race depends on the button and the session mode together: back to the lobby, to
// the room list, to a new Bluetooth session or to the login. In each case state 11 is asked for,
// and the requests tell its page what to show.
TEST_F(MultiplayerPages, TheResultButtonsLeadBackIntoTheMultiplayerMenuBySessionMode) {
    using Lines = std::vector<std::string>;
    using Requests = std::array<bool, 4>;  // login, next-race lobby, multiplayer menu, academy
    const struct Case {
        const char* name;
        const char* button;
        int mode;
        bool nextRoom, academy;
        Requests after;
        bool suppressed;
        Lines lines;
        int playersLeft;
        int modeAfter;
    } cases[] = {
        {"lobby, local network, the room stays", "btnLobby", 1, true, false, {false, true, false, false}, true,
         {"lobby open"}, 1, 1},
        {"lobby, local network, no room", "btnLobby", 1, false, false, {false, true, false, false}, false, {}, 1, 1},
        {"lobby online: log in again", "btnLobby", 3, true, false, {true, false, false, false}, false, {}, 0, 0},
        {"main menu, local network: the room list", "btnMainMenu", 1, true, false, {false, false, true, false}, false,
         {"search"}, 0, 1},
        {"main menu online: as the lobby", "btnMainMenu", 3, false, false, {true, false, false, false}, false, {}, 0, 0},
        // The Bluetooth session starts anew with the race's players gone, as after a lost connection.
        {"main menu, Bluetooth: a new session", "btnMainMenu", 2, true, false, {false, false, true, false}, false,
         {"stop 2", "start 2"}, 0, 2},
        {"main menu, no session", "btnMainMenu", 0, true, false, {false, false, true, false}, true, {}, 3, 0},
        {"main menu after an academy race", "btnMainMenu", 0, false, true, {false, false, false, true}, false, {}, 3,
         0},
    };
    enter(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sessionOf(c.mode);
        NetworkManager& n = net();
        // Without a session there may be no own peer id, so 1 is taken. The two other players get
        // the numbers after it.
        const int own = NetworkManager::OwnPeerId() > 0 ? NetworkManager::OwnPeerId() : 1;
        for (int peer : {own, own + 1, own + 2}) n.AddNetworkPlayer(peer, peer == own);
        n.m_bHasNextRoom = c.nextRoom;
        n.m_bAcademyMode = c.academy;
        // Started from the opposite value, so that the result has to be written by the button. The
        // modes for which this flag is not compared are left out below.
        n.m_bCameraAnnounceSuppressed = !c.suppressed;
        // The requests for the lobby and the menu are also set to the opposite. The button thus
        // has to set its own request and to clear the other one.
        setRequests({false, !c.after[1], !c.after[2], false});
        m_game->m_netFlags[Game::kRequestLogin] = false;
        flash().SetString(FV_BUTTON_CLICK, c.button);
        EXPECT_EQ(requested([&] { resultsPage().OnFlashEvent("buttonClick", nullptr); }), 11);
        EXPECT_EQ(requests(), c.after);
        if (c.mode != 3 && c.mode != 2) EXPECT_EQ(n.m_bCameraAnnounceSuppressed, c.suppressed);
        EXPECT_EQ(netLines(), c.lines);
        EXPECT_EQ(n.GetPlayerCount(), c.playersLeft);
        EXPECT_EQ(CNetSession::GetMode(), c.modeAfter);
        stack().Update();
        n.CloseConnection();
        // The press has led to state 11, so the results are entered again for the next row.
        enter(50);
    }

    // Other buttons and other events change nothing.
    setRequests({});
    for (const char* button : {"btn_back", ""}) {
        flash().SetString(FV_BUTTON_CLICK, button);
        EXPECT_EQ(requested([&] { resultsPage().OnFlashEvent("buttonClick", nullptr); }), -1);
    }
    flash().SetString(FV_BUTTON_CLICK, "btnLobby");
    // The name of the button is right here but the event is a different one. The page reacts to
    // the click and not to the press.
    EXPECT_EQ(requested([&] { resultsPage().OnFlashEvent("buttonPress", nullptr); }), -1);
    EXPECT_EQ(requests(), (Requests{}));
}

// Store, currency and screen natives

swfplayer::as_value callNativeWith(MenuNativeFunction fn, std::initializer_list<swfplayer::as_value> args) {
    swfplayer::as_value result;
    swfplayer::as_environment env(nullptr);
    std::vector<swfplayer::as_value> list(args);
    // Pushed from the last to the first, so the first argument lies on top, where the call's start
    // index points.
    for (int i = int(list.size()) - 1; i >= 0; i--) env.push(list[size_t(i)]);
    swfplayer::fn_call call(&result, nullptr, nullptr, &env, int(list.size()), env.get_top_index(), "native");
    fn(call);
    // The arguments are taken off once the native has returned. The result was written to a value
    // outside the environment and is not affected.
    env.drop(int(list.size()));
    return result;
}

MenuNativeFunction tableNative(const char* name) {
    // Null for a name that is missing and also for an entry without a body, so a single check
    // covers both.
    for (const MenuNativeEntry& e : kMenuNatives)
        if (std::strcmp(e.name, name) == 0) return e.body;
    return nullptr;
}

TEST_F(MenuMain, StoreAndScreenNativesHaveTheirBodiesInTheTable) {
    for (const char* name : {"NativeGetMoney", "NativeGetStars", "NativeSetStarPreValue", "NativeBuyStarUnlock",
                             "NativeSetState", "NativeSetPackLocation", "NativeSendTracking", "sendServerItemID",
                             "NativeBuyAStoreItem", "NativeGetAStoreMenu", "NativeAStoreBack", "back_from_quickrace_menu",
                             "back_from_option_menu", "NativeGotoPopout", "NativeGetRate", "NativePassUpdateAvalible",
                             "Splash_Sreen_Release", "setStatusBarHidden", "pressTextField", "isMultiConnectionOnline",
                             "doesDeviceSupportsBluetooth"})
        EXPECT_NE(tableNative(name), nullptr) << name;
}

TEST_F(MenuMain, LeavingNativesGoToTheirStates) {
    enter(5);
    struct Row {
        const char* native;
        int state;
    };
    const Row rows[] = {{"back_from_quickrace_menu", 5}, {"back_from_option_menu", 8}, {"NativeGotoPopout", 25}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.native);
        // The store is entered for each row, so that state 5 as an answer is a real change of
        // state.
        enter(22);
        EXPECT_EQ(requested([&] { callNativeWith(tableNative(row.native), {}); }), row.state);
    }
}

TEST_F(MenuMain, LeavingTheStoreResetsTheMenuLevelAndGoesToTheMainMenu) {
    enter(22);
    for (int level : {-1, 2}) {
        // Once from the store's main page and once with a level open. Unlike button 51, which
        // first closes the level, this native leaves in one step.
        SCOPED_TRACE(level);
        enter(22);
        menu->m_menuLevel = level;
        EXPECT_EQ(callNativeWith(tableNative("NativeGetAStoreMenu"), {}).to_number(), level);
        EXPECT_EQ(requested([&] { callNativeWith(tableNative("NativeAStoreBack"), {}); }), 5);
        EXPECT_EQ(menu->m_menuLevel, -1);
    }
}

TEST_F(MenuMain, TheSplashScreenWithoutANewerVersionGoesToTheMenuOrTheNotice) {
    enter(5);
    for (bool notice : {false, true}) {
        SCOPED_TRACE(notice);
        enter(1);
        // Set to active so that the native has to end the network game, which the last expectation
        // in the loop checks.
        CNetworkClock::GetInstance()->SetNetworkGameActive(true);
        // Decides between the two ways on: with a pending notice state 7 comes first, without one
        // the main menu.
        GetCurrentProfile()->m_updateNoticePending = notice;
        EXPECT_EQ(requested([&] { callNativeWith(tableNative("Splash_Sreen_Release"), {}); }), notice ? 7 : 5);
        EXPECT_FALSE(CNetworkClock::GetInstance()->IsNetworkGameActive());
    }
}

TEST_F(MenuMain, DeviceNativesAnswerTheDevicesAndTheMatchmakersKind) {
    enter(5);
    // No application object here: the status bar flag has nowhere to go and nothing breaks.
    callNativeWith(tableNative("setStatusBarHidden"), {swfplayer::as_value(true)});
    // Compared with the application's own answer and not with a fixed value, as the result depends
    // on the machine. The next native is compared with the presence of an online matchmaker in the
    // same way.
    EXPECT_EQ(callNativeWith(tableNative("doesDeviceSupportsBluetooth"), {}).to_bool(), GameApp::IsBluetoothSupported());
    EXPECT_EQ(callNativeWith(tableNative("isMultiConnectionOnline"), {}).to_bool(), COnlineMatchmaker::Find() != nullptr);
}

TEST_F(MenuMain, TheRateNativeAsksOncePerThreshold) {
    enter(5);
    CareerManager* career = m_game->GetCareerManager();
    EventManager* events = m_game->GetEventManager();
    const int32_t event = events->FindEvent(career->GetCupEventId(0, 1));
    ASSERT_GE(event, 0);
    GetCurrentProfile()->m_rateCounter = 0;
    // Raises the event by exactly what is missing to 31 stars. With a total of 4, of which the
    // event has 1, it is set to 1 + 31 - 4 = 28.
    events->SetEventStars(event, events->GetEventStars(event) + 31 - career->GetEventStarsTotal());
    ASSERT_EQ(career->GetEventStarsTotal(), 31);
    EXPECT_TRUE(callNativeWith(tableNative("NativeGetRate"), {}).to_bool());
    // The counter records that this threshold has been dealt with. It is what turns the second
    // answer into false although the stars are unchanged.
    EXPECT_EQ(GetCurrentProfile()->m_rateCounter, 1);
    EXPECT_FALSE(callNativeWith(tableNative("NativeGetRate"), {}).to_bool());
    EXPECT_EQ(GetCurrentProfile()->m_rateCounter, 1);
}

TEST_F(MenuMain, MoneyAndStarsAsTheMenusReadThem) {
    enter(5);
    GetCurrentProfile()->m_money = 4321;
    EXPECT_EQ(callNativeWith(tableNative("NativeGetMoney"), {}).to_number(), 4321);
    EXPECT_EQ(callNativeWith(tableNative("NativeGetStars"), {}).to_number(), m_game->GetCareerManager()->GetTotalStars());
    GetCurrentProfile()->m_extraStars += 30;
    // Sets the value the next native works with. It has to be called first, as the price is worked
    // out from it.
    callNativeWith(tableNative("NativeSetStarPreValue"), {swfplayer::as_value(100)});
    // The stars the player has are taken off 300, but the price does not drop below 10. With 30
    // stars it would be 270.
    const int64_t expected = std::max<int64_t>(10, 15 * 20 - m_game->GetCareerManager()->GetTotalStars());
    EXPECT_EQ(callNativeWith(tableNative("NativeBuyStarUnlock"), {}).to_number(), double(expected));
}

// ---------------------------------------------------------------------------------------------
// Store page and store alerts wired by the game's set-up

TEST_F(MenuMain, TheStoreOpensOverTheScreenAndItsPromptsAreShellAlerts) {
    // Checks that the store is connected to the running game: the state it opens over is
    // remembered, its prompts appear as alerts of the shell, and a turn of the device reaches the
    // alert on show.
    enter(17);
    EXPECT_EQ(requested([] { StoreOpenAStore(1); }), 22);
    EXPECT_EQ(sAStoreType, 1);
    // The store notes the state it was opened from, so that it can go back there and not to the
    // main menu.
    EXPECT_EQ(sAStoreReturnState, 17);
    stack().Update();
    app::ClearAlerts();
    StoreStarsRequiredPrompt(25);
    ASSERT_EQ(app::AlertHistory().size(), 1u);
    EXPECT_EQ(app::AlertHistory().back().buttons.size(), 3u);
    EXPECT_EQ(StorePrompt().tag, kStoreStarsPromptTag);
    // The store's watchdog shows the pending alert through the same path.
    g_storeAlertCode = 0;
    ASSERT_TRUE(GetIAPGlueScreens().showPendingStoreAlert);
    GetIAPGlueScreens().showPendingStoreAlert();
    // The alert's code is used up by showing it, so the watchdog does not bring up the same alert
    // again.
    EXPECT_EQ(g_storeAlertCode, -1);
    EXPECT_EQ(app::AlertHistory().size(), 2u);
    // The device's turns reach the shown alert.
    const int32_t before = GetDeviceOrientation();
    // Turns to whichever of the orientations 3 and 4 is not the present one, so a change takes
    // place whatever the orientation was before.
    DidRotate(before == 4 ? 3 : 4);
    EXPECT_EQ(StorePendingAlert().orientation, before == 4 ? 3 : 4);
    EXPECT_FLOAT_EQ(StorePendingAlert().rotation, float(M_PI));
    // Turned back again, the rotation goes on to a full circle instead of returning to 0.
    DidRotate(before == 4 ? 4 : 3);
    EXPECT_FLOAT_EQ(StorePendingAlert().rotation, float(2 * M_PI));
    // Alerts, store prompts and the store page are global, so they are cleared for the tests that
    // follow.
    app::ClearAlerts();
    ResetStoreAlerts();
    ResetAStorePage();
}

} // namespace menu_main_game_test
