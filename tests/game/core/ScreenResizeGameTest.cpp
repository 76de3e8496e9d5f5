// The device screen taking a new size in a headless game (the desktop window resized or made
// fullscreen): the layout chosen for its shape, the driver's screen target and viewport, the
// cameras re-projected on the new viewport, the post effects told, and the shown movies loaded
// again in the layout's variant and letterboxed.
#include "game/core/SwfGameSupport.h"

#include "core/FrameDrawing.h"
#include "core/ScreenLayout.h"

#include "IDevice.h"
#include "video/IFramebuffer.h"
#include "video/IVideoDriver.h"

#include "swfplayer/root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace screen_resize_game_test {

using namespace swfgametest;

TEST(ScreenLayoutChoice, TheLayoutIsTheOneWhoseShapeIsNearest) {
    struct Case {
        int width, height;
        ScreenLayout layout;
    };
    const Case cases[] = {
        {480, 320, ScreenLayout::Phone},    {960, 640, ScreenLayout::Phone},   {1024, 768, ScreenLayout::Tablet},
        {2048, 1536, ScreenLayout::Tablet}, {1280, 720, ScreenLayout::Phone},  {1920, 1080, ScreenLayout::Phone},
        {800, 800, ScreenLayout::Tablet},   {1280, 1024, ScreenLayout::Tablet},
        // Either side of the boundary between 4:3 and 3:2 (the square root of 2).
        {1400, 1000, ScreenLayout::Tablet}, {1430, 1000, ScreenLayout::Phone},
        // A portrait view is not turned: the tablets' squarer stage is the nearer shape.
        {768, 1024, ScreenLayout::Tablet},  {320, 480, ScreenLayout::Tablet},  {700, 900, ScreenLayout::Tablet},
        {0, 0, ScreenLayout::Phone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenLayoutForView(c.width, c.height), c.layout) << c.width << "x" << c.height;
    for (int model = 0; model < 14; ++model)
        EXPECT_EQ(ScreenLayoutOfModel(model),
                  model == 7 || model == 11 || model == 12 ? ScreenLayout::Tablet : ScreenLayout::Phone)
            << model;
}

TEST(ScreenLayoutChoice, TheViewFillsWideWindowsAndABandOfTheStagesShapeInNarrowOnes) {
    struct Case {
        int width, height;
        ScreenLayout layout;
        ScreenFrame frame;
    };
    const Case cases[] = {
        // As wide as the stage or wider: the whole window.
        {480, 320, ScreenLayout::Phone, {0, 0, 480, 320}},
        {1920, 1080, ScreenLayout::Phone, {0, 0, 1920, 1080}},
        {1024, 768, ScreenLayout::Tablet, {0, 0, 1024, 768}},
        {3840, 2160, ScreenLayout::Phone, {0, 0, 3840, 2160}},
        // Narrower: the stage's shape across the whole width, centred.
        {1000, 1000, ScreenLayout::Tablet, {0, 125, 1000, 750}},
        {900, 1200, ScreenLayout::Tablet, {0, 262, 900, 675}},
        {700, 900, ScreenLayout::Tablet, {0, 187, 700, 525}},
        {480, 2000, ScreenLayout::Tablet, {0, 820, 480, 360}},
        {1430, 1000, ScreenLayout::Phone, {0, 23, 1430, 953}},
        // Nothing of a window of no area.
        {0, 500, ScreenLayout::Tablet, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ScreenFrame frame = ScreenFrameInWindow(c.width, c.height, c.layout);
        EXPECT_EQ(frame.x, c.frame.x);
        EXPECT_EQ(frame.y, c.frame.y);
        EXPECT_EQ(frame.width, c.frame.width);
        EXPECT_EQ(frame.height, c.frame.height);
    }
}

// What the frame drawing asks of the scene and the post effects when the screen changes.
class ResizeRecorder : public FrameScene, public FramePostEffects {
public:
    explicit ResizeRecorder(zorvik::video::IVideoDriver* driver) : m_driver(driver) {}
    int32_t GetActiveCameraIndex() override { return 0; }
    void SetActiveCamera(int32_t) override {}
    bool GetActiveViewport(zorvik::core::recti&) override { return false; }
    void SetActiveViewport(const zorvik::core::recti&) override {}
    // The cameras take the aspect of the viewport current when they are asked.
    void UpdateAspectRatios() override {
        const zorvik::video::IRenderTarget* target = m_driver->getCurrentRenderTarget();
        const zorvik::core::recti viewport = target ? target->getViewport() : zorvik::core::recti();
        aspects.push_back(viewport.getHeight() > 0 ? static_cast<float>(viewport.getWidth()) / viewport.getHeight() : 0.f);
    }
    bool IsPauseLookOn() override { return false; }
    void SetOverlayVisible(bool) override {}
    void StopColorFade() override {}
    void StartViewFade(int32_t, int32_t, int32_t, const uint32_t[3]) override {}
    void AdvanceViewFade(int32_t, int32_t) override {}
    void UpdateViewFade(int32_t) override {}
    void RestoreViewFade(int32_t) override {}
    void StopViewFade(int32_t) override {}
    int32_t GetRaceCarCount() override { return 0; }
    RaceCar* GetRaceCar(int32_t) override { return nullptr; }
    void SetMinReflection(int32_t, bool) override {}
    bool GetViewFade(int32_t, bool&, bool&) override { return false; }
    void SetViewFadeRunning(int32_t, bool) override {}

    void Update() override {}
    void Render() override {}
    int32_t GetCurrentEffect() override { return -1; }
    void SelectEffect(int32_t) override {}
    void ScreenResized() override { ++effectResizes; }

    std::vector<float> aspects;
    int effectResizes = 0;

private:
    zorvik::video::IVideoDriver* m_driver;
};

class ScreenResize : public SwfGameTest {
protected:
    void SetUp() override {
        SwfGameTest::SetUp();
        writeEveryMovie();
        useTestFolder();
        takeTraces();
        m_driver = m_game->GetDevice()->getVideoDriver();
        ASSERT_NE(m_driver, nullptr);
        m_recorder = std::make_unique<ResizeRecorder>(m_driver);
        GetFrameDrawHooks().scene = [this]() -> FrameScene* { return m_recorder.get(); };
        GetFrameDrawHooks().postEffects = [this](int32_t) -> FramePostEffects* { return m_recorder.get(); };
    }
    void TearDown() override {
        ResetFrameDrawHooks();
        ClearScreenLayout();
        SwfGameTest::TearDown();
    }

    zorvik::video::IVideoDriver* m_driver = nullptr;
    std::unique_ptr<ResizeRecorder> m_recorder;
};

TEST_F(ScreenResize, TheScreenTargetTheViewportAndTheCamerasTakeTheNewSize) {
    struct Case {
        int width, height;
        ScreenLayout layout;
    };
    const Case cases[] = {
        {1024, 768, ScreenLayout::Tablet}, {1280, 720, ScreenLayout::Phone},  {480, 320, ScreenLayout::Phone},
        {960, 720, ScreenLayout::Tablet},  {1000, 1000, ScreenLayout::Tablet}, {900, 1200, ScreenLayout::Tablet},
        {1280, 720, ScreenLayout::Phone},
    };
    int resizes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        m_game->ResizeScreen(c.width, c.height);
        ++resizes;
        EXPECT_EQ(sScreenWidth, c.width);
        EXPECT_EQ(sScreenHeight, c.height);
        EXPECT_EQ(m_driver->getScreenSize(), zorvik::core::dimension2di(c.width, c.height));
        zorvik::video::IFramebuffer* screen = m_driver->getScreenRenderTarget();
        ASSERT_NE(screen, nullptr);
        // The view: the whole window, or a band of the layout's stage shape across it, with the
        // rest of the window as the screen's margin; never turned.
        const ScreenFrame frame = ScreenFrameInWindow(c.width, c.height, c.layout);
        EXPECT_EQ(m_driver->getScreenOrientation(), 0);
        EXPECT_EQ(screen->getOrigin(), zorvik::core::position2di(frame.x, frame.y));
        EXPECT_EQ(screen->getSize(), zorvik::core::dimension2di(frame.width, frame.height));
        EXPECT_EQ(screen->getMargin(), zorvik::core::dimension2di(c.width - frame.width, c.height - frame.height));
        EXPECT_EQ(screen->getViewport(), zorvik::core::recti(0, 0, frame.width, frame.height));
        // The cameras re-project on the new viewport, the post effects cover the new screen.
        ASSERT_EQ(m_recorder->aspects.size(), static_cast<std::size_t>(resizes));
        EXPECT_FLOAT_EQ(m_recorder->aspects.back(), static_cast<float>(frame.width) / frame.height);
        EXPECT_EQ(m_recorder->effectResizes, resizes);
        EXPECT_EQ(GetScreenLayout(), c.layout);
    }
    // A size of no area changes nothing.
    m_game->ResizeScreen(0, 300);
    EXPECT_EQ(sScreenWidth, 1280);
    EXPECT_EQ(m_recorder->effectResizes, resizes);
}

TEST_F(ScreenResize, AChangedLayoutLoadsTheShownMoviesAgainInItsVariant) {
    SetScreenLayout(ScreenLayout::Phone);
    enterSet(29);
    T_SWFMovie* hud = m_manager->GetMovie(9);
    T_SWFMovie* pause = m_manager->GetMovie(12);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(pause, nullptr);
    EXPECT_STREQ(hud->GetFileName(), "hud.swf");
    int captured = 0;
    GetSwfGameHooks().captureHudLayout = [&](T_SWFMovie*) { ++captured; };
    struct Step {
        ScreenLayout layout;
        bool reloaded;
        const char* hudFile;
    };
    const Step steps[] = {
        {ScreenLayout::Tablet, true, "hud_IPAD.swf"},
        // Nothing to do while the loaded variants are the layout's.
        {ScreenLayout::Tablet, false, "hud_IPAD.swf"},
        {ScreenLayout::Phone, true, "hud.swf"},
    };
    int reloads = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.hudFile);
        SetScreenLayout(s.layout);
        takeTraces();
        EXPECT_EQ(m_manager->ReloadForLayout(), s.reloaded);
        reloads += s.reloaded ? 1 : 0;
        hud = m_manager->GetMovie(9);
        ASSERT_NE(hud, nullptr);
        EXPECT_STREQ(hud->GetFileName(), s.hudFile);
        EXPECT_TRUE(hud->m_bShown);
        // The pause menu (no tablet variant in the table) stays loaded as it was.
        EXPECT_EQ(m_manager->GetMovie(12), pause);
        EXPECT_STREQ(pause->GetFileName(), "igMenu.swf");
        EXPECT_EQ(captured, reloads) << "the HUD's places are captured from the movie loaded again";
        const std::vector<std::string> lines = takeTraces();
        const bool useState = std::find(lines.begin(), lines.end(), "hud_movie_clip_controller.useState(82)") != lines.end();
        EXPECT_EQ(useState, s.reloaded) << "the reloaded movie gets its use state again";
    }
}

TEST_F(ScreenResize, MoviesOnTheScreenAreShownWholeAndLetterboxed) {
    // A 96 x 48 window (2:1) is the view, wider than the phone HUD's 480 x 320 stage (3:2): the
    // movie takes the view's whole height and the middle 72 columns, from column 12.
    SetScreenLayout(ScreenLayout::Phone);
    m_game->ResizeScreen(96, 48);
    enterSet(29);
    T_SWFMovie* hud = m_manager->GetMovie(9);
    ASSERT_NE(hud, nullptr);
    m_manager->Update(0);
    swfplayer::root* root = hud->GetRoot();
    ASSERT_NE(root, nullptr);
    struct Point {
        float x, y;
        float stageX, stageY;
    };
    const Point points[] = {{48, 24, 240, 160}, {12, 24, 0, 160}, {84, 24, 480, 160}, {48, 0, 240, 0}, {48, 48, 240, 320}};
    for (const Point& p : points) {
        float x = p.x, y = p.y;
        root->screen_to_stage(&x, &y);
        EXPECT_NEAR(x, p.stageX, 0.5f) << p.x << ", " << p.y;
        EXPECT_NEAR(y, p.stageY, 0.5f) << p.x << ", " << p.y;
    }
    float x = 2, y = 24;
    root->screen_to_stage(&x, &y);
    EXPECT_LT(x, -10.f) << "the left columns are in the band beside the movie";
    x = 94, y = 24;
    root->screen_to_stage(&x, &y);
    EXPECT_GT(x, 490.f) << "the right columns are in the band beside it";
}

} // namespace screen_resize_game_test
