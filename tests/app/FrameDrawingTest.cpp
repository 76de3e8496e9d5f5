// Game's frame drawing traced through a recording driver and recording collaborators, the
// split-screen viewports, and the garage's mirror helpers on the sample scene file.
#include "core/DebugOverlay.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "race/DeviceDetailSettings.h"
#include "core/GameAccessors.h"
#include "app/GameApp.h"
#include "app/MainLoop.h"

#include "FrameRecorders.h"
#include "game/core/HeadlessGame.h"

#include "render/GameSceneManager.h"

#include "IDevice.h"
#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CRootSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CNullFramebuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace frame_drawing_test {

using namespace framerec;

namespace {

// A game with its application object, every frame hook recording into one log.
class FrameDrawingTest : public ::testing::Test {
protected:
    // Builds the game first and swaps in the recorders afterwards, so the log pointers and state
    // slots refer to a live game. The fatal assertion returns from here if no game exists; the
    // test body is then skipped, but TearDown still runs.
    void SetUp() override {
        m_headless.Prepare();
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), 1, 0, 64, 48);
        game = Game::GetInstance();
        ASSERT_NE(game, nullptr);
        // Its 480 x 320 is the size from which the split-screen rectangles in the expectations
        // follow, such as 250 10 470 150 for the second of two views. The fixture holds the
        // creation reference and gives it up in TearDown.
        driver = new RecordingDriver(log, zorvik::core::dimension2di(480, 320));
        menu = new RecordingState("GS_MenuMain", log);
        race = new RecordingState("GS_Race", log);
        plain = new RecordingState("BaseState", log);
        // The slots point at objects the fixture owns. They have to be put back before those
        // objects are deleted, which is why TearDown starts with the restore.
        slots.put(GetStateInfo(11)->stateObject, menu);
        slots.put(GetStateInfo(42)->stateObject, race);
        slots.put(GetStateInfo(33)->stateObject, plain);

        // Each hook that captures the fixture reads its members when it is called, not when it is
        // installed. A test can therefore change car, suppressed or withScene after SetUp and the
        // next frame sees it.
        FrameDrawHooks& h = GetFrameDrawHooks();
        h.driver = [this] { return driver; };
        // Null is tested before the comparison with car, so a draw of the whole scene logs "draw
        // -" even while car is null as well. Flags add a word only when set: car with the mirrored
        // flag gives "draw car mirrored".
        h.drawAll = [this](zorvik::scene::ISceneNode* start, bool menuFlag, bool mirrored, int32_t pass) {
            const std::string from = start == nullptr ? "-" : start == car ? "car" : "other";
            log.push_back("draw " + from + (menuFlag ? " menu" : "") + (mirrored ? " mirrored" : "") +
                          (pass ? " pass" : ""));
            // Runs in the middle of the frame, which lets a test look at state that Render changes
            // for a draw and puts back before it returns.
            if (onDraw) onDraw();
        };
        h.postEffectsSuppressed = [this] { return suppressed; };
        // The index is noted before the availability check, so a request is recorded even when the
        // answer is null.
        h.postEffects = [this](int32_t index) -> FramePostEffects* {
            effectIndices.push_back(index);
            return withEffects ? &effects : nullptr;
        };
        h.renderMovies = [this](int32_t mode) { log.push_back("movies " + std::to_string(mode)); };
        h.shownCar = [this] { return car; };
        h.garageReflection = [this] { return reflection; };
        h.connectionLostShown = [this] { return connectionLost; };
        h.scene = [this]() -> FrameScene* { return withScene ? &scene : nullptr; };
        // Three distinct values, so a swapped or repeated colour would show. The log prints them
        // in decimal: 0x102030 is 1056816, 0x405060 is 4214880 and 0x708090 is 7372944.
        h.trackFadeColours = [](uint32_t colours[3]) {
            colours[0] = 0x102030;
            colours[1] = 0x405060;
            colours[2] = 0x708090;
            return true;
        };
        h.drawMinimap = [this] { log.push_back("minimap"); };
        h.hideSecondScreenHud = [this] { log.push_back("hud hide"); };
        h.showSecondScreenHud = [this] { log.push_back("hud show"); };
    }
    // The order matters: slots and hooks stop referring to the fixture before the application goes
    // down, and the driver and states are released after it. The pointers may still be null when
    // SetUp ended early, hence the check before drop; delete accepts null by itself. The view
    // index and frame delta are globals that would otherwise carry over into the next test.
    void TearDown() override {
        slots.restore();
        ResetFrameDrawHooks();
        SetExternalDisplayRenderTarget(nullptr);
        DestroyGameApp();
        if (driver) driver->drop();
        delete menu;
        delete race;
        delete plain;
        GetScreenDebugQueue().clear();
        g_nRenderViewIndex = 0;
        sFrameDelta = 0;
        m_headless.Release();
    }

    // Enters the state id and forgets what that logged.
    void enter(int id) {
        enterState(id);
        log.clear();
    }

    // Declared ahead of effects and scene because members are initialised in declaration order and
    // both are constructed from this log.
    Log log;
    Game* game = nullptr;
    RecordingDriver* driver = nullptr;
    RecordingState* menu = nullptr;
    RecordingState* race = nullptr;
    RecordingState* plain = nullptr;
    RecordingEffects effects{log};
    RecordingScene scene{log};
    SlotSwap slots;
    // Not owned. A test points it at a node it keeps alive itself; null means that no car is
    // shown.
    zorvik::scene::ISceneNode* car = nullptr;
    bool withEffects = true;
    bool suppressed = false;
    bool reflection = true;
    bool connectionLost = false;
    bool withScene = true;
    std::vector<int32_t> effectIndices;
    // Tests store lambdas here that capture their locals by reference. These locals are gone by
    // the time TearDown runs, so nothing may draw through the hook after the test body ends.
    std::function<void()> onDraw;

private:
    HeadlessGame m_headless;
};

// The opening entries of Render whenever a post-effect manager is available, for race and plain
// states as well as the garage. Without a manager "fx update" drops out, so that case spells out
// its whole list.
const Log kGarageHead = {"batching on", "fx update", "movies 1"};

// Works on a copy, so the shared constants stay unchanged and calls can be nested to put a middle
// part between head and tail.
Log join(const Log& a, const Log& b) {
    Log all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

// Runs a table of states and switches through Render and compares the complete log each time, so
// an extra, missing or misplaced call fails just as a wrong one does.
TEST_F(FrameDrawingTest, RenderCallsItsCollaboratorsInOrderPerTopState) {
    // A node that stands for the garage car; the hooks only compare it.
    boost::intrusive_ptr<zorvik::scene::ISceneNode> node(new zorvik::scene::CEmptySceneNode(), false);
    // A plain pointer for the case lambdas to copy into car; the intrusive pointer above owns the
    // node for the whole test.
    zorvik::scene::ISceneNode* shown = node.get();

    // setUp runs after the state has been entered, so a case describes what changes between
    // entering the state and drawing the frame.
    struct Case {
        const char* name;
        int id;
        std::function<void()> setUp;
        Log expected;
    };
    // The end of a single-player race frame. The minimap comes after the top state; the
    // multiplayer, external-screen and race-start cases expect no minimap and so write out their
    // own endings.
    const Log raceTail = {"fx render", "top render", "minimap"};
    // The "min reflection" entries name the indices among 0, 1 and 2 other than the active
    // camera's, here 1 and 2. They read "on" in the pause look and are absent while the
    // application is paused or the connection-lost dialog is up; the dialog also suppresses the
    // draw, the pause does not.
    const Case cases[] = {
        {"garage without a car", 11, [] {}, join(kGarageHead, {"draw -", "fx render", "top render"})},
        {"garage with a car", 11, [&] { car = shown; },
         join(kGarageHead, {"draw car mirrored", "draw - menu", "fx render", "top render"})},
        {"garage with a car, reflections off", 11,
         [&] {
             // With reflections off the mirrored car pass disappears, but the remaining draw still
             // carries the menu flag, because that flag depends on a car being shown.
             car = shown;
             reflection = false;
         },
         join(kGarageHead, {"draw - menu", "fx render", "top render"})},
        {"race", 42, [] {},
         join(kGarageHead, join({"min reflection 1 off", "min reflection 2 off", "draw -"}, raceTail))},
        {"race in the pause look", 43, [&] { scene.pauseLook = true; },
         join(kGarageHead, join({"min reflection 1 on", "min reflection 2 on", "draw -"}, raceTail))},
        {"race while the application is paused", 44, [] { GetGameApp()->Pause(); },
         join(kGarageHead, join({"draw -"}, raceTail))},
        {"race with the connection-lost dialog", 42, [&] { connectionLost = true; }, join(kGarageHead, raceTail)},
        {"multiplayer race", 42,
         [&] {
             // This rectangle is not reset between cases. The next case still expects 0 0 0 0,
             // which shows that without a scene the stored viewport is not consulted.
             game->m_bMultiplayerRace = true;
             scene.viewports[0] = zorvik::core::recti(10, 170, 230, 310);
         },
         join(kGarageHead, {"target viewport 10 170 230 310", "min reflection 1 off", "min reflection 2 off", "draw -",
                            "fx render", "top render"})},
        {"multiplayer race without a scene", 42,
         [&] {
             game->m_bMultiplayerRace = true;
             withScene = false;
         },
         join(kGarageHead, {"target viewport 0 0 0 0", "draw -", "fx render", "top render"})},
        {"race on the external screen", 46, [&] { game->m_bExternalScreenPass = true; },
         join(kGarageHead, {"min reflection 1 off", "min reflection 2 off", "draw -", "fx render", "top render"})},
        {"race start", 41, [] {},
         join(kGarageHead, {"min reflection 1 off", "min reflection 2 off", "draw -", "fx render", "top render"})},
        {"race on detail row 12 without an effect", 42,
         [&] {
             // On row 12 a current effect of -1 makes Render select effect 19 ahead of the draw.
             // The default of 3 set by the loop leaves the selection alone, as the later row 12
             // case shows.
             SetDetailRow(12);
             effects.current = -1;
         },
         join(kGarageHead, join({"fx select 19", "min reflection 1 off", "min reflection 2 off", "draw -"}, raceTail))},
        {"race on detail row 12 with effect 0", 42,
         [&] {
             // Effect 0 counts as no effect here, just like -1: both lead to "fx select 19".
             SetDetailRow(12);
             effects.current = 0;
         },
         join(kGarageHead, join({"fx select 19", "min reflection 1 off", "min reflection 2 off", "draw -"}, raceTail))},
        {"race on detail row 12 with an effect", 42, [&] { SetDetailRow(12); },
         join(kGarageHead, join({"min reflection 1 off", "min reflection 2 off", "draw -"}, raceTail))},
        {"race on detail row 11 without an effect", 42,
         [&] {
             // The same missing effect on the neighbouring row selects nothing, so the forced
             // choice is tied to row 12 and not to the absence of an effect alone.
             SetDetailRow(11);
             effects.current = -1;
         },
         join(kGarageHead, join({"min reflection 1 off", "min reflection 2 off", "draw -"}, raceTail))},
        {"plain state", 33, [] {}, join(kGarageHead, {"draw -", "fx render", "top render"})},
        {"post effects suppressed", 33, [&] { suppressed = true; },
         join(kGarageHead, {"draw -", "top render"})},
        {"no post-effect manager", 33, [&] { withEffects = false; },
         {"batching on", "movies 1", "draw -", "top render"}},
    };
    // The cases share one game, so each switch a case may have changed goes back to its default
    // first. A new switch used in setUp needs its reset here too, or the result would depend on
    // the order of the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        car = nullptr;
        reflection = true;
        connectionLost = false;
        withEffects = true;
        withScene = true;
        suppressed = false;
        scene.pauseLook = false;
        effects.current = 3;
        game->m_bMultiplayerRace = false;
        game->m_bExternalScreenPass = false;
        game->m_nDeviceModel = 0;
        // The forced DirtyBloom follows the device row the detail comes from.
        SetDetailRow(0);
        // One case leaves the application paused, so it has to be resumed before the next state is
        // entered.
        GetGameApp()->Resume();
        enter(c.id);
        c.setUp();
        // Cleared again so that whatever setUp caused to be logged does not count as part of the
        // frame.
        log.clear();
        game->Render();
        EXPECT_EQ(log, c.expected);
    }
    GetGameApp()->Resume();
    game->m_bMultiplayerRace = false;
    game->m_bExternalScreenPass = false;
    // TearDown does not touch the detail row, so the test itself leaves it at -1.
    SetDetailRow(-1);
}

// Uses real nodes, lights and materials and samples them during both draws. The car's scale, the
// light's height and the front-face bit must be changed in the first draw and back to normal in
// the second.
TEST_F(FrameDrawingTest, GarageReflectionPassMirrorsTheCarAndTheLightsOnlyWhileItDraws) {
    zorvik::scene::CSceneManager* smgr = dynamic_cast<zorvik::scene::CSceneManager*>(game->m_pSceneManager);
    ASSERT_NE(smgr, nullptr);
    zorvik::video::IVideoDriver* real = game->GetDevice()->getVideoDriver();
    boost::intrusive_ptr<zorvik::collada::CRootSceneNode> scene =
        zorvik::collada::CColladaDatabase::constructScene("SampleScene.bdae", real);
    ASSERT_TRUE(scene);
    smgr->getRootSceneNode()->addChild(scene.get());
    // Searched from the manager's root, not from the loaded scene, after the scene has been
    // attached there.
    zorvik::scene::ISceneNode* light = smgr->getRootSceneNode()->getSceneNodeFromType(zorvik::scene::ESNT_LIGHT);
    zorvik::scene::ISceneNode* box = scene->getSceneNodeFromName("SpinningBox");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(box, nullptr);
    const float lightY = light->getPosition().Y;
    // A light at height 0 would look the same mirrored and upright, and the comparison in the draw
    // callback would prove nothing.
    ASSERT_NE(lightY, 0.f);
    boost::intrusive_ptr<zorvik::video::CMaterial> material = box->getMaterial(0);
    ASSERT_TRUE(material);
    const zorvik::video::SRenderPass* pass = material->getRenderer()->getPass(material->getTechnique(), 0);
    ASSERT_NE(pass, nullptr);
    // Reads the flag through the pass pointer on each call, so it reports the state at the moment
    // of the draw.
    auto flipped = [&] { return (pass->RenderState.Flags & zorvik::video::SRenderState::FrontFaceBit) != 0; };

    car = scene.get();
    enter(11);
    std::vector<std::string> seen;
    // Notes all three properties in one string per draw, which ties them together: a car mirrored
    // while the lights are still above would give a different string. Comparing with -lightY
    // exactly is fine because negating a float loses nothing.
    onDraw = [&] {
        seen.push_back(std::string(car->getScale().Y < 0.f ? "mirrored" : "upright") +
                       (light->getPosition().Y == -lightY ? " lights below" : " lights above") +
                       (flipped() ? " flipped" : " plain"));
    };
    // Lowered just before the frame so that finding it raised afterwards can be put down to
    // Render.
    smgr->RefreshRequested = false;
    game->Render();
    EXPECT_EQ(seen, (std::vector<std::string>{"mirrored lights below flipped", "upright lights above plain"}));
    EXPECT_TRUE(smgr->RefreshRequested) << "the lights are collected again";
    EXPECT_EQ(car->getScale(), zorvik::core::vector3df(1.f, 1.f, 1.f));
    EXPECT_FLOAT_EQ(light->getPosition().Y, lightY);
    EXPECT_FALSE(flipped());
    // Detaches the sample scene from the game's root while the game still exists.
    scene->remove();
}

// Checks RenderPlayerView, which logs neither movies nor a top state. The view is drawn for race
// states without the connection-lost dialog, and post effects take part only when the argument
// asks for them.
TEST_F(FrameDrawingTest, PlayerViewDrawsTheRaceWithTheActiveCamerasEffects) {
    struct Case {
        const char* name;
        int id;
        bool withPostEffects;
        bool multiplayer;
        bool lost;
        Log expected;
    };
    // In multiplayer the draw is enclosed by hiding and showing the second-screen display, with
    // the camera's own rectangle set in between. The lost-connection and menu rows drop the draw
    // but keep the effect update and render.
    const Case cases[] = {
        {"race with post effects", 42, true, false, false, {"batching on", "fx update", "draw -", "fx render"}},
        {"race without post effects", 42, false, false, false, {"batching on", "draw -"}},
        {"multiplayer race", 42, false, true, false,
         {"batching on", "hud hide", "target viewport 20 30 100 90", "draw -", "hud show"}},
        {"connection lost", 42, true, false, true, {"batching on", "fx update", "fx render"}},
        {"menu state", 11, true, false, false, {"batching on", "fx update", "fx render"}},
    };
    // Camera 2 rather than 0, so that an index taken from the active camera can be told apart from
    // a fixed or fallback 0.
    scene.active = 2;
    scene.viewports[2] = zorvik::core::recti(20, 30, 100, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter(c.id);
        game->m_bMultiplayerRace = c.multiplayer;
        connectionLost = c.lost;
        // Entering a state may ask for a manager too. Clearing here lets the check below demand
        // exactly one request, for index 2.
        effectIndices.clear();
        game->RenderPlayerView(c.withPostEffects);
        EXPECT_EQ(log, c.expected);
        if (c.withPostEffects) EXPECT_EQ(effectIndices, std::vector<int32_t>{2}) << "the active camera's manager";
        log.clear();
    }
    game->m_bMultiplayerRace = false;
    // The last case left a menu state on top, but the manager is requested there as well, so the
    // fallback index can still be observed.
    withScene = false;
    game->RenderPlayerView(true);
    EXPECT_EQ(effectIndices.back(), 0) << "index 0 without a scene";
}

// Follows a three-view frame entry by entry, then a one-view frame that continues from the state
// the first one left behind.
TEST_F(FrameDrawingTest, RaceViewsStepEachViewFadeItAndFlushBetweenThem) {
    enter(42);
    game->m_bMultiplayerRace = true;
    game->m_nViewCount = 3;
    // The loop splits this time for the scene steps: 30 over three views gives the "update scene
    // 10" entries of views 1 and 2. The fade of view 0 advances by the full 30.
    sFrameDelta = 30;
    driver->setViewport(zorvik::core::recti(0, 0, 0, 0));
    scene.viewports[0] = zorvik::core::recti(10, 170, 230, 310);
    // Car 0 asks for its fade, car 1's fade is still running after its request ended, car 2 has none.
    scene.fadeRequested[0] = true;
    scene.fadeRunning[1] = true;
    std::vector<int32_t> viewIndices;
    std::vector<RaceCar*> secondScreenCars;
    // Samples the view index and the second-screen car at each draw, because both are set per view
    // and a check after the loop would see just the last values.
    onDraw = [&] {
        viewIndices.push_back(g_nRenderViewIndex);
        secondScreenCars.push_back(GetSecondScreenCar());
    };
    log.clear();
    game->RenderRaceViews();

    const Log view = {"batching on", "hud hide"};
    // The rectangles come from the 480 x 320 target: view 1 of 3 spans 240 + 10 to 480 - 10 across
    // and 160 + 10 to 320 - 10 down. Each view's "min reflection" entries skip its own index.
    // Flushes stand between views, so three views give two and the last view ends without one.
    const Log expected = {
        "scene fade stop",
        // View 0 keeps the frame loop's viewport; its car's fade starts.
        "fade start 0 200 1400 1056816 4214880 7372944", "overlay on", "fade advance 0 30", "fade update 0",
        "min reflection 1 on", "min reflection 2 on", "batching on", "hud hide", "target viewport 10 170 230 310",
        "draw -", "hud show", "overlay off", "min reflection 1 off", "min reflection 2 off", "fade restore 0", "flush",
        // View 1: the lower right quarter, a third of the frame's time with the effects held.
        "camera 1", "viewport 250 170 470 310", "update scene 10 effects held", "batching on", "hud hide",
        "target viewport 250 170 470 310", "draw -", "hud show", "overlay off", "min reflection 0 off",
        "min reflection 2 off", "fade stop 1", "flush",
        // View 2: the upper middle.
        "camera 2", "viewport 130 10 350 150", "update scene 10 effects held", "batching on", "hud hide",
        "target viewport 130 10 350 150", "draw -", "hud show", "overlay off", "min reflection 0 off",
        "min reflection 1 off"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(scene.fadeRunning[0]);
    EXPECT_FALSE(scene.fadeRunning[1]);
    // The steps of views 1 and 2 are logged with effects held, and the flag has to be on again
    // once the loop is done.
    EXPECT_TRUE(sEffectsAdvance);
    EXPECT_EQ(viewIndices, (std::vector<int32_t>{0, 1, 2}));
    // Fatal on purpose, since the loop below indexes the vector up to 2.
    ASSERT_EQ(secondScreenCars.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(secondScreenCars[i], scene.GetRaceCar(i));

    // A fade already running goes on without starting again.
    log.clear();
    // The first run ended on camera 2, so the active camera is set back for a frame that draws
    // view 0 alone. Request 0 is still raised, yet "fade start" is missing because the fade is
    // already running. With one view there is no flush either.
    scene.active = 0;
    game->m_nViewCount = 1;
    game->RenderRaceViews();
    EXPECT_EQ(log, (Log{"scene fade stop", "overlay on", "fade advance 0 30", "fade update 0", "min reflection 1 on",
                        "min reflection 2 on", "batching on", "hud hide", "target viewport 10 170 230 310", "draw -",
                        "hud show", "overlay off", "min reflection 1 off", "min reflection 2 off",
                        "fade restore 0"}));
}

// The counterpart to RenderRaceViews: RenderViews ignores the fade requested for car 1 and touches
// no overlay or reflections. View 1 is stepped by the whole 30 instead of a share, and its effects
// are not held.
TEST_F(FrameDrawingTest, RaceStartViewsOnlyStepAndDrawEachView) {
    enter(41);
    game->m_bMultiplayerRace = true;
    game->m_nViewCount = 2;
    sFrameDelta = 30;
    scene.fadeRequested[1] = true;
    game->RenderViews();
    EXPECT_EQ(log, (Log{"scene fade stop", "batching on", "hud hide", "target viewport 0 0 0 0", "draw -", "hud show",
                        "flush", "camera 1", "viewport 250 10 470 150", "update scene 30", "batching on", "hud hide",
                        "target viewport 250 10 470 150", "draw -", "hud show"}));
}

// While paused, both loops skip camera, step and draw for each view but keep the flush between
// views, so four views leave three flushes.
TEST_F(FrameDrawingTest, PausedSplitScreenLoopsDrawNothingButStillFlush) {
    enter(42);
    game->m_bMultiplayerRace = true;
    game->m_nViewCount = 4;
    GetGameApp()->Pause();
    game->RenderRaceViews();
    EXPECT_EQ(log, (Log{"scene fade stop", "flush", "flush", "flush"}));
    log.clear();
    game->RenderViews();
    EXPECT_EQ(log, (Log{"scene fade stop", "flush", "flush", "flush"}));
    GetGameApp()->Resume();
    game->m_bMultiplayerRace = false;
    game->m_nViewCount = 1;
}

// A debug line is queued first so that EndScreen has something to drop; with an empty queue the
// last check would pass without proving anything.
TEST_F(FrameDrawingTest, ScreenBracketsBeginEndAndAskForPresenting) {
    enter(11);
    PrintScreenDebug("FPS", 10, 10, 3);
    game->BeginScreen();
    EXPECT_EQ(log, (Log{"begin", "clear 3"}));
    log.clear();
    game->EndScreen();
    EXPECT_EQ(log, (Log{"end"}));
    EXPECT_TRUE(IsPresentMainScreenRequested());
    EXPECT_TRUE(GetScreenDebugQueue().empty()) << "the debug lines are drawn once and dropped";
}

// The external bracket has to leave the driver as it found it: same render target, same reference
// count and the pass flag lowered. The second half repeats the pair without a target.
TEST_F(FrameDrawingTest, ExternalBracketDrawsIntoTheExternalTargetAndPutsTheScreenBack) {
    enter(11);
    boost::intrusive_ptr<zorvik::video::IRenderTarget> external(
        new zorvik::video::CNullFramebuffer(driver, zorvik::core::dimension2di(1280, 720)), false);
    SetExternalDisplayRenderTarget(external.get());
    // Taken after the target has been registered, so a reference held by the registration is part
    // of the baseline and only what the bracket adds or drops makes a difference.
    const int referencesBefore = external->getReferenceCount();
    zorvik::video::IRenderTarget* screen = driver->getCurrentRenderTarget();

    game->BeginExternalScreen();
    EXPECT_TRUE(game->m_bExternalScreenPass);
    EXPECT_EQ(driver->getCurrentRenderTarget(), external.get());
    EXPECT_EQ(log, (Log{"push", "begin", "clear 3", "aspect"}));
    log.clear();
    EXPECT_EQ(game->EndExternalScreen(), 0);
    EXPECT_EQ(log, (Log{"end", "pop", "aspect"}));
    EXPECT_FALSE(game->m_bExternalScreenPass);
    EXPECT_EQ(driver->getCurrentRenderTarget(), screen);
    EXPECT_EQ(external->getReferenceCount(), referencesBefore) << "the pushed reference is dropped again";
    EXPECT_TRUE(IsPresentExternalScreenRequested());

    // Without a target nothing is pushed, nothing popped and the screen is not cleared.
    SetExternalDisplayRenderTarget(nullptr);
    log.clear();
    game->BeginExternalScreen();
    game->EndExternalScreen();
    // The flag and aspect handling still run without a target, but push, clear and pop must all be
    // absent. A pop without its push would take the driver off the screen's target.
    EXPECT_EQ(log, (Log{"begin", "aspect", "end", "aspect"}));
    EXPECT_EQ(driver->getCurrentRenderTarget(), screen);
}

// Enters through the application's Update instead of calling Render, so the log also proves that
// one step opens the bracket, draws and closes it. No external display is connected, so the log
// stops at the first "end".
TEST_F(FrameDrawingTest, ApplicationFrameDrawsThroughTheScreenBracketAndRender) {
    enterState(11);
    log.clear();
    GetGameApp()->Update();
    const Log expected = {"begin", "clear 3", "batching on", "fx update", "movies 1", "draw -",
                          "fx render", "top render", "end"};
    EXPECT_EQ(log, expected);
}

// One Update now produces two complete frames, the screen's first and the external target's inside
// push and pop. The second frame repeats the same drawing entries as the first.
TEST_F(FrameDrawingTest, ConnectedExternalDisplayGetsItsOwnFullViewAfterTheScreen) {
    boost::intrusive_ptr<zorvik::video::IRenderTarget> external(
        new zorvik::video::CNullFramebuffer(driver, zorvik::core::dimension2di(1280, 720)), false);
    SetExternalDisplayRenderTarget(external.get());
    // Replaces the application's connection check, so the external part of the frame runs without
    // a real display.
    GetGameApp()->Steps().externalConnected = [] { return true; };
    const Log screen = {"begin", "clear 3", "batching on", "fx update", "movies 1", "draw -", "fx render",
                        "top render", "end"};
    const Log head = {"push", "begin", "clear 3", "aspect"};
    const Log view = {"batching on", "fx update", "movies 1", "draw -", "fx render", "top render", "end", "pop",
                      "aspect"};
    struct Case {
        const char* name;
        int32_t effect;
        bool fullViewport;
    };
    // The whole target unless a post effect is running.
    for (const Case c : {Case{"no effect", -1, true}, Case{"effect 0", 0, true}, Case{"effect 19", 19, false}}) {
        SCOPED_TRACE(c.name);
        effects.current = c.effect;
        enterState(11);
        log.clear();
        GetGameApp()->Update();
        Log expected = join(screen, head);
        if (c.fullViewport) expected.push_back("target viewport 0 0 1280 720");
        EXPECT_EQ(log, join(expected, view));
        EXPECT_FALSE(game->m_bExternalScreenPass);
    }
}

// Updates once with the flag off and once with it on. The first update has to leave the queue
// empty, so the single line found later must come from the second.
TEST_F(FrameDrawingTest, UpdateQueuesTheFrameRateLineOnlyWhileItIsOn) {
    enter(11);
    GetScreenDebugQueue().clear();
    game->Update(16);
    EXPECT_TRUE(GetScreenDebugQueue().empty());
    game->m_bShowDebugFPS = true;
    game->Update(16);
    // Fatal because front() on an empty queue is undefined.
    ASSERT_EQ(GetScreenDebugQueue().size(), 1u);
    const sPrintScreenDebug& line = GetScreenDebugQueue().front();
    EXPECT_EQ(line.x, 10);
    EXPECT_EQ(line.y, 10);
    EXPECT_EQ(std::string(zorvik::core::stringw2stringc(line.text.c_str()).c_str()),
              "FPS: 60 | Total FPS: 0.000000| DrawCalls3D: 0 | Tris: 0");
    game->m_bShowDebugFPS = false;
}

namespace {

// Writes how it stands each time the scene manager's registration walk reaches it.
class RegisteringNode : public zorvik::scene::CEmptySceneNode {
public:
    // Keeps a reference to the log, so the log has to outlive the node and any walk that may still
    // reach it.
    RegisteringNode(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    // The scale is read when the walk arrives, so the entry tells which pass the node was
    // registered for: a negative Y scale means the mirrored one.
    bool onRegisterSceneNode() override {
        m_log.push_back(m_name + (getScale().Y < 0.f ? " mirrored" : " upright"));
        return true;
    }

private:
    std::string m_name;
    Log& m_log;
};

} // namespace

// The other tests replace the scene drawing; this one lets it run and watches which nodes each
// pass registers.
TEST_F(FrameDrawingTest, WithoutAStandInTheGarageDrawsThroughTheGameSceneManager) {
    // Removing just this hook leaves the remaining recorders in place and sends the draws to the
    // real scene manager.
    GetFrameDrawHooks().drawAll = nullptr;
    auto* smgr = dynamic_cast<GameSceneManager*>(game->m_pSceneManager);
    ASSERT_NE(smgr, nullptr);
    zorvik::scene::ISceneNode* root = smgr->getRootSceneNode();
    boost::intrusive_ptr<zorvik::scene::ICameraSceneNode> camera(
        new zorvik::scene::CCameraSceneNode(-1, zorvik::core::vector3df(0.f, 0.f, -5.f),
                                            zorvik::core::vector3df(0.f, 0.f, 0.f)),
        false);
    root->addChild(camera.get());
    smgr->setActiveCamera(camera.get());
    // Declared before the nodes so that it is destroyed after them, since they hold a reference to
    // it.
    Log walk;
    boost::intrusive_ptr<RegisteringNode> shown(new RegisteringNode("car", walk), false);
    boost::intrusive_ptr<RegisteringNode> wall(new RegisteringNode("wall", walk), false);
    // Car and wall are siblings under the root. A walk that starts at the car therefore cannot
    // reach the wall, which is how the two passes can be told apart.
    root->addChild(shown.get());
    root->addChild(wall.get());

    struct Case {
        const char* name;
        bool withCar;
        Log expected;
    };
    // The mirrored pass walks from the car only; the lights it changed make the menu pass walk
    // the whole scene again in the same frame.
    const Case cases[] = {
        {"a shown car", true, {"car mirrored", "car upright", "wall upright"}},
        {"no car", false, {"car upright", "wall upright"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        car = c.withCar ? shown.get() : nullptr;
        enter(11);
        // Asks for a fresh registration walk, so the case without a car, where no lights are
        // mirrored to cause one, has a walk to record.
        smgr->requestRefresh();
        walk.clear();
        game->Render();
        EXPECT_EQ(walk, c.expected);
        EXPECT_EQ(shown->getScale(), zorvik::core::vector3df(1.f, 1.f, 1.f));
    }
    // The camera is deactivated before it is removed, and the recording nodes leave the scene
    // while the log they write to still exists.
    smgr->setActiveCamera(nullptr);
    shown->remove();
    wall->remove();
    camera->remove();
}

// Compares GetSplitScreenViewport with a table of view positions on several target sizes, then
// with two rectangles written out as plain numbers, so a mistake shared by formula and table would
// still be noticed.
TEST(SplitScreenViewports, ViewsTakeTheirPartOfTheTarget) {
    struct Size {
        int32_t width, height;
    };
    // In halves of the half-size w and h: (x0, y0, x1, y1) = (kx0 w / 2 + 10, ...), minus 10 on the far side.
    struct View {
        int32_t views, view;
        int32_t x0, y0, x1, y1;
    };
    const View views[] = {
        {2, 1, 2, 0, 4, 2},  // upper right
        {3, 1, 2, 2, 4, 4},  // lower right
        {3, 2, 1, 0, 3, 2},  // upper middle
        {4, 1, 2, 2, 4, 4},  // lower right
        {4, 2, 0, 0, 2, 2},  // upper left
        {4, 3, 2, 0, 4, 2},  // upper right
        {1, 0, 0, 0, 2, 2},  // other counts: no offset
        {5, 4, 0, 0, 2, 2},
    };
    // The last size has an odd height and an odd half width, which brings out both the integer
    // halving and the later truncation; the others divide evenly.
    for (const Size s : {Size{480, 320}, Size{1280, 720}, Size{1024, 768}, Size{962, 541}}) {
        // The halving is done on integers before the conversion, so 541 becomes 270 and not 270.5.
        const float w = static_cast<float>(s.width / 2), h = static_cast<float>(s.height / 2);
        for (const View& v : views) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " view " + std::to_string(v.view) +
                         " of " + std::to_string(v.views));
            const zorvik::core::recti r = GetSplitScreenViewport(v.view, v.views, s.width, s.height);
            // For view 1 of 2 on 480 x 320, w is 240 and x0 is 2, so the left edge is 240 * 0.5 *
            // 2 + 10 = 250. The right edge is 240 * 0.5 * 4 - 10 = 470.
            EXPECT_EQ(r.UpperLeftCorner.X, static_cast<int32_t>(w * 0.5f * v.x0 + 10.f));
            EXPECT_EQ(r.UpperLeftCorner.Y, static_cast<int32_t>(h * 0.5f * v.y0 + 10.f));
            EXPECT_EQ(r.LowerRightCorner.X, static_cast<int32_t>(w * 0.5f * v.x1 - 10.f));
            EXPECT_EQ(r.LowerRightCorner.Y, static_cast<int32_t>(h * 0.5f * v.y1 - 10.f));
        }
    }
    // The fractions are taken in floating point and truncated: 962 x 541 halves to 481 x 270.
    EXPECT_EQ(GetSplitScreenViewport(2, 3, 962, 541), zorvik::core::recti(250, 10, 711, 260));
    EXPECT_EQ(GetSplitScreenViewport(1, 2, 480, 320), zorvik::core::recti(250, 10, 470, 150));
}

// Tests the two garage helpers directly, without the recording fixture: the game is created and
// initialised here, and its own driver loads the scene.
TEST(FrameDrawingHelpers, MirrorAndFlipWorkOnTheSampleSceneAndUndoThemselves) {
    HeadlessGame headless;
    headless.Prepare();
    Game::Create();
    Game* game = Game::GetInstance();
    ASSERT_NE(game, nullptr);
    game->Init();
    zorvik::video::IVideoDriver* driver = game->GetDevice()->getVideoDriver();
    boost::intrusive_ptr<zorvik::collada::CRootSceneNode> root =
        zorvik::collada::CColladaDatabase::constructScene("SampleScene.bdae", driver);
    ASSERT_TRUE(root);

    // Every node's position before, to see that only lights move.
    zorvik::core::array<zorvik::scene::ISceneNode*> all;
    root->getSceneNodesFromType(zorvik::scene::ESNT_ANY, all);
    std::map<zorvik::scene::ISceneNode*, zorvik::core::vector3df> before;
    for (zorvik::scene::ISceneNode* n : all) before[n] = n->getPosition();
    int lights = 0;
    MirrorLightsY(root.get());
    for (zorvik::scene::ISceneNode* n : all) {
        zorvik::core::vector3df expected = before[n];
        if (n->getType() == zorvik::scene::ESNT_LIGHT) {
            ++lights;
            expected.Y = -expected.Y;
            // Compares the absolute height with the negated relative one, which works because the
            // light's parents in the sample scene do not alter its height.
            EXPECT_FLOAT_EQ(n->getAbsolutePosition().Y, -before[n].Y) << "absolute position updated";
        }
        EXPECT_EQ(n->getPosition(), expected) << n->getName();
    }
    // Makes sure the loop really met a light; with none, the position checks would pass even if
    // the helper did nothing.
    EXPECT_EQ(lights, 1);
    // A second call negates the heights again and so restores them exactly, with no saved
    // positions needed.
    MirrorLightsY(root.get());
    for (zorvik::scene::ISceneNode* n : all) EXPECT_EQ(n->getPosition(), before[n]) << n->getName();

    // Front faces of every pass of every mesh material; a pass is marked only when its bit changes.
    std::vector<zorvik::video::SRenderPass*> passes;
    for (zorvik::scene::ISceneNode* n : all) {
        if (n->getType() != zorvik::collada::CMeshSceneNode::Type) continue;
        for (zorvik::u32 m = 0; m < n->getMaterialCount(); ++m) {
            boost::intrusive_ptr<zorvik::video::CMaterial> material = n->getMaterial(m);
            ASSERT_TRUE(material);
            const zorvik::u8 t = material->getTechnique();
            for (zorvik::u8 p = 0; p < material->getRenderer()->getTechnique(t)->PassCount; ++p)
                passes.push_back(material->getRenderer()->getPass(t, p));
        }
    }
    ASSERT_GE(passes.size(), 2u);
    // The remaining flag bits of the first pass, kept to prove that the flip changes its own bit
    // and no other.
    const zorvik::u32 otherBits = passes[0]->RenderState.Flags & ~zorvik::video::SRenderState::FrontFaceBit;
    struct Step {
        bool flip;
        bool bitSet;
        bool marked;
    };
    // The order is part of the test, as each step starts from the bit the previous one left.
    // Flipping twice marks the passes the first time only, and so does unflipping twice.
    for (const Step step : {Step{true, true, true}, Step{true, true, false}, Step{false, false, true},
                            Step{false, false, false}}) {
        SCOPED_TRACE(std::string(step.flip ? "flip" : "unflip") + (step.marked ? "" : " again"));
        // Cleared before each step, because a mark left by the previous step would hide whether
        // this one set it.
        for (zorvik::video::SRenderPass* p : passes) p->StateChanged = 0;
        SetFrontFaceFlip(root.get(), step.flip);
        for (zorvik::video::SRenderPass* p : passes) {
            EXPECT_EQ((p->RenderState.Flags & zorvik::video::SRenderState::FrontFaceBit) != 0, step.bitSet);
            EXPECT_EQ(p->StateChanged != 0, step.marked);
        }
        EXPECT_EQ(passes[0]->RenderState.Flags & ~zorvik::video::SRenderState::FrontFaceBit, otherBits);
    }
    // Both helpers have to accept a null root and simply return.
    MirrorLightsY(nullptr);
    SetFrontFaceFlip(nullptr, true);
    // Lets go of the scene before the headless game is released, so its nodes and materials are
    // not held past the engine that made them.
    root = nullptr;
    headless.Release();
}

} // namespace frame_drawing_test
