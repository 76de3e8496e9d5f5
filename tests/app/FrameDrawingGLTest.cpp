// Game's frame drawing on Mesa, read back: the landscape frame the right way up in both landscape
// orientations on OpenGL ES 2.0 and 1.1, split-screen views in their viewports, and the external
// display's frame in a texture render target while the device screen keeps its own.
#include "core/DebugOverlay.h"
#include "core/Draw2D.h"
#include "core/FrameDrawing.h"
#include "core/Game.h"
#include "core/TextEntryRequest.h"
#include "menus/QuitPrompts.h"
#include "menus/TextManager.h"
#include "app/Alerts.h"
#include "app/ShellFonts.h"
#include "app/AppShell.h"
#include "app/GameApp.h"
#include "core/GameShell.h"
#include "app/MainLoop.h"
#include "app/ViewInput.h"

#include "FrameRecorders.h"
#include "game/core/HeadlessGame.h"
#include "game/core/ScreenColourState.h"

#include "render/GameSceneManager.h"

#include "IDevice.h"
#include "gui/CGUITTFont.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIEnvironment.h"
#include "platform/device/GLView.h"
#include "platform/device/SystemInfo.h"
#include "platform/gl/GLContext.h"
#include "platform/input/InputSource.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CSceneManager.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"
#include "video/ITexture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace frame_drawing_gl_test {

using namespace framerec;

namespace {

using Rgb = std::array<int, 3>;

// The bound framebuffer, read back with y counted from the top.
class ReadBack {
public:
    // Copies the pixels once, at construction. The framebuffer of interest must be bound by then,
    // and later drawing does not change what at() returns.
    ReadBack(int width, int height) : m_width(width), m_height(height) {
        m_pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    Rgb at(int x, int y) const {
        // OpenGL delivers the bottom row first, so y is turned over. In a 480 x 320 frame, (70,
        // 45) is row 320 - 1 - 45 = 274 and pixel 274 * 480 + 70 = 131590, at byte 526360. The
        // position is not checked, so callers keep x and y inside the frame.
        const unsigned char* p = &m_pixels[(static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    int m_width, m_height;
    std::vector<unsigned char> m_pixels;
};

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected) {
    // A channel may differ by up to 3, which absorbs rounding in blending and in the framebuffer's
    // colour depth: 127 passes for 128, 124 does not. The result carries both colours into the
    // failure message.
    for (int c = 0; c < 3; ++c)
        if (std::abs(actual[c] - expected[c]) > 3)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") expected (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

using app_gl_test::gameDriver;

// A menu screen: a white frame, a red panel near the upper left corner and the fader half dark.
class PanelState : public BaseState {
public:
    const char* GetName() override { return "BaseState"; }
    // The fade is set to its midpoint here and Update leaves it there, so each frame shows the
    // same picture: white 255 and red 255 both come out near 128.
    void Enter() override { m_fader.Start(0, 1000, 0, false); m_fader.Update(500); }
    void Exit(bool) override {}
    void Update(int) override {}
    void Render() override {
        zorvik::video::IVideoDriver* driver = gameDriver();
        driver->setClearColor(zorvik::video::SColor(255, 255, 255, 255));
        driver->clearBuffers(zorvik::video::ECB_COLOR);
        {
            // The block ends the 2D mode before the fader renders. Drawn last, the fader darkens
            // the panel and the background alike.
            Scoped2DMode mode2D(driver);
            driver->draw2DRectangle(zorvik::video::SColor(255, 0, 0, 255), zorvik::core::recti(20, 20, 120, 70),
                                    nullptr);
        }
        m_fader.Render();
    }
};

class LandscapeFrames : public ::testing::TestWithParam<platform::gl::Api> {
protected:
    void SetUp() override {
        m_headless.Prepare();
        const bool es1 = GetParam() == platform::gl::Api::ES1;
        if (es1) {
            // The launcher's OpenGL ES 1.1 path: the view is made first, the device draws through it.
            m_view = std::make_unique<platform::device::GLView>();
            m_view->requestedApi = platform::gl::Api::ES1;
            std::string error;
            ASSERT_TRUE(m_view->init(480, 320, false, error)) << error;
        }
        // Set before the application is created, because the game is expected to start in this
        // orientation.
        SetCurrentGameOrientation(3);
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), es1 ? 0 : 1, 0, 480, 320);
        ASSERT_NE(gameDriver(), nullptr);
        // Ties the run to its parameter. Without this check the ES1 run could pass while drawing
        // through the ES2 driver.
        EXPECT_EQ(gameDriver()->getDriverType() == zorvik::video::EDT_OGLES1, es1) << gameDriver()->getName().c_str();
        // The test's state takes the place of the one registered for state 33, and only then is
        // that state entered, so the stack gets the test's object.
        m_slots.put(GetStateInfo(33)->stateObject, &m_state);
        enterState(33);
    }
    void TearDown() override {
        // The slots go back first, so the application is not destroyed with a test object in its
        // state table. The view follows the application because the ES1 device draws through it;
        // on ES2 it is null and reset does nothing. The orientation is global and returns to 0 for
        // the next test.
        m_slots.restore();
        DestroyGameApp();
        m_view.reset();
        SetCurrentGameOrientation(0);
        m_headless.Release();
    }

    // One frame of the application, read back from the screen.
    ReadBack frame() {
        // Update draws the whole frame, and the read follows while the screen's framebuffer is
        // still bound.
        GetGameApp()->Update();
        return ReadBack(480, 320);
    }

    void expectLandscapeRightWayUp(const ReadBack& px) {
        const Rgb darkRed = {128, 0, 0}, grey = {128, 128, 128};
        // The panel spans (20, 20) to (120, 70). Its centre and a point two pixels inside each of
        // two opposite corners pin down both its place and its size.
        EXPECT_TRUE(near(px.at(70, 45), darkRed)) << "the panel where it was drawn";
        EXPECT_TRUE(near(px.at(22, 22), darkRed));
        EXPECT_TRUE(near(px.at(118, 68), darkRed));
        EXPECT_TRUE(near(px.at(70, 250), grey)) << "no panel turned a quarter";
        EXPECT_TRUE(near(px.at(410, 45), grey)) << "no panel turned half";
        // One pixel in from each corner, plus a point in the open area. Where the fader missed a
        // part, the background would still read as white, 255 instead of 128.
        for (const auto& corner : {std::array<int, 2>{1, 1}, {478, 1}, {1, 318}, {478, 318}, {400, 300}})
            EXPECT_TRUE(near(px.at(corner[0], corner[1]), grey)) << "the fader covers " << corner[0] << ", "
                                                                  << corner[1];
    }

    // Declared before the slot swap that points at it, so it is destroyed after it.
    PanelState m_state;
    SlotSwap m_slots;
    std::unique_ptr<platform::device::GLView> m_view;
    HeadlessGame m_headless;
};

} // namespace

TEST_P(LandscapeFrames, BothLandscapesFillTheFrameTheRightWayUp) {
    zorvik::video::IVideoDriver* driver = gameDriver();
    EXPECT_EQ(Game::GetInstance()->m_nOrientation, 3);
    // The driver's own orientation stays 0 and its screen stays 480 x 320 in both landscapes. The
    // turn shows in the game's orientation alone.
    EXPECT_EQ(driver->getScreenOrientation(), 0);
    ASSERT_NE(driver->getScreenRenderTarget(), nullptr);
    EXPECT_EQ(driver->getScreenRenderTarget()->getSize(), zorvik::core::dimension2di(480, 320));
    {
        SCOPED_TRACE("orientation 3");
        expectLandscapeRightWayUp(frame());
    }

    // F10: the other landscape, applied by the next frame.
    platform::input::Event turn;
    turn.kind = platform::input::EventKind::Orientation;
    turn.orientation = 4;
    DispatchInputEvent(turn);
    // Dispatching only hands the event over. The frame has to be drawn before the orientation is
    // checked, because the turn takes effect within it.
    const ReadBack turned = frame();
    EXPECT_EQ(Game::GetInstance()->m_nOrientation, 4);
    EXPECT_EQ(GetCurrentGameOrientation(), 4);
    EXPECT_EQ(driver->getScreenOrientation(), 0);
    EXPECT_EQ(driver->getScreenRenderTarget()->getSize(), zorvik::core::dimension2di(480, 320));
    {
        SCOPED_TRACE("orientation 4");
        expectLandscapeRightWayUp(turned);
    }

    // Touches land where they were made, in both landscapes.
    int x = 70, y = 45;
    // Changes x and y in place. In orientation 4 the point must come out as it went in.
    Game::GetInstance()->RotatePointToOrientation(x, y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 45);

    turn.orientation = 3;
    DispatchInputEvent(turn);
    SCOPED_TRACE("back to orientation 3");
    expectLandscapeRightWayUp(frame());
}

INSTANTIATE_TEST_SUITE_P(Api, LandscapeFrames, ::testing::Values(platform::gl::Api::ES2, platform::gl::Api::ES1),
                         [](const ::testing::TestParamInfo<platform::gl::Api>& info) {
                             // The returned text ends the test's name, as in
                             // Api/LandscapeFrames.BothLandscapesFillTheFrameTheRightWayUp/ES1, so
                             // one API can be picked with a filter. Only letters, digits and
                             // underscores are allowed here.
                             return info.param == platform::gl::Api::ES1 ? "ES1" : "ES2";
                         });

namespace {

// Indexed by view. The four colours differ from each other and from the black of a cleared frame,
// so a view in the wrong place or a missing one shows up as a wrong colour.
const Rgb kViewColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Scene content only one camera sees: the whole view in that camera's colour.
class ViewContent : public zorvik::scene::CEmptySceneNode {
public:
    ViewContent(zorvik::scene::ICameraSceneNode* camera, Rgb colour) : m_camera(camera), m_colour(colour) {}
    bool onRegisterSceneNode() override {
        zorvik::scene::CSceneManager* smgr = getSceneManager();
        // The scene registers its nodes anew for each view. Only the node whose camera is active
        // joins the list, which leaves one colour per view even though all four nodes hang under
        // the same root.
        if (smgr && smgr->getActiveCamera() == m_camera)
            smgr->registerNodeForRendering(this, nullptr, nullptr, zorvik::scene::ENP_SKY);
        return true;
    }
    void render(void*) override {
        zorvik::video::IVideoDriver* driver = gameDriver();
        // In 2D mode the coordinates count from the viewport's corner, so the rectangle starts at
        // (0, 0) and has the viewport's size. A viewport from (10, 70) to (70, 110) gets a
        // rectangle of 60 x 40.
        const zorvik::core::recti& viewport = driver->getCurrentRenderTarget()->getViewport();
        Scoped2DMode mode2D(driver);
        driver->draw2DRectangle(zorvik::video::SColor(m_colour[0], m_colour[1], m_colour[2], 255),
                                zorvik::core::recti(0, 0, viewport.getWidth(), viewport.getHeight()), nullptr);
    }

private:
    zorvik::scene::ICameraSceneNode* m_camera;
    Rgb m_colour;
};

// The scene of a shared-screen race: four cameras, each with its viewport and its own content in
// the game scene manager.
class CameraScene : public FrameScene {
public:
    explicit CameraScene(zorvik::scene::CSceneManager* smgr) : m_smgr(smgr) {
        for (int i = 0; i < 4; ++i) {
            auto* camera = new zorvik::scene::CCameraSceneNode(-1, zorvik::core::vector3df(0.f, 0.f, -5.f),
                                                               zorvik::core::vector3df(0.f, 0.f, 0.f));
            smgr->getRootSceneNode()->addChild(camera);
            // Gives up the reference from new. The root's reference now keeps the node alive, and
            // the pointers kept in this class are plain ones.
            camera->drop();
            m_cameras[i] = camera;
            auto* content = new ViewContent(camera, kViewColours[i]);
            smgr->getRootSceneNode()->addChild(content);
            content->drop();
            m_nodes.push_back(camera);
            m_nodes.push_back(content);
        }
        SetActiveCamera(0);
    }
    ~CameraScene() override {
        // The manager must let go of the active camera before that camera is removed from the
        // root.
        m_smgr->setActiveCamera(nullptr);
        for (zorvik::scene::ISceneNode* n : m_nodes) n->remove();
    }

    int32_t GetActiveCameraIndex() override { return m_active; }
    void SetActiveCamera(int32_t index) override {
        // An index outside 0 to 3 falls back to camera 0, so m_active can always index the cameras
        // and the viewports.
        m_active = index >= 0 && index < 4 ? index : 0;
        m_smgr->setActiveCamera(m_cameras[m_active]);
    }
    bool GetActiveViewport(zorvik::core::recti& out) override {
        out = m_viewports[m_active];
        return true;
    }
    // Writes to the viewport of whichever camera is active, so SetActiveCamera has to come before
    // it. The viewports of the other cameras keep their values.
    void SetActiveViewport(const zorvik::core::recti& viewport) override { m_viewports[m_active] = viewport; }
    // From here on the interface is answered with empty bodies, zero, false or null. No cars and
    // no fades take part, so the colours of the views reach the screen unchanged.
    void UpdateAspectRatios() override {}
    bool IsPauseLookOn() override { return false; }
    void SetOverlayVisible(bool) override {}
    void StopColorFade() override {}
    void StartViewFade(int32_t, int32_t, int32_t, const uint32_t*) override {}
    void AdvanceViewFade(int32_t, int32_t) override {}
    void UpdateViewFade(int32_t) override {}
    void RestoreViewFade(int32_t) override {}
    void StopViewFade(int32_t) override {}
    int32_t GetRaceCarCount() override { return 0; }
    RaceCar* GetRaceCar(int32_t) override { return nullptr; }
    void SetMinReflection(int32_t, bool) override {}
    bool GetViewFade(int32_t, bool&, bool&) override { return false; }
    void SetViewFadeRunning(int32_t, bool) override {}

private:
    zorvik::scene::CSceneManager* m_smgr;
    zorvik::scene::ICameraSceneNode* m_cameras[4] = {};
    zorvik::core::recti m_viewports[4];
    int32_t m_active = 0;
    std::vector<zorvik::scene::ISceneNode*> m_nodes;
};

// A game of W x H on OpenGL ES 2.0 with a plain top state.
class GameOnES2 : public ::testing::Test {
protected:
    // Neither side matches the 480 x 320 of the landscape tests. The small size also keeps the
    // pixel-by-pixel scans short.
    static constexpr int W = 160, H = 120;

    void SetUp() override {
        m_headless.Prepare();
        CreateGameApp("1.0", (qxtest::binaryDir() + "/content").c_str(), 1, 0, W, H);
        game = Game::GetInstance();
        ASSERT_NE(gameDriver(), nullptr);
    }
    void TearDown() override {
        m_slots.restore();
        // The alert mode is shared by the whole process, so a test that drew alerts in the window
        // must hand it back as headless. The flag limits this to tests that went through
        // drawAlertsInTheWindow.
        if (m_alertsInWindow) {
            app::SetAlertMode(app::AlertMode::Headless);
            app::ClearAlerts();
        }
        // The hooks and the external target can refer to objects of the test, so they are cleared
        // while the game still exists.
        ResetFrameDrawHooks();
        SetExternalDisplayRenderTarget(nullptr);
        DestroyGameApp();
        m_headless.Release();
    }

    // The test's state on top of the stack; the test lets the slots go before its state goes.
    void enterTopState(BaseState& state) {
        m_slots.put(GetStateInfo(33)->stateObject, &state);
        enterState(33);
    }

    // Alerts drawn over the frame in the window through the game's shell, none open yet.
    void drawAlertsInTheWindow() {
        InstallAppShell();
        app::SetAlertMode(app::AlertMode::Window);
        app::ClearAlerts();
        // Tells TearDown to undo the mode, even when the test ends early on an ASSERT.
        m_alertsInWindow = true;
    }

    Game* game = nullptr;
    bool m_alertsInWindow = false;
    Log m_log;
    SlotSwap m_slots;
    HeadlessGame m_headless;
};

} // namespace

TEST_F(GameOnES2, SplitScreenViewsLandInTheirViewports) {
    RecordingState race("GS_Race", m_log);
    m_slots.put(GetStateInfo(42)->stateObject, &race);
    enterState(42);
    auto* smgr = dynamic_cast<zorvik::scene::CSceneManager*>(game->m_pSceneManager);
    ASSERT_NE(smgr, nullptr);
    CameraScene scene(smgr);
    // The hook refers to the local scene. It is how the game's view loop finds the cameras and
    // viewports set up here.
    GetFrameDrawHooks().scene = [&scene]() -> FrameScene* { return &scene; };
    // The game scene manager keeps render lists per camera of the scene.
    auto* lists = dynamic_cast<GameSceneManager*>(smgr);
    ASSERT_NE(lists, nullptr);
    // The index must come from the same scene that switches cameras. Otherwise the content of one
    // view would be filed under the list of another.
    lists->hooks().activeCameraIndex = [&scene] { return scene.GetActiveCameraIndex(); };
    game->m_bMultiplayerRace = true;

    for (int views = 2; views <= 4; ++views) {
        SCOPED_TRACE(std::to_string(views) + " views");
        game->m_nViewCount = views;
        // The frame loop's part: camera 0 in the lower left quarter.
        const zorvik::core::recti first(10, H / 2 + 10, W / 2 - 10, H - 10);
        scene.SetActiveCamera(0);
        scene.SetActiveViewport(first);
        game->BeginScreen();
        game->RenderRaceViews();
        game->EndScreen();
        // The views leave a viewport of their own on the target. The whole screen is set again, so
        // the next pass does not start with a part of it.
        gameDriver()->getCurrentRenderTarget()->setViewport(zorvik::core::recti(0, 0, W, H));
        const ReadBack px(W, H);

        bool covered[W][H] = {};
        for (int v = 0; v < views; ++v) {
            // View 0 keeps the rectangle given by the frame loop's part above, while the others
            // are placed by GetSplitScreenViewport. The expected rectangles therefore come from
            // two sources.
            const zorvik::core::recti r = v == 0 ? first : GetSplitScreenViewport(v, views, W, H);
            const int cx = (r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2;
            const int cy = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
            EXPECT_TRUE(near(px.at(cx, cy), kViewColours[v])) << "view " << v << " centre";
            EXPECT_TRUE(near(px.at(r.UpperLeftCorner.X + 1, r.UpperLeftCorner.Y + 1), kViewColours[v])) << "view " << v;
            // The lower right corner lies outside the rectangle, so its last pixel is at -1 and -2
            // is one pixel further in. For view 0, ending at (70, 110), that is (68, 108).
            EXPECT_TRUE(near(px.at(r.LowerRightCorner.X - 2, r.LowerRightCorner.Y - 2), kViewColours[v]))
                << "view " << v;
            for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; ++x)
                for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y) covered[x][y] = true;
        }
        // Everything outside the views stays as the frame was cleared.
        int stray = 0;
        // Samples every third pixel in both directions, 54 x 40 = 2160 points, and counts the
        // misses so that a failure gives one number instead of a flood of messages.
        for (int x = 0; x < W; x += 3)
            for (int y = 0; y < H; y += 3)
                if (!covered[x][y] && !near(px.at(x, y), {0, 0, 0})) ++stray;
        EXPECT_EQ(stray, 0);
    }
    // The scene manager outlives this function while the scene does not, so the hook that refers
    // to the scene is emptied here.
    lists->hooks().activeCameraIndex = nullptr;
    game->m_bMultiplayerRace = false;
    game->m_nViewCount = 1;
    // The stack lets go of this test's states before they go.
    m_slots.restore();
}

using app_gl_test::ScreenColourState;

TEST_F(GameOnES2, ExternalFrameLandsInItsTargetWhileTheScreenKeepsItsOwn) {
    ScreenColourState state;
    enterTopState(state);
    zorvik::video::IVideoDriver* driver = gameDriver();
    zorvik::video::STextureDesc desc;
    desc.Format = zorvik::video::EPF_R8G8B8A8;
    // 256 x 128 differs from the device screen in both directions, so a frame drawn with the
    // screen's size would miss or overrun the corners checked at the end.
    desc.Width = 256;
    desc.Height = 128;
    desc.IsRenderTarget = true;
    boost::intrusive_ptr<zorvik::video::ITexture> texture = driver->addTexture("external display", desc);
    ASSERT_TRUE(texture);
    // false adopts the reference that createTextureRenderTarget already returned. Adding another
    // would keep the target alive after this pointer is gone.
    boost::intrusive_ptr<zorvik::video::IRenderTarget> external(driver->createTextureRenderTarget(texture, 0), false);
    ASSERT_TRUE(external);
    SetExternalDisplayRenderTarget(external.get());
    // Kept for comparison: after the external frame the driver must be back on exactly this
    // target.
    zorvik::video::IRenderTarget* screen = driver->getCurrentRenderTarget();

    const Rgb blue = {0, 0, 255}, green = {0, 255, 0};
    auto expectScreenBlue = [&](const char* when) {
        const ReadBack px(W, H);
        for (const auto& p : {std::array<int, 2>{1, 1}, {W - 2, 1}, {1, H - 2}, {W - 2, H - 2}, {W / 2, H / 2}})
            EXPECT_TRUE(near(px.at(p[0], p[1]), blue)) << when << " at " << p[0] << ", " << p[1];
    };

    game->BeginScreen();
    game->Render();
    game->EndScreen();
    expectScreenBlue("device frame");

    // The external frame comes second on purpose. The screen already holds its blue frame, so
    // anything the external drawing spilled onto it would show in the second check.
    game->BeginExternalScreen();
    EXPECT_EQ(driver->getCurrentRenderTarget(), external.get());
    game->Render();
    EXPECT_EQ(game->EndExternalScreen(), 0);
    EXPECT_EQ(driver->getCurrentRenderTarget(), screen);
    EXPECT_TRUE(IsPresentExternalScreenRequested());
    expectScreenBlue("after the external frame");

    // Pushing the target binds its framebuffer, which is what ReadBack copies. The pop returns to
    // the screen before the expectations run.
    driver->pushRenderTarget(external);
    const ReadBack ext(256, 128);
    driver->popRenderTarget();
    for (const auto& p : {std::array<int, 2>{1, 1}, {254, 1}, {1, 126}, {254, 126}, {128, 64}})
        EXPECT_TRUE(near(ext.at(p[0], p[1]), green)) << "external at " << p[0] << ", " << p[1];
    // The stack lets go of this test's states before they go.
    m_slots.restore();
}

TEST_F(GameOnES2, FrameRateLineIsDrawnOverTheFrameWhileItIsOn) {
    ScreenColourState state;
    enterTopState(state);
    // Green cells of the line's glyphs in the strip it is written in (x from 10, y 10 to 14).
    auto greenCells = [] {
        // Takes a fresh copy at each call, so the result belongs to the latest frame. The state's
        // own background is blue, which leaves the text as the source of green.
        const ReadBack px(W, H);
        int cells = 0;
        for (int x = 10; x < W; ++x)
            for (int y = 10; y < 15; ++y)
                if (near(px.at(x, y), {0, 255, 0})) ++cells;
        return cells;
    };
    game->m_bShowDebugFPS = true;
    GetGameApp()->Update();
    EXPECT_GT(greenCells(), 20) << "the line of a light frame is green";
    // The frame must also use up the queued debug lines. Lines left in the queue would be drawn
    // again by later frames.
    EXPECT_TRUE(GetScreenDebugQueue().empty());
    game->m_bShowDebugFPS = false;
    GetGameApp()->Update();
    EXPECT_EQ(greenCells(), 0);
    // The stack lets go of this test's states before they go.
    m_slots.restore();
}

TEST_F(GameOnES2, AnOpenAlertIsDrawnOverTheFrameUntilItIsAnswered) {
    ScreenColourState state;
    enterTopState(state);
    drawAlertsInTheWindow();
    // -1 stands for no answer yet, because 0 is a real one: the cancel button.
    int answered = -1;
    GetGameShell().ShowAlertWithButtons("Quit", "Quit the game?", "Cancel", {"Quit"},
                                        [&](int, int button) { answered = button; });
    // Laid out with the font the shell draws with.
    zorvik::gui::IGUIEnvironment* gui = GetEngineDevice() ? GetEngineDevice()->getGUIEnvironment() : nullptr;
    zorvik::gui::IGUIFont* skinFont = gui && gui->getSkin() ? gui->getSkin()->getFont() : nullptr;
    // The layout is worked out again here with the same alert, size and font that the drawing
    // uses. Another font would wrap the text differently and move the buttons away from the
    // sampled pixels.
    const app::AlertLayout layout =
        app::LayoutAlert(*app::TopOpenAlert(), W, H, app::ShellFont(gameDriver(), skinFont));
    // The cancel button takes index 0 and the buttons of the list follow, so "Quit" is 1. The
    // callback reports the same numbering.
    const app::AlertRect& quit = layout.buttons[1];
    const app::AlertRect& cancel = layout.buttons[0];
    // The focus ring of the default button, just outside it; the cancel button has none.
    auto ringAt = [](const ReadBack& px, const app::AlertRect& b) {
        // Looks one pixel left of the button at half its height, where the ring runs. The cast is
        // needed because an AssertionResult converts to bool only explicitly.
        return static_cast<bool>(near(px.at(b.x - 1, b.y + b.height / 2), {255, 200, 40}));
    };
    GetGameApp()->Update();
    {
        const ReadBack px(W, H);
        EXPECT_TRUE(ringAt(px, quit));
        EXPECT_FALSE(ringAt(px, cancel));
    }
    // Left moves the focus to the cancel button, Return presses it.
    platform::input::ScriptedInputSource keys;
    keys.pushKey(37, true);
    platform::input::Event e;
    // The scripted source turns the key into the event a real window would deliver, and the event
    // is then dispatched by hand. The moved ring can be seen only after the next Update.
    keys.poll(e);
    DispatchInputEvent(e);
    GetGameApp()->Update();
    {
        const ReadBack px(W, H);
        EXPECT_FALSE(ringAt(px, quit));
        EXPECT_TRUE(ringAt(px, cancel));
    }
    keys.pushKey(13, true);
    keys.poll(e);
    DispatchInputEvent(e);
    // The answer arrives during the dispatch, before any further frame. The alert's picture goes
    // with the frame drawn after it.
    EXPECT_EQ(answered, 0);
    GetGameApp()->Update();
    {
        const ReadBack px(W, H);
        EXPECT_FALSE(ringAt(px, cancel)) << "the answered alert is gone";
    }
    m_slots.restore();
}


// The game's leave-race alert in the menus' own faces: in each of the nine languages its title,
// message and buttons fit their places on a small, a middle and a large window, in a font that
// grows with the window; English is drawn in the Latin face and Japanese in the Japanese one,
// which has a glyph for every character the Latin face lacks, and the message's glyphs are drawn.
TEST_F(GameOnES2, TheLeaveRaceAlertIsDrawnInTheMenusFontOfTheLanguageAndFitsEveryWindow) {
    ScreenColourState state;
    m_slots.put(GetStateInfo(33)->stateObject, &state);
    enterState(33);
    InstallAppShell();
    app::SetAlertMode(app::AlertMode::Window);
    TextManager* texts = TextManager::GetInstance();
    ASSERT_NE(texts, nullptr);
    // Remembered because the text manager is shared. The loops below run through the languages,
    // and the last lines put this one back.
    const int32_t language = texts->GetLanguageIndex();
    zorvik::video::IVideoDriver* driver = gameDriver();
    for (int lang = 1; lang <= 9; ++lang) {
        texts->SetLanguageIndex(lang);
        // Removes the alert of the previous language, so the top alert is the one asked for next,
        // with its texts in the current language.
        app::ClearAlerts();
        AskToLeaveRace(nullptr);
        const app::ShownAlert* alert = app::TopOpenAlert();
        ASSERT_NE(alert, nullptr);
        // Starts over at 0 for each language, so the first size must be positive and each
        // following window must give a strictly larger one.
        int previousSize = 0;
        for (const auto& [w, h] : {std::pair{480, 320}, {926, 694}, {1280, 720}}) {
            SCOPED_TRACE("language " + std::to_string(lang) + " at " + std::to_string(w) + "x" + std::to_string(h));
            const int size = app::ShellFontPixelSize(w, h);
            EXPECT_GT(size, previousSize) << "the text grows with the window";
            previousSize = size;
            zorvik::gui::IGUIFont* font = app::ShellFontFor(driver, lang, size);
            ASSERT_NE(font, nullptr) << app::ShellFontFile(lang);
            const app::AlertLayout l = app::LayoutAlert(*alert, w, h, font);
            EXPECT_GE(l.panel.x, 0);
            EXPECT_LE(l.panel.x + l.panel.width, w);
            EXPECT_LE(l.panel.y + l.panel.height, h);
            auto fits = [&](const std::string& text, const app::AlertRect& r) {
                // Measured in the same font the layout used, after turning UTF-8 into wide
                // characters. Counting bytes instead would misjudge languages that need several
                // bytes for one character.
                const auto d = font->getDimension(app::WideOfUtf8(text).c_str());
                EXPECT_LE(d.Width, r.width) << text;
            };
            for (const std::string& line : l.titleLines) fits(line, l.title);
            for (const std::string& line : l.messageLines) fits(line, l.message);
            // An ASSERT, because the loop below walks both lists with one index.
            ASSERT_EQ(l.buttons.size(), alert->buttons.size());
            for (size_t i = 0; i < l.buttons.size(); ++i) {
                fits(alert->buttons[i], l.buttons[i]);
                EXPECT_GE(l.buttons[i].x, l.panel.x);
                EXPECT_LE(l.buttons[i].x + l.buttons[i].width, l.panel.x + l.panel.width);
            }
        }
    }
    EXPECT_STREQ(app::ShellFontFile(1), "DejaVuSans-Bold.ttf");
    EXPECT_STREQ(app::ShellFontFile(6), "IPAGothic.ttf");
    EXPECT_STREQ(app::ShellFontFile(8), "wqyzenhei.ttf");
    EXPECT_STREQ(app::ShellFontFile(9), "NanumGothic.ttf");

    // Drawn over the frame: the message's glyphs in each language's face.
    std::map<int, std::vector<bool>> drawn;
    for (const int lang : {1, 6}) {
        texts->SetLanguageIndex(lang);
        app::ClearAlerts();
        AskToLeaveRace(nullptr);
        // The null second argument offers no skin font to fall back on, so the result has to be a
        // TrueType face. The cast also opens up the glyph queries needed below.
        auto* face = dynamic_cast<zorvik::gui::CGUITTFont*>(app::ShellFont(driver, nullptr));
        ASSERT_NE(face, nullptr) << "a TrueType face, not the skin's bitmap font";
        auto* latin = dynamic_cast<zorvik::gui::CGUITTFont*>(app::ShellFontFor(driver, 1, face->getPixelSize()));
        ASSERT_NE(latin, nullptr);
        for (const wchar_t c : app::WideOfUtf8(app::TopOpenAlert()->message + app::TopOpenAlert()->title)) {
            if (c == L' ') continue;
            // Glyph index 0 is what a TrueType face returns for a character it does not have.
            EXPECT_NE(face->getGlyphIndex(static_cast<uint32_t>(c)), 0u) << "language " << lang << ": U+" << std::hex
                                                                          << static_cast<int>(c);
            // From U+3000 on come the CJK punctuation, the kana and the ideographs. The Latin face
            // must lack them, which proves that the Japanese text really needs its own face.
            if (lang == 6 && c >= 0x3000) EXPECT_EQ(latin->getGlyphIndex(static_cast<uint32_t>(c)), 0u);
        }
        const app::AlertLayout l = app::LayoutAlert(*app::TopOpenAlert(), W, H, face);
        GetGameApp()->Update();
        const ReadBack px(W, H);
        std::vector<bool>& lit = drawn[lang];
        int bright = 0;
        // The box is cut off at the frame's edge, because ReadBack does not check positions.
        for (int y = l.message.y; y < std::min(H, l.message.y + l.message.height); ++y)
            for (int x = l.message.x; x < std::min(W, l.message.x + l.message.width); ++x) {
                const Rgb c = px.at(x, y);
                // A pixel counts as text when all three channels exceed 160, which the blue
                // background cannot reach. The flags are stored row by row as a bitmap for the
                // comparison of the two languages.
                lit.push_back(c[0] > 160 && c[1] > 160 && c[2] > 160);
                bright += lit.back();
            }
        EXPECT_GT(bright, 20) << "language " << lang << ": the message's glyphs are drawn";
    }
    EXPECT_NE(drawn[1], drawn[6]) << "English and Japanese draw other glyphs";
    texts->SetLanguageIndex(language);
    // This test switched the mode without drawAlertsInTheWindow, so the flag TearDown looks at is
    // not set and the mode has to be put back here.
    app::SetAlertMode(app::AlertMode::Headless);
    app::ClearAlerts();
    m_slots.restore();
}

TEST_F(GameOnES2, TheStoresPleaseWaitAlertIsDrawnOverTheFrameUntilTheStoreHidesIt) {
    ScreenColourState state;
    enterTopState(state);
    drawAlertsInTheWindow();
    GetGameShell().ShowWaitAlert("Your request is being processed.\nPlease wait...");
    // Laid out with the font the shell draws with.
    zorvik::gui::IGUIEnvironment* gui = GetEngineDevice() ? GetEngineDevice()->getGUIEnvironment() : nullptr;
    zorvik::gui::IGUIFont* font = app::ShellFont(gameDriver(), gui && gui->getSkin() ? gui->getSkin()->getFont() : nullptr);
    const app::WaitAlertLayout layout = app::LayoutWaitAlert(app::WaitAlertMessage(), W, H, font);
    // The panel's light frame just outside it, and a spoke of the indicator lit on its circle.
    auto frameAt = [&](const ReadBack& px) {
        return static_cast<bool>(near(px.at(layout.panel.x - 1, layout.panel.y + layout.panel.height / 2), {200, 210, 230}));
    };
    // The panel's dark slate, nearly opaque over the dimmed blue frame.
    auto panelColour = [](const Rgb& c) {
        // Ranges instead of one colour, since the panel lets a little of the frame behind it
        // through. They enclose (28, 36, 52) and leave out the dimmed blue frame.
        return c[0] >= 20 && c[0] <= 60 && c[1] >= 25 && c[1] <= 65 && c[2] >= 40 && c[2] <= 90;
    };
    auto spokesLit = [&](const ReadBack& px) {
        int lit = 0;
        for (int x = layout.indicator.x; x < std::min(W, layout.indicator.x + layout.indicator.width); ++x)
            for (int y = layout.indicator.y; y < std::min(H, layout.indicator.y + layout.indicator.height); ++y) {
                const Rgb c = px.at(x, y);
                // Three equal channels above 150 mean a light grey. The slate panel and the blue
                // frame both have unequal channels, so what is counted are the lit spokes.
                if (c[0] > 150 && c[0] == c[1] && c[1] == c[2]) ++lit;
            }
        return lit;
    };
    GetGameApp()->Update();
    {
        const ReadBack px(W, H);
        EXPECT_TRUE(frameAt(px));
        EXPECT_GT(spokesLit(px), 0) << "the indicator's spokes";
        // The panel (28, 36, 52 nearly opaque over the dimmed frame) at the indicator's centre.
        const Rgb centre = px.at(layout.indicator.x + layout.indicator.width / 2, layout.indicator.y + layout.indicator.height / 2);
        EXPECT_TRUE(panelColour(centre)) << centre[0] << " " << centre[1] << " " << centre[2];
    }
    GetGameShell().HideWaitAlert();
    GetGameApp()->Update();
    {
        const ReadBack px(W, H);
        EXPECT_FALSE(frameAt(px)) << "the hidden alert is gone";
        // The layout dates from before the alert was hidden, so the very pixels that showed the
        // panel are looked at again.
        const Rgb centre = px.at(layout.indicator.x + layout.indicator.width / 2, layout.indicator.y + layout.indicator.height / 2);
        EXPECT_FALSE(panelColour(centre)) << "no panel behind the indicator";
    }
    m_slots.restore();
}


TEST_F(GameOnES2, AWindowsClickReachesTheGameAtItsPixelOnEveryScale) {
    const std::string savedModel = platform::device::deviceModelName();
    for (const char* machine : {"iPad3,1", "iPhone4,1", "iPad2,1", "iPhone2,1"}) {
        // Set before the view is configured, so that the view's scale factor can follow the
        // machine's name. The failure message prints that factor.
        platform::device::setDeviceModelName(machine);
        MainLoop view;
        view.Configure(W, H, 1, "", "1");
        platform::input::Event e;
        e.kind = platform::input::EventKind::Touch;
        e.fromMouse = true;
        e.touchId = 7;
        // Odd on purpose for both axes: a position halved and doubled again in whole numbers would
        // arrive as 100 instead of 101, and 56 instead of 57. A scale applied once would give 50
        // or 202.
        e.x = 101;
        e.y = 57;
        for (int phase : {0, 2}) {
            e.phase = phase;
            DispatchInputEvent(e);
        }
        // The positions are compared after the game has worked through its input, with both phases
        // of the touch handed over at the same place.
        game->ProcessAll();
        EXPECT_EQ(game->GetLastX(), 101) << machine << " (scale " << view.m_scaleFactor << ")";
        EXPECT_EQ(game->GetLastY(), 57) << machine;
    }
    // The model name and the two screen sides are shared by the whole process. They are put back
    // so that the tests run afterwards do not see the last machine of this loop.
    platform::device::setDeviceModelName(savedModel);
    TextEntryRequest::sScreenLongSide = 480;
    TextEntryRequest::sScreenShortSide = 320;
}

} // namespace frame_drawing_gl_test
