// The external display's states and decisions over scripted screens, without drawing: creation
// with a screen attached, connects and disconnects that change nothing, the mode choice, the
// tracking values with the connected time, the notifications and their order, flush, and the
// render-target cell of a driver that makes no render targets.
#include "app/ExternalDisplay.h"

#include "platform/display/Display.h"
#include "platform/notify/NotificationCenter.h"
#include "profile/GameTracking.h"

#include "video/CNullDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace external_display_test {

using platform::display::Mode;
using platform::display::ScriptedDisplays;
using platform::notify::NotificationCenter;

// The two notifications the display posts, recorded with what the display showed at that time.
struct Posts {
    struct Seen {
        std::string name;
        bool connected;
        bool hadView;
        bool hadTarget;
    };
    // Filled in the order of posting, so an index is also the place of a post: in a test that
    // connects and then disconnects, seen[0] is the connect and seen[1] the disconnect.
    std::vector<Seen> seen;
    // Null until a test sets it. The && chains in the recorder then yield false for all three
    // flags, so a test that only counts posts can leave it unset.
    const ExternalDisplay* display = nullptr;
    uint64_t tokens[2] = {};

    Posts() {
        // The recorder keeps this object's address, so a Posts has to stay where it was built
        // until its destructor has removed both observers.
        auto record = [this](const std::string& name) {
            seen.push_back({name, display && display->isConnected(), display && display->view(),
                            display && display->zorvikRenderTarget()});
        };
        tokens[0] = NotificationCenter::defaultCenter().addObserver(kExternalDisplayDidConnectNotification, record);
        tokens[1] = NotificationCenter::defaultCenter().addObserver(kExternalDisplayDidDisconnectNotification, record);
    }
    ~Posts() {
        // The default center outlives the test. An observer left in it would write into the
        // destroyed vector at the next post.
        for (uint64_t t : tokens) NotificationCenter::defaultCenter().removeObserver(t);
    }
};

// Values of the recorded tracking events as numbers.
std::vector<std::vector<int64_t>> trackedValues(const TrackingRecorder& recorder) {
    std::vector<std::vector<int64_t>> out;
    for (const TrackingRecorder::Call& call : recorder.Calls()) {
        // The event id and priority are checked here for each call, so the tests compare nothing
        // but the values. EXPECT lets the loop go on, and the returned rows still match the calls
        // one to one.
        EXPECT_EQ(call.eventId, kExternalDisplayEvent);
        EXPECT_EQ(call.priority, 0);
        std::vector<int64_t> values;
        // Reads the member that belongs to the value's kind. Signed and unsigned values end up in
        // one signed type, and a whole row compares in a single expectation.
        for (const kvot::EventValue& v : call.values)
            values.push_back(v.kind == kvot::EventValue::Kind::UInt ? static_cast<int64_t>(v.u) : v.i);
        out.push_back(values);
    }
    return out;
}

struct Rig {
    // Declared before the display and therefore destroyed after it, so the display never outlives
    // the screens it was initialised with.
    std::shared_ptr<ScriptedDisplays> screens = std::make_shared<ScriptedDisplays>(480, 320);
    ExternalDisplay display;
    uint64_t clock = 1000;

    // The lambda reads clock at each call, so a test moves time by assigning the field. It
    // captures this, which ties the display's clock to the Rig's address.
    Rig() { display.clockMicroseconds = [this] { return clock; }; }
    // A failed ASSERT returns from this helper only. The calling test goes on with a display that
    // is not initialised, and its own expectations then fail as well.
    void init() { ASSERT_TRUE(display.initWithContext(nullptr, screens)); }
    // The layer's notification for a change of the screens.
    void attach(int id) {
        // The list of screens changes first and the post follows, because the display looks at the
        // list while it handles the notification. In the other order it would still see the old
        // screens.
        screens->connect(id, false);
        NotificationCenter::defaultCenter().post(platform::display::kScreenDidConnectNotification);
    }
    void detach(int id) {
        screens->disconnect(id, false);
        NotificationCenter::defaultCenter().post(platform::display::kScreenDidDisconnectNotification);
    }
};

TEST(ExternalDisplay, CreatedWithAScreenAttachedItConnectsBeforeObserving) {
    Rig rig;
    const int tv = rig.screens->addScreen("tv", {{1024, 768}});
    rig.screens->connect(tv, false);
    Posts posts;
    posts.display = &rig.display;
    // A count that will not occur by itself: if the observer below never ran, 99 would remain and
    // the later comparison with 0 would fail.
    std::size_t observersAtPost = 99;
    // Has to be registered before init, since the connect is posted during that call. The count it
    // takes shows whether the display was already observing the screens at that moment.
    const uint64_t token = NotificationCenter::defaultCenter().addObserver(
        kExternalDisplayDidConnectNotification, [&](const std::string&) {
            observersAtPost = NotificationCenter::defaultCenter().observerCount(
                platform::display::kScreenDidConnectNotification);
        });
    TrackingRecorder tracking;
    rig.init();
    // Removed before the first ASSERT, which may leave the test early. The lambda refers to a
    // local variable and must not stay in the center after this function.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(rig.display.isConnected());
    ASSERT_EQ(posts.seen.size(), 1u);
    EXPECT_EQ(posts.seen[0].name, kExternalDisplayDidConnectNotification);
    EXPECT_TRUE(posts.seen[0].connected);
    EXPECT_TRUE(posts.seen[0].hadView);
    EXPECT_FALSE(posts.seen[0].hadTarget) << "no driver yet";
    EXPECT_EQ(observersAtPost, 0u) << "posted from inside the initialiser, before observing";
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(platform::display::kScreenDidConnectNotification), 1u);
    EXPECT_EQ(rig.display.screenId(), tv);
    EXPECT_FALSE(rig.display.window()->hidden());
    EXPECT_EQ(rig.display.window()->screen(), tv);
    EXPECT_EQ(trackedValues(tracking).size(), 1u);
}

TEST(ExternalDisplay, CreatedWithOnlyTheMainScreenItWaitsHiddenForAConnect) {
    Rig rig;
    const int tv = rig.screens->addScreen("tv", {{1280, 720}, {1920, 1080}});
    rig.init();
    EXPECT_FALSE(rig.display.isConnected());
    EXPECT_EQ(rig.display.view(), nullptr);
    EXPECT_TRUE(rig.display.window()->hidden());
    EXPECT_EQ(rig.display.window()->screen(), -1);
    rig.attach(tv);
    EXPECT_TRUE(rig.display.isConnected());
    EXPECT_FALSE(rig.display.isAirplay());
    // The observers go with the display.
    { ExternalDisplay gone; ASSERT_TRUE(gone.initWithContext(nullptr, rig.screens)); }
    // One observer is left, the rig's own. The display in the block above added another, and its
    // destructor took it away again.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(platform::display::kScreenDidConnectNotification), 1u);
}

TEST(ExternalDisplay, ConnectsAndDisconnectsThatChangeNothingTrackNothing) {
    const struct {
        const char* what;
        bool startConnected;
        // A plain function pointer, so the case lambdas capture nothing and receive the rig and
        // the screen ids as arguments.
        void (*act)(Rig&, int tv, int pad);
    } cases[] = {
        {"a second connect while connected", true, [](Rig& r, int, int pad) { r.attach(pad); }},
        {"a connect with only the main screen", false,
         [](Rig&, int, int) { NotificationCenter::defaultCenter().post(platform::display::kScreenDidConnectNotification); }},
        {"a disconnect while another external screen remains", true,
         [](Rig& r, int, int pad) {
             // The pad joins the list without a notification. The display hears a single
             // disconnect, at a time when one external screen is gone and another is there.
             r.screens->connect(pad, false);
             r.detach(1);
         }},
        {"a disconnect while disconnected", false,
         [](Rig&, int, int) { NotificationCenter::defaultCenter().post(platform::display::kScreenDidDisconnectNotification); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const int tv = rig.screens->addScreen("tv", {{1024, 768}});
        const int pad = rig.screens->addScreen("pad", {{800, 600}});
        // The third case detaches screen 1 by its literal number, so the first screen added must
        // have been given that id.
        ASSERT_EQ(tv, 1);
        if (c.startConnected) rig.screens->connect(tv, false);
        rig.init();
        // The state is taken after init and compared after the act, so the same checks serve cases
        // that start connected and cases that start disconnected. The view is compared by address:
        // it must be the same object, not a rebuilt one.
        const bool connected = rig.display.isConnected();
        const EAGLViewEx* view = rig.display.view();
        const int screen = rig.display.screenId();
        // Both recorders start after init. In the cases that begin connected, the connect made
        // during init would otherwise be counted.
        Posts posts;
        TrackingRecorder tracking;
        c.act(rig, tv, pad);
        EXPECT_EQ(rig.display.isConnected(), connected);
        EXPECT_EQ(rig.display.view(), view);
        EXPECT_EQ(rig.display.screenId(), screen);
        EXPECT_TRUE(tracking.Calls().empty());
        EXPECT_TRUE(posts.seen.empty());
    }
}

// The number of modes decides the kind: none or one gives wireless, two or more give cable. Of
// several modes the first of 1280 x 720 is selected, so {800 x 600, 1280 x 720, 1920 x 1080} ends
// on mode 1. Without such a mode the view is 0 x 0 and the screen's mode is left alone, yet the
// display still counts as connected.
TEST(ExternalDisplay, ModeChoiceByTheScreensModes) {
    const struct {
        const char* what;
        std::vector<Mode> modes;
        bool airplay;
        int width, height;
        int currentMode; // the screen's mode afterwards (-1: left as it was)
    } cases[] = {
        {"one mode: the wireless kind at its size", {{1024, 768}}, true, 1024, 768, 0},
        {"one mode of 1280 x 720", {{1280, 720}}, true, 1280, 720, 0},
        {"several modes with 1280 x 720", {{800, 600}, {1280, 720}, {1920, 1080}}, false, 1280, 720, 1},
        {"the first 1280 x 720 counts", {{1280, 720}, {1280, 720}}, false, 1280, 720, 0},
        {"several modes without 1280 x 720", {{800, 600}, {1920, 1080}}, false, 0, 0, -1},
        {"no mode at all", {}, true, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const int tv = rig.screens->addScreen("tv", c.modes);
        rig.init();
        TrackingRecorder tracking;
        rig.attach(tv);
        ASSERT_TRUE(rig.display.isConnected());
        EXPECT_EQ(rig.display.isAirplay(), c.airplay);
        ASSERT_NE(rig.display.view(), nullptr);
        EXPECT_EQ(rig.display.view()->frameWidth(), c.width);
        EXPECT_EQ(rig.display.view()->frameHeight(), c.height);
        // Entry 0 is the main screen, so the screen added by this test is entry 1.
        EXPECT_EQ(rig.screens->screens()[1].currentMode, c.currentMode);
        ASSERT_EQ(trackedValues(tracking).size(), 1u);
        EXPECT_EQ(trackedValues(tracking)[0][1], c.airplay ? kExternalDisplayWireless : kExternalDisplayCable);
    }
}

TEST(ExternalDisplay, TracksConnectAndDisconnectWithTheConnectedTime) {
    const struct {
        const char* what;
        std::vector<Mode> modes;
        uint64_t connectAt, disconnectAt;
        int64_t kind, connectedTime;
    } cases[] = {
        {"wireless for 2.5 s", {{1024, 768}}, 5'000'000, 7'500'000, kExternalDisplayWireless, 2'500'000},
        {"cable for no time", {{640, 480}, {1280, 720}}, 42, 42, kExternalDisplayCable, 0},
        {"over the 32-bit wrap", {{1024, 768}}, 0xFFFFFF00u, 0x100000100ull, kExternalDisplayWireless, 0x200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const int tv = rig.screens->addScreen("tv", c.modes);
        rig.init();
        Posts posts;
        posts.display = &rig.display;
        TrackingRecorder tracking;
        rig.clock = c.connectAt;
        rig.attach(tv);
        // The expected connect time is the low 32 bits of the clock. In the wrap case the connect
        // is at 0xFFFFFF00 and the disconnect at 0x100000100, whose low half is 0x100. Subtracted
        // in 32 bits, 0x100 - 0xFFFFFF00 gives 0x200, the 512 microseconds that really passed.
        EXPECT_EQ(rig.display.connectTime(), static_cast<uint32_t>(c.connectAt));
        rig.clock = c.disconnectAt;
        rig.detach(tv);
        // Each row holds the action, the kind of screen, a zero and the connected time. The
        // connect row has time 0, and the disconnect row repeats the kind, although isAirplay is
        // already false once the disconnect is done.
        EXPECT_EQ(trackedValues(tracking),
                  (std::vector<std::vector<int64_t>>{{kExternalDisplayConnected, c.kind, 0, 0},
                                                     {kExternalDisplayDisconnected, c.kind, 0, c.connectedTime}}));
        // The disconnect is posted first, while the view still exists; after it all is gone.
        ASSERT_EQ(posts.seen.size(), 2u);
        EXPECT_EQ(posts.seen[1].name, kExternalDisplayDidDisconnectNotification);
        EXPECT_TRUE(posts.seen[1].connected);
        EXPECT_TRUE(posts.seen[1].hadView);
        EXPECT_FALSE(rig.display.isConnected());
        EXPECT_FALSE(rig.display.isAirplay());
        EXPECT_EQ(rig.display.view(), nullptr);
        EXPECT_EQ(rig.display.zorvikRenderTarget(), nullptr);
        EXPECT_TRUE(rig.display.window()->hidden());
        EXPECT_EQ(rig.display.window()->screen(), -1);
    }
}

TEST(ExternalDisplay, FlushPresentsOnlyWhileConnected) {
    Rig rig;
    int presented = 0;
    // Counts the frames and returns true each time, as the count is at least 1 after the
    // increment.
    rig.screens->setPresenter([&](const platform::display::PresentedFrame&) { return ++presented > 0; });
    const int tv = rig.screens->addScreen("tv", {{1280, 720}});
    rig.init();
    rig.display.flush();
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(rig.display.window()->presentCount(), 0);
    rig.attach(tv);
    rig.display.flush();
    EXPECT_EQ(presented, 1);
    rig.detach(tv);
    rig.display.flush();
    EXPECT_EQ(presented, 1);
    // The window keeps its count over the disconnect. Still at 1, it shows that the flush after
    // the detach did not reach the window either.
    EXPECT_EQ(rig.display.window()->presentCount(), 1);
}

TEST(ExternalDisplay, ADriverWithoutRenderTargetsFillsTheCellWithNothing) {
    // Declared outside the loop, so it outlives both rigs and the plain pointer a display stores
    // to it.
    zorvik::video::CNullDriver driver(nullptr, zorvik::core::dimension2di(480, 320));
    // The cell can come about in two orders: a driver stored earlier is used at the connect, or a
    // driver set while connected is used at once. Both must end in the same state.
    for (const bool driverFirst : {true, false}) {
        SCOPED_TRACE(driverFirst ? "driver before the connect" : "driver while connected");
        Rig rig;
        const int tv = rig.screens->addScreen("tv", {{1280, 720}});
        rig.init();
        if (driverFirst) {
            rig.display.setZorvikDriver(&driver);
            EXPECT_EQ(rig.display.zorvikRenderTarget(), nullptr) << "stored only while disconnected";
            rig.attach(tv);
        } else {
            rig.attach(tv);
            EXPECT_EQ(rig.display.zorvikRenderTarget(), nullptr);
            rig.display.setZorvikDriver(&driver);
        }
        EXPECT_EQ(rig.display.driver(), &driver);
        ASSERT_NE(rig.display.zorvikRenderTarget(), nullptr);
        // The cell and its content are separate. The outer pointer is set because the display
        // tried to make a target; the pointer inside is null because this driver made none.
        EXPECT_EQ(rig.display.zorvikRenderTarget()->get(), nullptr);
        // Taking the driver away clears the stored driver but leaves the existing cell. The cell
        // goes with the disconnect below.
        rig.display.setZorvikDriver(nullptr);
        EXPECT_EQ(rig.display.driver(), nullptr);
        ASSERT_NE(rig.display.zorvikRenderTarget(), nullptr) << "a null driver makes nothing new";
        rig.detach(tv);
        EXPECT_EQ(rig.display.zorvikRenderTarget(), nullptr);
    }
}

} // namespace external_display_test
