// The movie manager in a headless game: movie sets loaded into the six players, use states, the
// target sizes, touches and keys reaching the movies, the language broadcast, the drawing order
// with the placement codes, and the screen-node movies through recording stand-ins of the menu
// scene's lookups.
#include "game/core/SwfGameSupport.h"

#include "core/FrameDrawing.h"
#include "menus/FlashDataBase.h"

#include "IDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/IRenderTarget.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include "swfplayer/character.h"
#include "swfplayer/sprite_instance.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <set>

// Everything below stays inside this file when unity builds join test files.
namespace swf_manager_game_test {

using namespace swfgametest;

// Base of the tests that run the manager on recording movies. The files named in the movie table
// are written as movies that trace the calls they get, so a test enters a set and then reads the
// trace lines. A test that needs a picture or a script of its own writes over one of these files
// before it enters the set.
class SwfManager : public SwfGameTest {
protected:
    void SetUp() override {
        // The base SetUp has to come first, since it creates the game whose file system takes the
        // test folder. Lines traced up to the end of this SetUp are dropped, so a test starts with
        // an empty trace.
        SwfGameTest::SetUp();
        writeEveryMovie();
        useTestFolder();
        takeTraces();
    }
    // The movie ids bound to slots 0..5 (0: none).
    std::vector<int> boundIds() {
        std::vector<int> ids;
        for (int s = 0; s < T_SWFManager::kPlayerCount; ++s) {
            // An empty slot gives a null player. It is written as 0, which is also how the set
            // tables mark an unused slot.
            T_SWFMovie* p = m_manager->GetMovieInSlot(s);
            ids.push_back(p ? p->m_nMovieId : 0);
        }
        return ids;
    }
};

// Sets 2 and 3 both hold movie 7 in slot 0, with use states 3 and 9. Unloading for the new set
// must spare that movie, and the new use state must still reach it although nothing was loaded.
TEST_F(SwfManager, ChangingSetsKeepsSharedMoviesAndAppliesTheirUseStateAgain) {
    m_game->m_nDeviceModel = 0;
    enterSet(2);
    T_SWFMovie* hud = m_manager->GetMovie(7);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->IsLoaded());
    swfplayer::sprite_instance* root = hud->GetRootMovie();
    EXPECT_EQ(boundIds(), (std::vector<int>{7, 2, 0, 0, 0, 0}));
    std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "main_menu_2d_movie_controller.useState(3)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "main_menu_movie_controller.useState(0)"), lines.end());

    enterSet(3);
    // The same player with the same movie: not loaded again.
    EXPECT_EQ(m_manager->GetMovie(7), hud);
    // The root is compared as well as the player, because the same player could have loaded the
    // file again and would then hold a new root.
    EXPECT_EQ(hud->GetRootMovie(), root);
    EXPECT_TRUE(hud->m_bShown);
    EXPECT_EQ(m_manager->GetMovie(2), nullptr);
    EXPECT_EQ(boundIds(), (std::vector<int>{7, 3, 0, 0, 0, 0}));
    lines = takeTraces();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "main_menu_2d_movie_controller.useState(9)"), 1);
}

TEST_F(SwfManager, MovieSetsBindTheirSlotsAsTheTablesSay) {
    struct Case {
        int set;
        bool external;
        std::vector<int> ids;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        // Without an external display the external splash movie is not loaded.
        {1, false, {1, 0, 0, 0, 0, 0}, {true, false, false, false, false, false}},
        {1, true, {1, 31, 0, 0, 0, 0}, {true, true, false, false, false, false}},
        // Slot 0 of set 8 (movie 0, use state 6) loads nothing; movie 7 is loaded and not shown.
        {8, false, {0, 0, 5, 7, 0, 0}, {false, false, true, false, false, false}},
        {36, false, {13, 0, 0, 0, 0, 0}, {true, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // The hook refers to the case instead of copying it. The array outlives the loop, and
        // TearDown resets the hooks before the game is released.
        GetSwfGameHooks().externalDisplay = [&c] { return c.external; };
        enterSet(c.set);
        EXPECT_EQ(boundIds(), c.ids);
        for (int s = 0; s < 6; ++s) {
            T_SWFMovie* p = m_manager->GetMovieInSlot(s);
            // A slot without a player counts as not shown, so this one comparison covers empty
            // slots and loaded but hidden movies alike.
            EXPECT_EQ(p != nullptr && p->m_bShown, c.shown[s]) << s;
        }
        // Passing through set 0 keeps a case from starting directly on the movies of the one
        // before, which matters for the two cases that both use set 1.
        enterSet(0);
    }
}

TEST_F(SwfManager, TheUnshownMovieGetsItsUseStateOnlyWhenAskedFor) {
    // Movie 5 has no controller; movie 7 is loaded but not shown.
    enterSet(8);
    EXPECT_TRUE(takeTraces().empty());
    // The second argument includes movies that are loaded but not shown. With false, as enterSet
    // passes it, movie 7 got no call.
    m_manager->ApplyUseStates(false, true);
    const std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "main_menu_2d_movie_controller.useState(0)"), lines.end());
}

TEST_F(SwfManager, MoviesSixteenAndSeventeenShareOnePlayer) {
    enterSet(39);
    T_SWFMovie* player = m_manager->GetMovie(16);
    ASSERT_NE(player, nullptr);
    swfplayer::sprite_instance* root = player->GetRootMovie();
    enterSet(40);
    EXPECT_EQ(m_manager->GetMovie(16), nullptr);
    // Only the id bound to the player changes from 16 to 17. The root stays the same object, so
    // the switch happens without a reload.
    EXPECT_EQ(m_manager->GetMovie(17), player);
    EXPECT_EQ(player->GetRootMovie(), root);
}

TEST_F(SwfManager, EverySetInAnyOrderFindsAPlayerForEachOfItsMovies) {
    // With an external display reported, slot 1 of set 1 gets its movie 31. Without it that slot
    // would stay empty although its row holds an id, and the check against the row would fail.
    GetSwfGameHooks().externalDisplay = [] { return true; };
    std::vector<int> order;
    for (int set = 0; set < kSwfMovieSetCount; ++set) order.push_back(set);
    // A fixed seed repeats the same orders on each run with the same standard library, and the
    // trace prints it with the round, so a failing order can be run again.
    const unsigned seed = 20261218u;
    std::mt19937 random(seed);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        for (int set : order) {
            enterSet(set);
            const int32_t* row = GetSwfMovieSet(set);
            for (int s = 0; s < 6; ++s) {
                T_SWFMovie* p = m_manager->GetMovieInSlot(s);
                EXPECT_EQ(p != nullptr, row[s] != 0) << "set " << set << " slot " << s;
                if (p) EXPECT_EQ(p->m_nMovieId, row[s]);
            }
        }
        // The shuffle comes at the end of a round, so the first round goes through the sets in
        // ascending order and the next two in random ones.
        std::shuffle(order.begin(), order.end(), random);
    }
    EXPECT_FALSE(m_logger.contains("no free player"));
}

TEST_F(SwfManager, ARowOfSixDistinctMoviesFillsEveryPlayerAndGivesWayToTheStatesSet) {
    // The HUD and five menus, each on the device screen with its own use state.
    static const int32_t row[3 * kSwfSetSlots] = {9, 12, 13, 14, 15, 16, 82, 0, 4, 5, 6, 7, -1, -1, -1, -1, -1, -1};
    // The row holds three groups of six: movie ids, use states, screens. Slot 2, for example,
    // takes entries 2, 8 and 14: movie 13, use state 4, screen -1. The source still names set 36,
    // so the checks below also show that a given row wins over the state's set.
    m_manager->SetMovieSetSource([] { return 36; });
    m_manager->SetMovieSetRow(row);
    m_manager->UnloadMovies(false);
    m_manager->LoadMovies();
    m_manager->ApplyUseStates(false, false);
    EXPECT_EQ(boundIds(), (std::vector<int>{9, 12, 13, 14, 15, 16}));
    std::set<T_SWFMovie*> players;
    for (int s = 0; s < T_SWFManager::kPlayerCount; ++s) {
        T_SWFMovie* p = m_manager->GetMovieInSlot(s);
        ASSERT_NE(p, nullptr) << s;
        EXPECT_TRUE(p->IsLoaded()) << s;
        EXPECT_TRUE(p->m_bShown && p->m_b2D) << s;
        players.insert(p);
    }
    // Six different pointers prove that no two slots share a player.
    EXPECT_EQ(players.size(), 6u);
    EXPECT_FALSE(m_logger.contains("no free player"));
    const std::vector<std::string> lines = takeTraces();
    // igMenu.swf has no controller; the others take their row's value.
    for (const char* line : {"hud_movie_clip_controller.useState(82)", "_root.useState(4)", "_root.useState(5)",
                             "_root.useState(6)", "_root.useState(7)"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;

    // Without the row the state's set (36) applies again: only result_screen.swf stays.
    m_manager->SetMovieSetRow(nullptr);
    // The player is remembered before the unload, so that the check below can tell a movie that
    // was kept from one loaded afresh into another player.
    T_SWFMovie* result = m_manager->GetMovie(13);
    m_manager->UnloadMovies(false);
    m_manager->LoadMovies();
    EXPECT_EQ(boundIds(), (std::vector<int>{13, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_manager->GetMovie(13), result);
    // Movie 13 holds one of the six players, so five must be free again. This catches a player
    // that has lost its slot but still keeps its movie.
    int free = 0;
    for (int p = 0; p < T_SWFManager::kPlayerCount; ++p) free += m_manager->GetPlayer(p)->IsFree() ? 1 : 0;
    EXPECT_EQ(free, 5);
}

TEST_F(SwfManager, ScreenMoviesTakeTheirRowsSizeScaledByModelAndDriverType2DMoviesTheScreen) {
    // The driver type is a global that outlives this test, so it is put back at the end. The two
    // ASSERT lines that can leave the test early stand before its first change.
    const int32_t savedDriverType = sDriverType;
    struct Case {
        int model;
        int driverType;
        int width;
        int height;
    };
    // career_mode_menu.swf: 1024 x 512, unhalved (a small application screen made earlier in the
    // run halves the table).
    ApplySwfScreenWidth(1024);
    const Case cases[] = {{12, 0, 2048, 1536}, {12, 1, 2048, 1024}, {7, 0, 1024, 512}, {7, 1, 1024, 1024}};
    enterSet(6);
    T_SWFMovie* career = m_manager->GetMovie(4);
    T_SWFMovie* hud = m_manager->GetMovie(7);
    ASSERT_NE(career, nullptr);
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(career->m_b2D);
    // The set is entered once, before the model and the driver type change, so the sizes must be
    // worked out at each call and not stored at load. From the row's 1024 x 512, model 12 gives
    // twice the width and three times the height with driver type 0, but twice both with driver
    // type 1.
    for (const Case& c : cases) {
        m_game->m_nDeviceModel = c.model;
        sDriverType = c.driverType;
        EXPECT_EQ(career->GetTargetWidth(), c.width) << c.model << " " << c.driverType;
        EXPECT_EQ(career->GetTargetHeight(), c.height) << c.model << " " << c.driverType;
        EXPECT_EQ(hud->GetTargetWidth(), sScreenWidth);
        EXPECT_EQ(hud->GetTargetHeight(), sScreenHeight);
    }
    sDriverType = savedDriverType;
}

TEST_F(SwfManager, TheHudLoadsItsTabletFileOnTabletModelsWithItsOwnFlags) {
    // Models 7, 11 and 12 take the tablet file and model 3 the plain one. GetFileName gives the
    // file really loaded, while m_fileName keeps the table's name in both cases.
    for (int model : {7, 11, 12, 3}) {
        SCOPED_TRACE(model);
        m_game->m_nDeviceModel = model;
        int captured = 0;
        // The hook counts in a variable of this round, so each round installs a new one. The count
        // of 1 also shows that the hook runs for the HUD alone, since the set loads movie 12 too.
        GetSwfGameHooks().captureHudLayout = [&](T_SWFMovie* movie) {
            ++captured;
            EXPECT_EQ(movie->m_nMovieId, 9);
        };
        enterSet(29);
        T_SWFMovie* hud = m_manager->GetMovie(9);
        ASSERT_NE(hud, nullptr);
        EXPECT_STREQ(hud->GetFileName(), model == 3 ? "hud.swf" : "hud_IPAD.swf");
        EXPECT_EQ(hud->m_fileName, "hud.swf");
        EXPECT_EQ(hud->GetFlags(), 0x80);
        EXPECT_EQ(m_manager->GetMovie(12)->GetFlags(), 0xd0);
        EXPECT_EQ(captured, 1);
        // The HUD has to leave its player here. A movie that stays bound is not loaded again, so
        // the next model would keep this model's file.
        enterSet(0);
    }
}

TEST_F(SwfManager, UseStatesAre99WhileTheIntroCameraMovesThenTheSetsThroughFinishLoading) {
    int intro = 1;
    // The hook reads the local variable at each call, so setting intro to 0 later ends the camera
    // move without installing the hook again.
    GetSwfGameHooks().menuCameraIntro = [&intro] { return intro; };
    enterSet(7);
    std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "main_menu_2d_movie_controller.useState(99)"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "main_menu_2d_movie_controller.useState(11)"), lines.end());
    // Still moving: FinishLoading applies nothing.
    m_manager->FinishLoading();
    EXPECT_TRUE(takeTraces().empty());
    intro = 0;
    // This time the intro is over, so the call delivers the set's real use state, 11, in place of
    // the 99 sent while loading.
    m_manager->FinishLoading();
    lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "main_menu_2d_movie_controller.useState(11)"), lines.end());
}

TEST_F(SwfManager, MovieIdsAndControllersOutsideTheTablesGiveNoMovie) {
    enterSet(36);
    takeTraces();
    // Id 0 has to be refused like the ones outside the table. Empty slots are marked with 0, and a
    // plain search for the id could otherwise match one of them.
    for (int id : {-1, 0, 33, 1000}) {
        EXPECT_EQ(m_manager->GetMovie(id), nullptr) << id;
        EXPECT_EQ(m_manager->FindSlotOfMovie(id), -1) << id;
        EXPECT_EQ(m_manager->CallMethod(id, "_root", "useState", nullptr, 0), 0) << id;
    }
    for (int controller : {-1, 7, 99}) EXPECT_EQ(m_manager->SetUseState(13, controller, 4), 0) << controller;
    EXPECT_TRUE(takeTraces().empty());
    // The return value tells whether the call reached a movie: 1 here, 0 for the controllers
    // refused above. Comparing the whole trace list shows that exactly one call was made.
    EXPECT_EQ(m_manager->SetUseState(13, 0, 4), 1);
    EXPECT_TRUE(takeTraces() == std::vector<std::string>{"_root.useState(4)"});
    EXPECT_EQ(m_manager->RefreshFlashData(13, 0), 1);
    EXPECT_TRUE(takeTraces() == std::vector<std::string>{"_root.refresh_flash_data()"});
}

// ---- touches ----

class SwfTouches : public SwfManager {
protected:
    // Works only while movie 13 is bound, so a test enters set 36 first. With another set GetMovie
    // gives null, and this would dereference it.
    const RenderFX::Cursor& cursor(int point) { return m_manager->GetMovie(13)->GetController(point).cursor; }
};

// The first argument of SetTouch is the action, 0 down, 1 move and 2 up, and the last is the touch
// point. The cursors are read only after an Update, which hands the recorded touches to the
// movies.
TEST_F(SwfTouches, APointIsCapturedOnlyWhenItGoesDownInsideAndKeptUntilRelease) {
    enterSet(36);
    T_SWFMovie* movie = m_manager->GetMovie(13);
    ASSERT_NE(movie, nullptr);
    // Down outside the 64 x 48 target: nothing reaches the movie.
    m_manager->SetTouch(0, 70, 10, 0);
    m_manager->Update(16);
    EXPECT_EQ(cursor(0).down, 0);
    // The point that went down outside is released, so that the next touch counts as a new press
    // and not as a move into the target.
    m_manager->SetTouch(2, 70, 10, 0);
    m_manager->Update(16);

    m_manager->SetTouch(0, 20, 10, 0);
    m_manager->Update(16);
    EXPECT_EQ(cursor(0).down, 1);
    EXPECT_FLOAT_EQ(cursor(0).x, 20.f);
    // Moving out keeps the capture.
    m_manager->SetTouch(1, 90, 60, 0);
    m_manager->Update(16);
    EXPECT_FLOAT_EQ(cursor(0).x, 90.f);
    EXPECT_EQ(cursor(0).down, 1);
    // The release is delivered, then the capture ends.
    m_manager->SetTouch(2, 90, 60, 0);
    m_manager->Update(16);
    EXPECT_EQ(cursor(0).down, 0);
    // This move comes after the release. It lies outside the target and belongs to no capture, so
    // the cursor keeps the x of 90 from the release.
    m_manager->SetTouch(1, 70, 30, 0);
    m_manager->Update(16);
    EXPECT_FLOAT_EQ(cursor(0).x, 90.f);
    // Point 1 is its own controller; index 4 and more are ignored.
    m_manager->SetTouch(0, 5, 6, 1);
    m_manager->SetTouch(0, 7, 8, 4);
    m_manager->Update(16);
    EXPECT_EQ(cursor(1).down, 1);
    EXPECT_FLOAT_EQ(cursor(1).y, 6.f);
    // The raw position follows the last move even without a capture: it is 70 here, while the
    // cursor still holds 90.
    EXPECT_EQ(m_manager->GetTouch(0, 0).rawX, 70);
}

TEST_F(SwfTouches, TwoDimensionalPointsLandWhereTheyWereMadeInEveryOrientation) {
    // A desktop window never turns its picture, upside down (2) included.
    enterSet(36);
    for (int orientation : {2, 4, 3}) {
        m_game->SetOrientation(orientation);
        m_manager->SetTouch(0, 10, 5, 0);
        m_manager->Update(16);
        EXPECT_FLOAT_EQ(cursor(0).x, 10.f) << orientation;
        EXPECT_FLOAT_EQ(cursor(0).y, 5.f) << orientation;
        // The release ends the capture, so each orientation starts with a press of its own.
        m_manager->SetTouch(2, 10, 5, 0);
        m_manager->Update(16);
    }
}

TEST_F(SwfTouches, KeysReachTheShownMoviesAsTheFourKeyCodesOrZeros) {
    enterSet(36);
    struct Case {
        int key;  // index of the pressed key, -1 none
        int action;
        const char* trace;
    };
    const Case cases[] = {
        {0, 1, "_root.onReceiveKeyState(0, 64, 1)"}, {1, 1, "_root.onReceiveKeyState(0, 65, 1)"},
        {2, 1, "_root.onReceiveKeyState(0, 66, 1)"}, {3, 1, "_root.onReceiveKeyState(0, 67, 1)"},
        {5, 1, "_root.onReceiveKeyState(0, 0, 1)"},  {-1, 1, "_root.onReceiveKeyState(0, 0, 1)"},
        {2, 0, "_root.onReceiveKeyState(0, 0, 0)"},
    };
    // Keys 0 to 3 arrive as 64 plus their index, so key 2 gives 66. Another key, or none, arrives
    // as 0. With action 0 the code is 0 too, even while key 2 is held.
    for (const Case& c : cases) {
        // Reset drops the key of the previous case, which would otherwise still be held.
        m_game->Reset();
        if (c.key >= 0) m_game->SetKey(true, 1u << c.key);
        // The qualified name runs the Update of the KeyState base alone, so the key set above
        // takes effect without a whole game update.
        m_game->KeyState::Update();
        takeTraces();
        m_manager->SendKeyEvent(c.action);
        EXPECT_TRUE(takeTraces() == std::vector<std::string>{c.trace}) << c.trace;
    }
}

TEST_F(SwfManager, TheLanguageBroadcastReachesTheSpritesOfEveryLoadedMovieOnly) {
    // A clip and a text field that both carry a handler; only the clip is a sprite.
    writeDescription("result_screen.swf", R"SWF(movie version=8 width=64 height=48 rate=30
font id=1 name=_sans
edittext id=2 w=30 h=10 font=1 size=8 text=x
shape id=3 w=8 h=8 fill=ff0000
sprite id=4
place depth=1 id=3
frame
endsprite
place depth=1 id=4 name=panel
place depth=2 id=2 name=caption
actions
Push "_root"
GetVariable
Push "panel"
GetMember
Push "onChangeLanguage"
DefineFunction "" (l) {
Push "panel.onChangeLanguage("
Push "l"
GetVariable
Add2
Push ")"
Add2
Trace
}
SetMember
Push "_root"
GetVariable
Push "caption"
GetMember
Push "onChangeLanguage"
DefineFunction "" (l) {
Push "caption.onChangeLanguage"
Trace
}
SetMember
Stop
endactions
frame
)SWF");
    // The set is entered after the file is written, so the player loads this script in place of
    // the recording movie. Both handlers are installed by its first frame, which leaves the kind
    // of character as the only reason for caption to stay silent.
    enterSet(36);
    takeTraces();
    m_manager->BroadcastLanguageChange("french");
    const std::vector<std::string> lines = takeTraces();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "panel.onChangeLanguage(french)"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "caption.onChangeLanguage"), lines.end());
}

// ---- drawing ----

std::vector<std::pair<int, int>> sDrawn;

// The callback is a plain function and can capture nothing, so the movie id travels in the user
// pointer as a number. That pointer is never dereferenced, and the result goes into a list shared
// by the cases.
void recordDraw(const swfplayer::display_info&, void* user) {
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(user));
    sDrawn.emplace_back(id, 0);
}

TEST_F(SwfManager, MoviesDrawFromSlotFiveDownWithThePlacementCodesOfThePasses) {
    struct Case {
        int set;
        bool external;
        bool secondScreenHud;
        std::vector<int> drawn;
    };
    // Set 28: 9 (-3), 12 (-1), 30 (-2). Set 32: 9 (-3), 12 (-3), 30 (-4).
    const Case cases[] = {
        {28, false, false, {12, 9}},   {28, true, false, {30, 12, 9}}, {28, true, true, {30, 12}},
        {32, false, false, {30, 12, 9}}, {32, true, false, {12, 9}},   {32, true, true, {30}},
    };
    // Read by code, the cases say: -1 is drawn in all three passes, -2 only in the external ones,
    // -3 in all but the second screen HUD pass, and -4 in all but the external pass without that
    // HUD. The ids are listed from the highest slot down, so 30 comes before 12 and 12 before 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.set) + (c.external ? " external" : "") + (c.secondScreenHud ? " hud" : ""));
        enterSet(c.set);
        for (int id : {9, 12, 30}) {
            T_SWFMovie* movie = m_manager->GetMovie(id);
            ASSERT_NE(movie, nullptr);
            // The callback is tied to the root of the movie now loaded, so it has to be set after
            // the set is entered, and again for each case.
            movie->SetCharacterDisplayCallback(movie->GetRootMovie(), recordDraw,
                                               reinterpret_cast<void*>(static_cast<intptr_t>(id)));
        }
        m_game->m_bExternalScreenPass = c.external;
        m_game->m_bSecondScreenHud = c.secondScreenHud;
        // The list lives outside the test and still holds the draws of the previous case.
        sDrawn.clear();
        m_game->BeginScreen();
        m_manager->Render(false);
        // Drawing into the screens' textures leaves the 2D movies alone.
        m_manager->Render(true);
        m_game->EndScreen();
        std::vector<int> ids;
        for (const auto& d : sDrawn) ids.push_back(d.first);
        EXPECT_EQ(ids, c.drawn);
        // The flags go back before the next set is entered, so that loading never runs under the
        // settings of the last case.
        m_game->m_bExternalScreenPass = false;
        m_game->m_bSecondScreenHud = false;
        enterSet(0);
    }
}

// The result screen's movie: a red 32 x 24 block at (16, 8) on a blue 64 x 48 stage.
const char* kBlockMovie = R"SWF(movie version=8 width=64 height=48 rate=30
background 0000ff
shape id=1 w=32 h=24 fill=ff0000
place depth=1 id=1 x=16 y=8 name=block
frame
)SWF";

// Reads from whichever framebuffer is bound, so the caller has to be between BeginScreen and
// EndScreen or have pushed a render target. Rows count from the bottom, hence the 48 - y in the
// calls that read the screen.
std::array<unsigned char, 4> readPixel(int x, int y) {
    // Starts as zeros. A read that fails leaves them in place, and they do not pass as red.
    std::array<unsigned char, 4> rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Leaves room for rounding and blending at the edges, yet rejects the blue backgrounds. Alpha is
// ignored.
bool reddish(const std::array<unsigned char, 4>& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

TEST_F(SwfManager, ATwoDimensionalMovieDrawsItsRectangleWhereTheDescriptionPutIt) {
    writeDescription("result_screen.swf", kBlockMovie);
    enterSet(36);
    m_game->BeginScreen();
    m_manager->Render(false);
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    driver->setOption(zorvik::video::EDO_BATCHING, false);
    // GL rows count from the bottom: the block covers y 8..32 from the top, 16..40 from the bottom.
    EXPECT_TRUE(reddish(readPixel(32, 48 - 20)));
    // This point would fail on a picture drawn upside down. The block would then cover y 16 to 40
    // from the top, and y 10 lies above that.
    EXPECT_TRUE(reddish(readPixel(18, 48 - 10)));
    EXPECT_FALSE(reddish(readPixel(10, 48 - 20)));
    EXPECT_FALSE(reddish(readPixel(50, 48 - 20)));
    EXPECT_FALSE(reddish(readPixel(32, 48 - 40)));
    m_game->EndScreen();
}

// The result screen's movie: a blue cover over the whole 64 x 48 stage, a red block on it.
const char* kCoverMovie = R"SWF(movie version=8 width=64 height=48 rate=30
background 000000
shape id=1 w=64 h=48 fill=%s
shape id=2 w=16 h=16 fill=ff0000
place depth=1 id=1 x=0 y=0 name=cover
place depth=2 id=2 x=8 y=8 name=block
frame
)SWF";

// Counts how often the scene and the screens' textures are drawn while a full-size shape lies over
// them. The two fills differ only in alpha: fully opaque, and fe, one step below it, which must
// not count as covering.
TEST_F(SwfManager, AMovieCoveringTheScreenHidesTheSceneFromItsSecondFrameUntilItNoLongerCovers) {
    struct Case {
        const char* fill;
        bool covers;
    };
    for (const Case& c : {Case{"0000ff", true}, Case{"0000fffe", false}}) {
        SCOPED_TRACE(c.fill);
        char movie[512];
        std::snprintf(movie, sizeof movie, kCoverMovie, c.fill);
        writeDescription("result_screen.swf", movie);
        enterSet(36);
        int scenes = 0, screens = 0;
        FrameDrawHooks& hooks = GetFrameDrawHooks();
        hooks.drawAll = [&](zorvik::scene::ISceneNode*, bool, bool, int32_t) { ++scenes; };
        hooks.renderMovies = [&](int32_t toTargets) {
            if (toTargets) ++screens;
        };
        // The game's frame of a state that draws its movies (BaseState::Render).
        auto frame = [&] {
            // The game's Render comes before the movie's own drawing. In the first frame no cover
            // has been drawn yet, which is why the scene is still drawn once.
            m_game->BeginScreen();
            m_game->Render();
            m_manager->Render(false);
            // This point, 40 from the top, lies under the cover but outside the red block, which
            // ends at y 24.
            const auto p = readPixel(40, 48 - 40);
            m_game->EndScreen();
            return p;
        };
        const auto first = frame();
        EXPECT_EQ(scenes, 1);
        EXPECT_EQ(screens, 1);
        // Three more frames bring the counts to 1 + 3 = 4 without a cover and leave them at 1 with
        // one. The pixel must not change either way.
        for (int f = 0; f < 3; ++f) EXPECT_EQ(frame(), first);
        EXPECT_EQ(scenes, c.covers ? 1 : 4);
        EXPECT_EQ(screens, c.covers ? 1 : 4);
        // The cover gone, the scene is drawn again in the same frame.
        swfplayer::character* cover = m_manager->GetMovie(13)->FindCharacter("cover");
        ASSERT_NE(cover, nullptr);
        cover->set_visible(false);
        frame();
        EXPECT_EQ(scenes, c.covers ? 2 : 5);
        // The hooks refer to the counters of this round, so they are taken out before those go out
        // of scope.
        ResetFrameDrawHooks();
        enterSet(0);
    }
}

// ---- screen nodes ----

TEST(SwfTexels, TheMappingFlagsSwapAndMirrorTheTextureAxes) {
    struct Case {
        int flags;
        float x;
        float y;
    };
    // (u, v) = (0.25, 0.75) on a 101 x 201 movie.
    const Case cases[] = {{0, 25.f, 150.f}, {1, 75.f, 50.f},  {2, 75.f, 150.f}, {3, 25.f, 50.f},
                          {4, 25.f, 50.f},  {5, 75.f, 150.f}, {6, 75.f, 50.f},  {7, 25.f, 150.f}};
    // Flag 1 swaps u and v first, then flag 2 mirrors x and flag 4 mirrors y. Texels are scaled by
    // the size less one, 100 and 200 here. Flags 3: the swap gives (0.75, 0.25), the mirror makes
    // x 0.25, and the result is 0.25 * 100 = 25 and 0.25 * 200 = 50.
    for (const Case& c : cases) {
        float x = 0, y = 0;
        MapTexelToMovie(0.25f, 0.75f, c.flags, 101, 201, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.flags;
        EXPECT_FLOAT_EQ(y, c.y) << c.flags;
    }
}

// Replaces the scene lookups that the manager uses for its screens. The hooks find nodes in
// m_nodes and write each call into m_log, so a test can remove a node by erasing its entry and can
// check which nodes were registered, textured or let go.
class SwfScreens : public SwfManager {
protected:
    void SetUp() override {
        SwfManager::SetUp();
        zorvik::scene::ISceneManager* scene = m_game->GetSceneManager();
        ASSERT_NE(scene, nullptr);
        for (const char* name : {"MenuFlash_Screen_node03", "MenuOfficeDesk_Screen_node", "MenuFlashScreenTable_node"}) {
            zorvik::scene::ISceneNode* node = scene->addSceneNode("empty");
            ASSERT_NE(node, nullptr);
            node->setName(name);
            m_nodes[name] = node;
        }
        SwfGameHooks& hooks = GetSwfGameHooks();
        hooks.findNode = [this](const char* name) -> zorvik::scene::ISceneNode* {
            m_log.push_back(std::string("find ") + name);
            auto it = m_nodes.find(name);
            return it == m_nodes.end() ? nullptr : it->second;
        };
        hooks.registerNode = [this](zorvik::scene::ISceneNode* n) { m_log.push_back(std::string("register ") + n->getName()); };
        hooks.unregisterNode = [this](zorvik::scene::ISceneNode* n) {
            m_log.push_back(std::string("unregister ") + n->getName());
        };
        hooks.setNodeTexture = [this](zorvik::scene::ISceneNode* n, const boost::intrusive_ptr<zorvik::video::ITexture>& t) {
            m_log.push_back(std::string(t ? "texture " : "no texture ") + n->getName());
        };
        hooks.screenToTexel = [this](zorvik::scene::ISceneNode* n, int32_t x, int32_t y, float& u, float& v) {
            m_log.push_back(std::string("texel ") + n->getName());
            // A negative x plays a touch that misses the node, and u and v are then left unset.
            // Other points are divided by 100, so (20, 50) becomes (0.2, 0.5).
            if (x < 0) return false;
            u = static_cast<float>(x) / 100.f;
            v = static_cast<float>(y) / 100.f;
            return true;
        };
    }
    void TearDown() override {
        // The screens are given up while the hooks and the scene still exist. The base TearDown
        // resets the hooks and then releases the game.
        m_manager->ReleaseScreenTargets(true);
        SwfManager::TearDown();
    }
    std::map<std::string, zorvik::scene::ISceneNode*> m_nodes;
    std::vector<std::string> m_log;
};

TEST_F(SwfScreens, ScreenMoviesAttachToTheirNodesAndMapTouchesThroughTheNodesFlags) {
    m_game->m_nDeviceModel = 0;
    enterSet(2);
    // Entering a set only loads its movies. Their screens are found and bound by this separate
    // request, so it follows each enterSet in these tests.
    m_manager->RequestAttachScreens();
    // Slot 1 (movie 2) draws into screen 1; slot 2 reserves screen 2 without a movie.
    EXPECT_NE(m_manager->GetSlotScreen(1), -1);
    EXPECT_EQ(m_manager->GetSlotScreen(2), -1);
    EXPECT_EQ(m_manager->GetScreenNode(m_manager->GetSlotScreen(1)), m_nodes["MenuFlash_Screen_node03"]);
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "register MenuFlash_Screen_node03"), m_log.end());
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "texture MenuFlash_Screen_node03"), m_log.end());
    zorvik::video::ITexture* texture = m_manager->GetScreenTexture(m_manager->GetSlotScreen(1));
    ASSERT_NE(texture, nullptr);

    // Node 03 swaps the axes: (u, v) = (0.2, 0.5) lands at (0.5, 0.2) of the movie's target.
    T_SWFMovie* menu = m_manager->GetMovie(2);
    m_manager->SetTouch(0, 20, 50, 0);
    m_manager->Update(16);
    EXPECT_FLOAT_EQ(menu->GetController(0).cursor.x, 0.5f * static_cast<float>(menu->GetTargetWidth() - 1));
    EXPECT_FLOAT_EQ(menu->GetController(0).cursor.y, 0.2f * static_cast<float>(menu->GetTargetHeight() - 1));
    m_manager->SetTouch(2, 20, 50, 0);
    m_manager->Update(16);

    // The options (set 17) keep the main menu's movie, loaded as it was, drawing into screen 1.
    m_log.clear();
    // The screen index is kept to show that the later sets leave the same screen bound and do not
    // release and attach it again.
    const int32_t kept = m_manager->GetSlotScreen(1);
    enterSet(17);
    m_manager->RequestAttachScreens();
    EXPECT_EQ(m_manager->GetMovie(2), menu) << "not loaded again";
    EXPECT_TRUE(menu->IsLoaded());
    EXPECT_EQ(m_manager->GetSlotScreen(1), kept);
    EXPECT_NE(m_manager->GetMovie(20), nullptr);
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "register MenuFlashScreenTable_node"), m_log.end());

    // Set 23 (the store before the main menu's camera) keeps screen 1 (its slot 1 reserves it
    // without a movie) and gives movie 26 the table's screen (swap and horizontal mirror).
    m_log.clear();
    enterSet(23);
    m_manager->RequestAttachScreens();
    EXPECT_EQ(m_manager->GetMovie(2), nullptr);
    EXPECT_EQ(std::find(m_log.begin(), m_log.end(), "unregister MenuFlash_Screen_node03"), m_log.end());
    EXPECT_EQ(m_manager->GetScreenNode(kept), m_nodes["MenuFlash_Screen_node03"]);
    EXPECT_EQ(std::find(m_log.begin(), m_log.end(), "unregister MenuFlashScreenTable_node"), m_log.end());
    T_SWFMovie* store = m_manager->GetMovie(26);
    ASSERT_NE(store, nullptr);
    m_manager->SetTouch(0, 20, 50, 0);
    m_manager->Update(16);
    const float w = static_cast<float>(store->GetTargetWidth() - 1);
    const float h = static_cast<float>(store->GetTargetHeight() - 1);
    EXPECT_FLOAT_EQ(store->GetController(0).cursor.x, (1.f - 0.5f) * w);
    EXPECT_FLOAT_EQ(store->GetController(0).cursor.y, 0.2f * h);
    // A miss gives (-1, -1), which is outside every movie.
    m_manager->SetTouch(2, 20, 50, 0);
    m_manager->Update(16);
    m_manager->SetTouch(0, -5, 50, 0);
    // Read without an Update in between: SetTouch itself maps the point, and Update only passes
    // the result on to the movies.
    EXPECT_EQ(m_manager->GetTouch(2, 0).rawX, -1);
    EXPECT_EQ(m_manager->GetTouch(2, 0).rawY, -1);

    // A set without screens releases both nodes.
    m_log.clear();
    enterSet(36);
    m_manager->RequestAttachScreens();
    for (const char* line : {"unregister MenuFlash_Screen_node03", "no texture MenuFlash_Screen_node03",
                             "unregister MenuFlashScreenTable_node"})
        EXPECT_NE(std::find(m_log.begin(), m_log.end(), line), m_log.end()) << line;
    for (int s = 0; s < T_SWFManager::kPlayerCount; ++s) EXPECT_EQ(m_manager->GetScreenNode(s), nullptr);
}

TEST_F(SwfScreens, ANodeMissingFromTheSceneLeavesItsMovieLoadedAndUndrawn) {
    m_nodes.erase("MenuFlash_Screen_node03");
    enterSet(2);
    m_manager->RequestAttachScreens();
    ASSERT_NE(m_manager->GetMovie(2), nullptr);
    EXPECT_TRUE(m_manager->GetMovie(2)->IsLoaded());
    EXPECT_EQ(m_manager->GetSlotScreen(1), -1);
    m_manager->SetTouch(0, 20, 50, 0);
    // Without a node there is nothing to map the touch on, so it gets the same -1 as a miss.
    EXPECT_EQ(m_manager->GetTouch(1, 0).rawX, -1);
}

TEST_F(SwfScreens, AScreenMovieIsDrawnIntoItsRenderTexture) {
    writeDescription("main_menu.swf", R"SWF(movie version=8 width=256 height=256 rate=30
background 0000ff
shape id=1 w=128 h=256 fill=ff0000
place depth=1 id=1 x=0 y=0 name=left
frame
)SWF");
    m_game->m_nDeviceModel = 0;
    enterSet(2);
    m_manager->RequestAttachScreens();
    const int screen = m_manager->GetSlotScreen(1);
    ASSERT_GE(screen, 0);
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    m_game->BeginScreen();
    m_manager->Render(true);
    m_game->EndScreen();
    // Read the texture back through a render target of its own.
    boost::intrusive_ptr<zorvik::video::IRenderTarget> target(
        driver->createTextureRenderTarget(m_manager->GetScreenTexture(screen), 0), false);
    ASSERT_TRUE(target);
    // Makes glReadPixels read the texture and not the screen. The red shape ends at half the
    // stage's width, so x 40 falls inside it and x 200 beyond it.
    driver->pushRenderTarget(target);
    const auto left = readPixel(40, 128);
    const auto right = readPixel(200, 128);
    driver->popRenderTarget();
    EXPECT_TRUE(reddish(left)) << int(left[0]) << " " << int(left[1]) << " " << int(left[2]);
    // The rest of the texture keeps the transparent clear.
    EXPECT_FALSE(reddish(right)) << int(right[0]) << " " << int(right[1]) << " " << int(right[2]);
}

// The main menu's screen movie: a red left half on blue, and a caption the language sets.
const char* kScreenMovie = R"SWF(movie version=8 width=256 height=256 rate=30
background 0000ff
font id=1 name=_sans
edittext id=2 w=200 h=40 font=1 size=30 text=one
shape id=3 w=128 h=256 fill=ff0000
shape id=4 w=8 h=8 fill=00ff00
sprite id=5
place depth=1 id=4
frame
endsprite
place depth=1 id=3 x=0 y=0 name=left
place depth=2 id=2 x=10 y=100 name=caption
place depth=3 id=5 x=250 y=250 name=panel
actions
Push "_root"
GetVariable
Push "panel"
GetMember
Push "onChangeLanguage"
DefineFunction "" (l) {
Push "_root"
GetVariable
Push "caption"
GetMember
Push "text"
Push "l"
GetVariable
SetMember
}
SetMember
Stop
endactions
frame
)SWF";

// Uses the manager's draw counter to tell a texture drawn again from one left as it was. The
// counter keeps growing, so each step is compared with the value after the first frame.
TEST_F(SwfScreens, AScreenIsDrawnAgainOnlyWhenItsMovieDrawsSomethingElse) {
    writeDescription("main_menu.swf", kScreenMovie);
    m_game->m_nDeviceModel = 0;
    enterSet(2);
    m_manager->RequestAttachScreens();
    const int screen = m_manager->GetSlotScreen(1);
    ASSERT_GE(screen, 0);
    zorvik::video::IVideoDriver* driver = m_game->GetDevice()->getVideoDriver();
    // The false makes the pointer take over the reference that the create call returned. Adding
    // another would keep the target alive for good.
    boost::intrusive_ptr<zorvik::video::IRenderTarget> target(
        driver->createTextureRenderTarget(m_manager->GetScreenTexture(screen), 0), false);
    ASSERT_TRUE(target);
    auto frame = [&] {
        m_game->BeginScreen();
        // The movie advances in each frame, so the unchanged counts below also show that passing
        // time alone causes no redraw.
        m_manager->Update(33);
        m_manager->Render(true);
        m_game->EndScreen();
        return m_manager->GetScreenDrawCount();
    };
    auto texel = [&](int x, int y) {
        driver->pushRenderTarget(target);
        const auto p = readPixel(x, y);
        driver->popRenderTarget();
        return p;
    };
    const int64_t first = frame();
    EXPECT_TRUE(reddish(texel(40, 200)));
    // Unchanged frames keep the texture as drawn.
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(frame(), first);
    EXPECT_TRUE(reddish(texel(40, 200)));

    // Another language's caption is drawn, once.
    m_manager->BroadcastLanguageChange("french");
    // The handler of panel writes the language into the caption, so its text goes from one to
    // french. The second frame finds the same text and draws nothing.
    EXPECT_EQ(frame(), first + 1);
    EXPECT_EQ(frame(), first + 1);
    // So is a clip hidden, and the texture shows it.
    swfplayer::character* left = m_manager->GetMovie(2)->FindCharacter("left");
    ASSERT_NE(left, nullptr);
    left->set_visible(false);
    EXPECT_EQ(frame(), first + 2);
    // The red must really be gone, so the texture cannot just be painted over: its old content has
    // to be cleared before the redraw.
    EXPECT_FALSE(reddish(texel(40, 200)));
    EXPECT_EQ(frame(), first + 2);
    // A screen attached again starts from a new texture, which is drawn.
    m_manager->ReleaseScreenTargets(true);
    m_manager->RequestAttachScreens();
    // The movie is unchanged since the last frame, so this draw comes from the new texture alone.
    // The local target still belongs to the old texture, so texel would not show the new one.
    EXPECT_EQ(frame(), first + 3);
}

} // namespace swf_manager_game_test
