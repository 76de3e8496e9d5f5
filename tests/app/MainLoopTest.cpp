/*
 * Drives a MainLoop frame by frame without a real device, and checks its state number, the order
 * of its service calls and the process-wide flags around it. The view's services are replaced by
 * callbacks that append a word to a list, so a test compares a whole frame as one sequence such as
 * create, run, update, present. Tests bring the view to state 5, where game frames run, and then
 * raise requests through free functions that take no view. Orientation, active flag, device model,
 * display backend and text-entry sides outlive a view, so a test that changes them puts them back.
 */
#include "app/AppDelegate.h"
#include "app/ExternalDisplay.h"
#include "core/Game.h"
#include "app/MainLoop.h"
#include "app/TextEntry.h"
#include "app/ViewInput.h"

#include "platform/device/SystemInfo.h"

#include <gtest/gtest.h>

#include "platform/display/Display.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace main_loop_test {

namespace {

// A view whose services record what they are asked; no application object is made.
struct RecordedView {
    MainLoop view;
    std::vector<std::string> calls;
    bool movieEnded = false;
    bool deviceOk = true;
    std::vector<int> links;

    // The active flag, the termination request and the game orientation are process-wide, so they
    // are reset before the services are set. The callbacks capture this, so a RecordedView must
    // stay where it was made: a copy's callbacks would still write into the first object.
    RecordedView() {
        SetAppActive(true);
        app::ClearTerminationRequest();
        SetCurrentGameOrientation(0);
        ViewServices& s = view.Services();
        s.movieEnded = [this] { return movieEnded; };
        s.openMovie = [this](const char* name) { calls.push_back(std::string("movie ") + name); };
        s.createApp = [this] { calls.push_back("create"); };
        // The result decides whether the frame goes on: with deviceOk false a running frame stops
        // after create and run, with no update and no present.
        s.deviceRun = [this] { calls.push_back("run"); return deviceOk; };
        s.updateApp = [this] { calls.push_back("update"); };
        s.present = [this] { calls.push_back("present"); };
        s.presentExternal = [this] { calls.push_back("external"); };
        s.clearDepthStencil = [this] { calls.push_back("clear"); };
        // No platform event is waiting by default. The pump tests replace this with a countdown
        // that must reach false, or change the active flag, for the polling to end.
        s.pollPlatform = [] { return false; };
        s.sleepMs = [this](int) { calls.push_back("sleep"); };
        s.promotionLink = [this](int n) { links.push_back(n); };
        // A model with an external display, and no OpenGL context (nothing is drawn here).
        s.deviceModelId = [] { return 12; };
        s.mainContext = []() -> platform::gl::IGLContext* { return nullptr; };
        s.portalLanguage = [] { return 4; };
        s.portalOpen = [this](int language) { calls.push_back("portal open " + std::to_string(language)); };
        // The portal counts as open while portalFrames is above zero, and portalStep takes one
        // off, so the field sets how many steps the portal lives.
        s.portalIsOpen = [this] { return portalFrames > 0; };
        s.portalQuit = [this] { calls.push_back("portal quit"); };
        s.portalStep = [this] {
            calls.push_back("portal step");
            --portalFrames;
            return true;
        };
    }
    // Zero makes the portal closed as soon as the loop looks at it after opening. With 3, one draw
    // opens it, three draws step it and the fifth finds it closed.
    int portalFrames = 0;
    void toRunning() {
        movieEnded = true;
        // Four draws are exactly enough once the movie counts as ended: 0 to 2, 2 to 3, 3 to 4 and
        // 4 to 5. A fifth would already be a game frame and raise the step counts.
        for (int i = 0; i < 4; ++i) view.DrawView();
        // Drops the movie entry recorded on the way, so that a test's expected list starts at
        // state 5.
        calls.clear();
    }
};

// Screens with the main one and, when asked, an attached external one.
std::shared_ptr<platform::display::ScriptedDisplays> testScreens(bool external) {
    auto screens = std::make_shared<platform::display::ScriptedDisplays>(480, 320);
    // The second screen is registered in both cases; only connect makes it count as attached.
    const int tv = screens->addScreen("tv", {{1280, 720}});
    if (external) screens->connect(tv, false);
    return screens;
}

// An external display over those screens.
std::unique_ptr<ExternalDisplay> testExternalDisplay(bool connected) {
    auto display = std::make_unique<ExternalDisplay>();
    display->initWithContext(nullptr, testScreens(connected));
    return display;
}

} // namespace

TEST(MainLoop, StartsThroughTheMovieToRunning) {
    RecordedView r;
    // The draws below go 0, 2, 3, 3, 4, 5: state 3 holds until the movie has ended, and the pump
    // flag is raised only on entering 5.
    EXPECT_EQ(r.view.GetState(), 0);
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 2);
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 3);
    r.view.DrawView(); // the movie still plays
    EXPECT_EQ(r.view.GetState(), 3);
    r.movieEnded = true;
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 4);
    EXPECT_FALSE(r.view.GetPumpFlag());
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 5);
    EXPECT_TRUE(r.view.GetPumpFlag());
    EXPECT_TRUE(IsMainLoopRunning());
    // One entry proves two things: the waiting draw in state 3 does not open the movie again, and
    // no game frame runs before state 5 has been reached.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"movie data/QX_480x320.m4v"}));
}

TEST(MainLoop, ChoosesTheIntroMovieBySize) {
    // An attached external screen outweighs the view's own size: 480 x 320 with one gets the
    // 640_960 movie, while 320 x 480 without one gets the 480x320 movie. That is also the fallback
    // for sizes with no movie of their own, such as 800 x 600.
    const struct {
        int w, h;
        bool external;
        const char* movie;
    } cases[] = {{640, 960, false, "data/QX_640_960.m4v"},   {480, 320, true, "data/QX_640_960.m4v"},
                 {768, 1024, false, "data/QX_768x1024.m4v"}, {1536, 2048, false, "data/QX_768x1024.m4v"},
                 {320, 480, false, "data/QX_480x320.m4v"},   {800, 600, false, "data/QX_480x320.m4v"}};
    for (const auto& c : cases) {
        RecordedView r;
        r.view.Configure(c.w, c.h, 1, "", "1");
        // State 0 makes the external display over the process's screens.
        platform::display::setDisplayBackend(testScreens(c.external));
        r.view.DrawView();
        ASSERT_NE(r.view.GetExternalDisplay(), nullptr);
        EXPECT_EQ(IsExternalDisplayConnected(), c.external);
        // The external display exists after the first draw, so the movie can be chosen by it in
        // this second one.
        r.view.DrawView();
        EXPECT_STREQ(r.view.GetIntroMovie(), c.movie) << c.w << "x" << c.h;
    }
    // The backend is process-wide and would otherwise stay in place for later tests.
    platform::display::setDisplayBackend(nullptr);
    // The view sized the text-entry box; put back the phone's sides for other tests.
    TextEntryRequest::sScreenLongSide = 480;
    TextEntryRequest::sScreenShortSide = 320;
}

TEST(MainLoop, PortalAndPromotionStatesReturnToRunning) {
    const struct {
        void (*request)();
        int state;
        std::vector<int> links;
    } cases[] = {{RequestSocialPortal, 6, {}}, {RequestPromotionLinkTracked, 9, {0}}, {RequestPromotionLink, 10, {2}}};
    for (const auto& c : cases) {
        RecordedView r;
        r.toRunning();
        c.request();
        // The request changes the state at once, before another draw.
        EXPECT_EQ(r.view.GetState(), c.state);
        // Stops at the first return to state 5. One more draw would be a game frame and record an
        // update, which the count below must find to be zero.
        for (int i = 0; i < 3 && r.view.GetState() != 5; ++i) r.view.DrawView();
        EXPECT_EQ(r.view.GetState(), 5);
        EXPECT_TRUE(r.view.GetPumpFlag());
        EXPECT_EQ(r.links, c.links);
        EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "update"), 0);
    }
}

TEST(MainLoop, PortalStatesOpenRunWithoutGameFramesAndReturn) {
    RecordedView r;
    r.toRunning();
    r.portalFrames = 3;
    RequestSocialPortal();
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 7);
    for (int i = 0; i < 3; ++i) {
        r.view.DrawView();
        EXPECT_EQ(r.view.GetState(), 7);
    }
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 5);
    EXPECT_TRUE(r.view.GetPumpFlag());
    // no game state: the portal is closed by the loop
    EXPECT_EQ(r.calls, (std::vector<std::string>{"portal open 4", "portal step", "portal step", "portal step",
                                                 "portal quit"}));
    EXPECT_EQ(r.view.GetPortalSteps(), 3);
    // A portal step counts as a script step but not as a running step. The draws that open and
    // close the portal add nothing, hence exactly 3 more.
    EXPECT_EQ(r.view.GetScriptSteps(), r.view.GetRunningSteps() + 3);
}

TEST(MainLoop, ALaunchRequestClosesTheOpenPortal) {
    RecordedView r;
    r.toRunning();
    // Far more frames than the test draws, so the portal cannot close by itself and only the
    // launch flag can end it.
    r.portalFrames = 100;
    RequestSocialPortal();
    r.view.DrawView();
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 7);
    g_bRemoteLaunchPending = true;
    r.view.DrawView();
    EXPECT_EQ(r.view.GetState(), 5);
    EXPECT_EQ(r.calls.back(), "portal quit");
    // The second draw made the one step. The third saw the flag first and quit without stepping
    // again.
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "portal step"), 1);
    g_bRemoteLaunchPending = false;
}

TEST(MainLoop, RunningStepPresentsOnlyWhenAsked) {
    RecordedView r;
    r.toRunning();
    r.view.DrawView();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"create", "run", "update"}));
    r.calls.clear();
    // Requests raised during the update are served in the same frame, because presenting comes
    // after it.
    r.view.Services().updateApp = [&] {
        r.calls.push_back("update");
        RequestPresentMainScreen();
        RequestPresentExternalScreen(); // no external display: dropped
    };
    r.view.DrawView();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"create", "run", "update", "present"}));
    EXPECT_FALSE(IsPresentMainScreenRequested());
    // The external request is cleared even though nothing was presented for it, so it cannot fire
    // later when a display is attached.
    EXPECT_FALSE(IsPresentExternalScreenRequested());
}

TEST(MainLoop, FailedDeviceStepKeepsPresentRequests) {
    RecordedView r;
    r.toRunning();
    r.deviceOk = false;
    RequestPresentMainScreen();
    r.view.DrawView();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"create", "run"}));
    EXPECT_TRUE(IsPresentMainScreenRequested());
    r.deviceOk = true;
    r.view.DrawView();
    // No new request was made: the one left standing by the failed frame is served by the next
    // good one.
    EXPECT_EQ(r.calls.back(), "present");
}

TEST(MainLoop, InactiveRunningStepDoesNothing) {
    RecordedView r;
    r.toRunning();
    SetAppActive(false);
    r.view.DrawView();
    r.view.EventPump(); // no application object: nothing either
    EXPECT_TRUE(r.calls.empty());
    SetAppActive(true);
}

TEST(MainLoop, InactivePumpServesPlatformEventsUntilTheGameComesBack) {
    RecordedView r;
    r.toRunning();
    SetAppActive(false);
    int pending = 3;
    r.view.Services().pollPlatform = [&] {
        if (pending == 0) return false;
        r.calls.push_back("event");
        // Counting down from 3, the second call leaves 1 and activates the game. The third event
        // is still pending but is not polled in this tick.
        if (--pending == 1) SetAppActive(true); // the second event brings the game back
        return true;
    };
    const int64_t before = r.view.GetScriptSteps();
    r.view.EventPump();
    // The events stop at the one that made the game active; no update runs in that tick.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"event", "event"}));
    EXPECT_EQ(r.view.GetScriptSteps(), before + 1);
    EXPECT_EQ(r.view.GetRunningSteps(), 0);
    SetAppActive(true);
}

TEST(MainLoop, PumpServesEventsFirstThenDrawsAndSleeps) {
    RecordedView r;
    r.toRunning();
    int pending = 2, updates = 0;
    r.view.Services().pollPlatform = [&] {
        if (pending == 0) return false;
        --pending;
        r.calls.push_back("event");
        return true;
    };
    r.view.Services().updateApp = [&] {
        r.calls.push_back("update");
        // Something has to end the pump, and this does: the first update lets it go round again,
        // the second leads to the portal step that clears the flag. The sleep still follows that
        // last step.
        if (++updates == 2) RequestSocialPortal();
    };
    r.view.EventPump();
    // The second update asks for the portal; the step that opens it clears the pump flag and the
    // pump leaves.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"event", "event", "create", "run", "update", "sleep", "create",
                                                 "run", "update", "sleep", "portal open 4", "sleep"}));
    EXPECT_EQ(r.view.GetState(), 7);
    EXPECT_FALSE(r.view.GetPumpFlag());
}

TEST(MainLoop, PumpLeavesWhenTerminationIsRequested) {
    RecordedView r;
    r.toRunning();
    r.view.Services().updateApp = [&] {
        r.calls.push_back("update");
        app::RequestTermination();
    };
    r.view.EventPump();
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "update"), 1);
    app::ClearTerminationRequest();
}

TEST(MainLoop, StatusBarFollowsTheDeviceNotTheGameOrientation) {
    const struct {
        // Device 4 gives 3 and the other device values here give 4. The rows {4, 3} and {4, 4}
        // differ only in the game's orientation and both give 3.
        int device, game, statusBar;
    } cases[] = {{4, 3, 3}, {3, 4, 4}, {0, 4, 4}, {4, 4, 3}, {0, 0, 4}};
    for (const auto& c : cases) {
        RecordedView r;
        r.movieEnded = true;
        // Stops one draw short of running, because the status bar is set by the draw that goes
        // from 4 to 5. The orientations must be in place before it, and after the constructor,
        // which resets the game's.
        for (int i = 0; i < 3; ++i) r.view.DrawView();
        ASSERT_EQ(r.view.GetState(), 4);
        SetDeviceOrientation(c.device);
        SetCurrentGameOrientation(c.game);
        r.view.DrawView();
        EXPECT_EQ(GetStatusBarOrientation(), c.statusBar) << "device " << c.device << ", game " << c.game;
    }
    SetDeviceOrientation(0);
}

TEST(MainLoop, HighResolutionModelsCountTwoPixelsAPointInTheBoundsTheBoxAndTheMovie) {
    const std::string savedModel = platform::device::deviceModelName();
    const struct {
        const char* machine;
        float scale;
    } cases[] = {{"iPhone3,1", 2.f}, {"iPhone4,1", 2.f}, {"iPod4,1", 2.f}, {"iPad3,1", 2.f}, {"iPhone2,1", 1.f},
                 {"iPod3,1", 1.f},   {"iPad1,1", 1.f},   {"iPad2,1", 1.f}, {"Pixel7,1", 1.f}};
    for (const auto& c : cases) {
        // Must come before the view is made, since the scale factor is expected to be right
        // straight after construction.
        platform::device::setDeviceModelName(c.machine);
        RecordedView r;
        EXPECT_EQ(r.view.m_scaleFactor, c.scale) << c.machine;
        // A 960 x 640 pixel screen: its bounds in points, the game made at its pixels.
        r.view.Configure(960, 640, 1, "", "1");
        // At scale 2 the bounds are 480 x 320 points, at scale 1 they stay 960 x 640; the pixel
        // size below is the same in both.
        EXPECT_EQ(GetScreenLongSide(), static_cast<int>(960 / c.scale)) << c.machine;
        EXPECT_EQ(GetScreenShortSide(), static_cast<int>(640 / c.scale)) << c.machine;
        EXPECT_EQ(r.view.GetPixelWidth(), 960) << c.machine;
        EXPECT_EQ(r.view.GetPixelHeight(), 640) << c.machine;
        // The typing box the menus ask for lies centred on the pixel screen at any scale.
        TextEntryRequest request;
        CCustomEditBox box(request.x, request.y, request.width, request.height, GetScreenLongSide(),
                           GetScreenShortSide(), false, false);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        EditBoxPixelFrame(&box, r.view.m_scaleFactor, left, top, right, bottom);
        // The edges add up to the full width only when the box is centred, with its middle at
        // pixel 480.
        EXPECT_EQ(left + right, 960) << c.machine;
        EXPECT_EQ(right - left, static_cast<int>(request.width * c.scale)) << c.machine;
        EXPECT_EQ(bottom - top, static_cast<int>(request.height * c.scale)) << c.machine;
        // A window's pixel is half a point on these models.
        EXPECT_EQ(r.view.PointOfPixel(300.f), 300.f / c.scale) << c.machine;
        // An odd pixel shows that points are not rounded: 301 becomes 150.5 at scale 2 and comes
        // back as 301.
        EXPECT_EQ(r.view.PixelOfPoint(r.view.PointOfPixel(301.f)), 301.f) << c.machine;
        // The intro movie goes by pixels: 960 x 640 is none of the named sizes.
        r.toRunning();
        EXPECT_STREQ(r.view.GetIntroMovie(), "data/QX_480x320.m4v") << c.machine;
        r.view.Resize(1280, 720);
        EXPECT_EQ(GetScreenLongSide(), static_cast<int>(1280 / c.scale)) << c.machine;
        EXPECT_EQ(TextEntryRequest::sScreenShortSide, static_cast<int>(720 / c.scale)) << c.machine;
        EXPECT_EQ(r.view.GetPixelWidth(), 1280) << c.machine;
    }
    // A 640 x 960 screen is the retina phone's at both scales: its bounds are 320 x 480 points there.
    platform::device::setDeviceModelName("iPhone3,1");
    {
        RecordedView r;
        r.view.Configure(640, 960, 1, "", "1");
        // The sides are sorted by length, not by argument order: the width of 640 is the shorter
        // one and gives 320 points.
        EXPECT_EQ(GetScreenShortSide(), 320);
        // Without an external screen, the 640_960 movie can only come from the view's size in
        // pixels.
        platform::display::setDisplayBackend(testScreens(false));
        r.view.DrawView();
        r.view.DrawView();
        EXPECT_STREQ(r.view.GetIntroMovie(), "data/QX_640_960.m4v");
        platform::display::setDisplayBackend(nullptr);
    }
    platform::device::setDeviceModelName(savedModel);
    TextEntryRequest::sScreenLongSide = 480;
    TextEntryRequest::sScreenShortSide = 320;
}

TEST(MainLoop, RotationRecordsTheDeviceOrientation) {
    const std::string savedModel = platform::device::deviceModelName();
    platform::device::setDeviceModelName("iPhone3,1");
    // Zero is the starting value that makes the next notification count as the first.
    SetCurrentGameOrientation(0);
    SetDeviceOrientation(0);
    DidRotate(4); // the first notification leaves the game in landscape 3
    EXPECT_EQ(GetDeviceOrientation(), 4);
    EXPECT_EQ(GetCurrentGameOrientation(), 3);
    DidRotate(3);
    EXPECT_EQ(GetDeviceOrientation(), 3);
    SetDeviceOrientation(0);
    platform::device::setDeviceModelName(savedModel);
}

TEST(MainLoop, LoadingFramePresentsBothScreensThenClearsDepthAndStencil) {
    const struct {
        bool main, external, connected;
        std::vector<std::string> calls;
    } cases[] = {
        {true, true, true, {"run", "present", "external", "clear", "sleep"}},
        {true, true, false, {"run", "present", "clear", "sleep"}},
        {false, true, true, {"run", "external", "clear", "sleep"}},
        {false, false, true, {"run", "clear", "sleep"}},
    };
    for (const auto& c : cases) {
        RecordedView r;
        // No draw happens in this test, so state 0 never makes the external display and the test
        // has to hand one over.
        r.view.SetExternalDisplay(testExternalDisplay(c.connected));
        if (c.main) RequestPresentMainScreen();
        if (c.external) RequestPresentExternalScreen();
        PresentLoadingFrame();
        // Clear and sleep come even when nothing was requested; a request for a display that is
        // not connected is dropped but still cleared.
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_FALSE(IsPresentMainScreenRequested());
        EXPECT_FALSE(IsPresentExternalScreenRequested());
    }
    // A failed device step presents nothing and keeps the requests.
    RecordedView r;
    r.deviceOk = false;
    RequestPresentMainScreen();
    PresentLoadingFrame();
    // Unlike a frame with nothing to present, a failed one also skips the clear and the sleep.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"run"}));
    EXPECT_TRUE(IsPresentMainScreenRequested());
    r.deviceOk = true;
    PresentLoadingFrame();
    EXPECT_FALSE(IsPresentMainScreenRequested());
}

TEST(MainLoop, SystemVersionNumberIsTheLargerOfWholeAndFirstPart) {
    // The text is read as a whole number and as the part up to a second dot, and the larger wins.
    // So 5.10.0 gives 5.1, below 5.2, and -2.5 gives -2 because -2 is larger than -2.5.
    const struct {
        const char* text;
        float number;
    } cases[] = {{"4.3.5", 4.3f},  {"6.1.0-18-amd64", 6.1f}, {"12", 12.f},  {"5.10.0", 5.1f},
                 {"10.0", 10.f},   {"-2.5", -2.f},          {"abc", 0.f},  {"", 0.f},
                 {".5", 0.5f},     {"3.", 3.f},             {" 7.2", 7.2f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(SystemVersionNumberFromText(c.text), c.number) << c.text;
    EXPECT_FLOAT_EQ(SystemVersionNumberFromText(nullptr), 0.f);
    EXPECT_GT(GetSystemVersionNumber(), 0.f) << "the kernel release of this machine";
}

TEST(MainLoop, ModelIdsFollowTheMachineName) {
    // The number after the comma can matter: iPad2,3 is 11, but iPad2,4 shares 12 with iPad3,6. A
    // name of no known family, or an empty one, gives -1.
    const struct {
        const char* name;
        int id;
    } cases[] = {{"iPhone1,1", 0}, {"iPhone3,3", 3}, {"iPhone4,2", 13}, {"iPhone9,9", 4}, {"iPod4,1", 9},
                 {"iPod7,1", 10},  {"iPad1,1", 7},   {"iPad2,3", 11},   {"iPad3,6", 12},  {"iPad2,4", 12},
                 {"Pixel", -1},    {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(ModelIdFromName(c.name), c.id) << c.name;
}

}  // namespace main_loop_test
