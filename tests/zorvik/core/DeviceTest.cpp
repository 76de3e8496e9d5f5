// The engine device: event delivery, main-thread tasks, version check, shutdown order, the
// cleanup registry, and the Linux device with the null driver and with OpenGL ES 2.0 on Mesa.
#include "CCursorControl.h"
#include "CEngineObjectFactory.h"
#include "CLinuxDevice.h"
#include "COSInfo.h"
#include "support/TestSupport.h"
#include "collada/AnimationStreamingManager.h"
#include "collada/CResFileManager.h"
#include "gui/CGUIEnvironment.h"
#include "io/CFileSystem.h"
#include "os.h"
#include "platform/device/GLView.h"
#include "scene/CSceneManager.h"
#include "video/CGLSLShaderManager.h"
#include "video/CNullDriver.h"
#include "video/IVideoDriver.h"
#include "zorvikCleanup.h"
#include "zorvikTask.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace device_test {

using namespace zorvik;

namespace {

// One log shared by the receivers and by the destructors of the fakes, so a single comparison
// checks the order across all of them. Tests clear it after building a device, which keeps marks
// from the setup out of the comparison.
std::vector<std::string> g_trace;

// The key number serves as a label for the event: keyOf reads it back when a receiver writes its
// mark. The other fields are the same for each event.
SEvent keyEvent(u32 key) {
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput = {0, key, true, false, false};
    return e;
}

u32 keyOf(const SEvent& e) { return e.KeyInput.Key; }

// Receivers record "<who>:<key>" and consume the keys they are told to.
struct RecordingReceiver : IEventReceiver {
    // Keys for which OnEvent returns true, which ends the delivery of that event.
    std::vector<u32> consume;
    // Set after the device exists, since the device needs the receiver in its creation parameters
    // first. While it is null, key 9 is an ordinary key.
    IDevice* postTo = nullptr;
    bool OnEvent(const SEvent& e) override {
        // The mark is written before the nested post and before the decision to consume, so the
        // trace shows each delivery whatever its outcome.
        g_trace.push_back("user:" + std::to_string(keyOf(e)));
        // Key 9 posts key 10 while being delivered.
        if (keyOf(e) == 9 && postTo) postTo->postEvent(keyEvent(10));
        for (u32 k : consume)
            if (k == keyOf(e)) return true;
        return false;
    }
};

// Stands in for the GUI environment without a driver, file system or OS operator. It records the
// events it is offered and its own destruction, and consumes only the listed keys.
struct FakeGUI : gui::CGUIEnvironment {
    FakeGUI() : gui::CGUIEnvironment(nullptr, nullptr, nullptr) {}
    std::vector<u32> consume;
    // Keeps what the device passed in, without owning it, so a test can compare it with the
    // receiver from the creation parameters.
    IEventReceiver* user = nullptr;
    ~FakeGUI() override { g_trace.push_back("gui"); }
    bool postEventFromUser(const SEvent& e) override {
        g_trace.push_back("gui:" + std::to_string(keyOf(e)));
        for (u32 k : consume)
            if (k == keyOf(e)) return true;
        return false;
    }
    void setUserEventReceiver(IEventReceiver* r) override { user = r; }
};

// The name tells the device's own scene manager from a separate one that receives input. Both
// consume each event that reaches them, so a scene mark is the last one for its event.
struct FakeScene : scene::CSceneManager {
    std::string name;
    FakeScene(const std::string& n, io::IFileSystem* fs) : scene::CSceneManager(nullptr, fs), name(n) {}
    ~FakeScene() override {
        // A derived destructor's body runs before the members and the base are destroyed, so this
        // mark stands for the moment when destruction begins, and name can still be read.
        g_trace.push_back(name);
        // The resource-file manager still exists when the scene manager goes.
        if (name == "scene" && collada::CResFileManager::getInstance()) g_trace.push_back("resfiles-alive");
    }
    bool OnEvent(const SEvent& e) override {
        g_trace.push_back(name + ":" + std::to_string(keyOf(e)));
        return true;
    }
};

struct FakeFileSystem : io::CFileSystem {
    ~FakeFileSystem() override {
        g_trace.push_back("filesystem");
        // A live count of zero here shows that the device was taken off the count before its file
        // system was released.
        if (getLiveDeviceCount() == 0) g_trace.push_back("cleanup-done");
    }
};

// Needs its device at construction, so TestDevice creates it from within its own constructor.
struct FakeDriver : video::CNullDriver {
    explicit FakeDriver(IDevice* d) : video::CNullDriver(d, core::dimension2di(8, 8)) {}
    ~FakeDriver() override { g_trace.push_back("driver"); }
};

struct FakeCursor : CCursorControl {
    FakeCursor() : CCursorControl(8, 8, nullptr) {}
    ~FakeCursor() override { g_trace.push_back("cursor"); }
};

struct FakeOSInfo : COSInfo {
    FakeOSInfo() : COSInfo(core::stringw(L"test")) {}
    ~FakeOSInfo() override {
        g_trace.push_back("osinfo");
        // By the time the OS operator goes, both the resource-file manager and the streaming
        // manager must be gone. The extra mark appears only if neither instance is left.
        if (!collada::CResFileManager::getInstance() && !AnimationStreamingManager::getInstance())
            g_trace.push_back("managers-gone");
    }
};

// Makes the recording file system, GUI environment and scene manager.
struct RecordingFactory : CEngineObjectFactory {
    // Must be set before the device is constructed, because the GUI environment is requested
    // during construction.
    bool makeGUI = true;
    // Not owned. It is replaced each time a GUI environment is requested, is null when makeGUI is
    // false, and must not be used after the device is dropped.
    FakeGUI* lastGUI = nullptr;
    // The newest factory is the active one: a default one takes over again, kept to the end.
    ~RecordingFactory() override {
        // The default factory has to outlive this destructor because the engine goes on using it.
        // The vector gains one entry for each RecordingFactory destroyed and gives none up before
        // the program ends.
        static std::vector<std::unique_ptr<CEngineObjectFactory>> defaults;
        defaults.push_back(std::make_unique<CEngineObjectFactory>());
    }
    void createFileSystem(io::IFileSystem*& out) override { out = new FakeFileSystem(); }
    scene::ISceneManager* createSceneManager(video::IVideoDriver*, io::IFileSystem* fs, gui::ICursorControl*,
                                             gui::IGUIEnvironment*) override {
        return new FakeScene("scene", fs);
    }
    gui::IGUIEnvironment* createGUIEnvironment(io::IFileSystem*, video::IVideoDriver*, IOSOperator*) override {
        // Returning null is a valid answer: the device then runs without a GUI and passes events
        // on to the scene manager.
        lastGUI = makeGUI ? new FakeGUI() : nullptr;
        return lastGUI;
    }
};

// The base device with recording platform operations.
struct TestDevice : IDevice {
    bool running = true;
    // The platform objects come before createGuiAndScene because the factory calls receive the
    // driver, the cursor control and the OS operator as arguments. The test keeps no pointers to
    // these objects: the device releases them when it shuts down, which is what the shutdown test
    // observes.
    explicit TestDevice(const SDeviceCreationParameters& p, bool withPlatformObjects = false) : IDevice(p) {
        if (withPlatformObjects) {
            setOSOperator(new FakeOSInfo());
            setCursorControl(new FakeCursor());
            setVideoDriver(new FakeDriver(this));
        }
        createGuiAndScene();
    }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override { running = false; }
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return running; }
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace.clear();
        // Installed before a test builds its device, so messages logged during construction are
        // recorded too. TearDown takes it out again even when an ASSERT ended the test early.
        m_logger.install();
    }
    void TearDown() override { m_logger.uninstall(); }
    qxtest::RecordingLogger m_logger;
};

} // namespace

// Delivery stops at the first receiver that returns true, so each expected list ends with the one
// that consumed the event. With a separate input scene manager the device's own one sees nothing,
// hence input:1 and no scene:1.
TEST_F(DeviceTest, DeliversEventsToUserThenGUIThenSceneManager) {
    struct Case {
        const char* name;
        bool withUser;
        bool withGUI;
        bool inputScene;
        std::vector<u32> userConsumes;
        std::vector<u32> guiConsumes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"user consumes", true, true, false, {1}, {}, {"user:1"}},
        {"gui consumes", true, true, false, {}, {1}, {"user:1", "gui:1"}},
        {"nobody consumes", true, true, false, {}, {}, {"user:1", "gui:1", "scene:1"}},
        {"no user, no gui", false, false, false, {}, {}, {"scene:1"}},
        {"input scene manager", true, false, true, {}, {}, {"user:1", "input:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructing the factory makes it the active one, so it has to exist before the device.
        // It and the receiver are declared first and outlive the device, which is dropped at the
        // end of each case.
        RecordingFactory factory;
        factory.makeGUI = c.withGUI;
        RecordingReceiver user;
        user.consume = c.userConsumes;
        SDeviceCreationParameters p;
        p.eventReceiver = c.withUser ? &user : nullptr;
        auto* device = new TestDevice(p);
        if (factory.lastGUI) {
            factory.lastGUI->consume = c.guiConsumes;
            // The device hands its user receiver to the GUI environment, and hands on null when
            // there is none.
            EXPECT_EQ(factory.lastGUI->user, p.eventReceiver);
        }
        FakeScene* input = nullptr;
        if (c.inputScene) {
            input = new FakeScene("input", device->getFileSystem());
            device->setInputReceivingSceneManager(input);
            // The device holds its own reference by now. Dropping this one leaves the device as
            // the sole owner, so the scene manager goes when the device does.
            input->drop();
        }
        g_trace.clear();
        device->postEvent(keyEvent(1));
        EXPECT_TRUE(device->run());
        EXPECT_EQ(g_trace, c.expected);
        EXPECT_EQ(device->getQueuedEventCount(), 0u);
        device->drop();
    }
}

TEST_F(DeviceTest, DeliversInQueueOrderIncludingEventsPostedDuringDelivery) {
    RecordingFactory factory;
    factory.makeGUI = false;
    RecordingReceiver user;
    // The user consumes all the keys in play, so no scene marks get between the ones compared
    // below.
    user.consume = {1, 9, 10, 2};
    SDeviceCreationParameters p;
    p.eventReceiver = &user;
    auto* device = new TestDevice(p);
    user.postTo = device;
    g_trace.clear();
    device->postEvent(keyEvent(1));
    device->postEvent(keyEvent(9));
    device->postEvent(keyEvent(2));
    device->run();
    // Key 10 is posted while 9 is being delivered and joins the end of the queue, behind 2 which
    // was already waiting. It is still delivered within the same run call.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"user:1", "user:9", "user:2", "user:10"}));
    device->drop();
}

TEST_F(DeviceTest, RunWithEmptyQueueRunsOneMainThreadTaskAndAnswersThePlatformStep) {
    RecordingFactory factory;
    auto* device = new TestDevice(SDeviceCreationParameters{});
    auto& queue = task::CTaskQueue::instance();
    // The task queue is one instance for the whole process, so a quit state from earlier use would
    // carry over into this test.
    if (queue.hasQuit()) queue.reset();
    int runs = 0;
    struct Count final : task::SFunction {
        int& n;
        explicit Count(int& r) : n(r) {}
        void run() override { ++n; }
    };
    // Both tasks are locals, so they have to be finished before the test returns. The two run
    // calls below see to that, one task each.
    task::CFunctionTask first(new Count(runs), task::MainThreadConsumerMask, false);
    task::CFunctionTask second(new Count(runs), task::MainThreadConsumerMask, false);
    first.push();
    second.push();
    g_trace.clear();
    EXPECT_TRUE(device->run());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(g_trace.empty());
    device->requestClose();
    // A requested close changes the answer to false but does not skip the work: the second task
    // still runs in this call.
    EXPECT_FALSE(device->run());
    EXPECT_EQ(runs, 2);
    // The device stays usable after closing.
    EXPECT_NE(device->getSceneManager(), nullptr);
    device->drop();
}

TEST_F(DeviceTest, WarnsOnceWhenTheApplicationVersionDiffers) {
    struct Case {
        const char* version;
        int warnings;
    };
    for (const Case& c : {Case{"0.1.0.2", 0}, Case{"0.1.0.3", 1}, Case{"", 1}}) {
        SCOPED_TRACE(c.version);
        RecordingFactory factory;
        // The logger is shared by the cases, so lines from an earlier device would otherwise add
        // to the counts.
        m_logger.clear();
        SDeviceCreationParameters p;
        p.sdkVersion = c.version;
        auto* device = new TestDevice(p);
        EXPECT_TRUE(m_logger.contains("Zorvik Engine version 0.1.0.2"));
        int warnings = 0;
        // Counting by level catches any other warning as well. The exact text is checked
        // separately below.
        for (const auto& line : m_logger.lines()) warnings += line.level == ELL_WARNING ? 1 : 0;
        EXPECT_EQ(warnings, c.warnings);
        if (c.warnings)
            EXPECT_EQ(m_logger.count(std::string("Warning: The library version of the Zorvik Engine (0.1.0.2) does not "
                                                 "match the version the application was compiled with (") +
                                     c.version + "). This may cause problems."),
                      1);
        // A different version is reported but not fatal: the device is built in full either way.
        EXPECT_NE(device->getSceneManager(), nullptr);
        EXPECT_NE(device->getTimer(), nullptr);
        device->drop();
    }
    EXPECT_TRUE(IDevice::checkEngineVersion("0.1.0.2"));
    // A null version counts as a mismatch, like the empty string in the cases above.
    EXPECT_FALSE(IDevice::checkEngineVersion(nullptr));
}

TEST_F(DeviceTest, ShutsDownInTheFixedOrder) {
    RecordingFactory factory;
    // Taken before the device is built. If another device is alive, the count does not reach zero
    // at the end and the last mark is not expected.
    const bool noneAlive = getLiveDeviceCount() == 0;
    SDeviceCreationParameters p;
    auto* device = new TestDevice(p, true);
    auto* input = new FakeScene("input", device->getFileSystem());
    device->setInputReceivingSceneManager(input);
    input->drop();
    // This event is never run. No mark for key 3 is expected below, so shutdown discards what is
    // still queued.
    device->postEvent(keyEvent(3));
    // One reference belongs to the test and one to the device. Dropping the device brings the
    // count back to 1.
    EXPECT_EQ(m_logger.getReferenceCount(), 2);
    EXPECT_EQ(device->getLogger(), &m_logger);
    g_trace.clear();
    device->drop();
    // The device's own scene manager goes first, while the resource-file manager still exists. The
    // separate input scene manager outlasts the driver, both managers are gone before the OS
    // operator, and the file system goes last of all.
    std::vector<std::string> expected = {"scene",  "resfiles-alive", "gui",           "driver",    "input",
                                         "cursor", "osinfo",         "managers-gone", "filesystem"};
    if (noneAlive) expected.push_back("cleanup-done");
    EXPECT_EQ(g_trace, expected);
    // The shared logger was released, not destroyed: it stays installed.
    EXPECT_EQ(m_logger.getReferenceCount(), 1);
    EXPECT_EQ(os::Log::getLogger(), &m_logger);
}

TEST_F(DeviceTest, CleanupRegistryRunsForTheFirstDeviceAndTheLastOnly) {
    // The counters are static because the callback has no captures and stays registered after the
    // test. The flag keeps a repeated run from registering it again, which would count each start
    // and stop twice.
    static int starts = 0, stops = 0;
    static bool registered = false;
    if (!registered) {
        registerCleanupCallback([](bool start) { (start ? starts : stops)++; });
        registered = true;
    }
    starts = stops = 0;
    // With another device already alive, neither a nor b is the first or the last one, so both
    // counts stay 0.
    const bool noneAlive = getLiveDeviceCount() == 0;
    RecordingFactory factory;
    auto* a = new TestDevice(SDeviceCreationParameters{});
    auto* b = new TestDevice(SDeviceCreationParameters{});
    EXPECT_EQ(starts, noneAlive ? 1 : 0);
    b->drop();
    // Device a is still alive, so dropping b must not run the stop callbacks.
    EXPECT_EQ(stops, 0);
    a->drop();
    EXPECT_EQ(starts, noneAlive ? 1 : 0);
    EXPECT_EQ(stops, noneAlive ? 1 : 0);
}

TEST_F(DeviceTest, CursorControlFollowsScreenOrReferenceArea) {
    CCursorControl cursor(480, 320, nullptr);
    // 0.5 of 480 gives 240, and 0.999 of 320 gives 319.68, which is cut to 319, the last row of
    // the screen.
    cursor.moveToRelative(0.5f, 0.999f);
    EXPECT_EQ(cursor.position(), core::position2di(240, 319));
    EXPECT_FLOAT_EQ(cursor.relativePosition().X, 0.5f);

    struct Case {
        core::recti area;
        core::recti stored;
    };
    // An odd or zero size is stored one larger by moving the right or bottom edge, with the upper
    // left corner kept: width 3 becomes 4, height 0 becomes 1, and from (10, 10) the edges 10 and
    // 13 become 11 and 14. Sizes 4 and 8 stay as they are.
    for (const Case& c : {Case{{0, 0, 3, 4}, {0, 0, 4, 4}}, Case{{0, 0, 4, 0}, {0, 0, 4, 1}},
                          Case{{10, 10, 10, 13}, {10, 10, 11, 14}}, Case{{0, 0, 8, 8}, {0, 0, 8, 8}}}) {
        cursor.setReferenceArea(&c.area);
        EXPECT_EQ(cursor.referenceArea(), c.stored);
    }
    const core::recti width3(0, 0, 3, 2);
    cursor.setReferenceArea(&width3);
    cursor.moveTo(2, 1);
    // The stored width of 4 is the divisor, so 2 / 4 gives 0.5. The width of 3 that was passed in
    // would give about 0.667.
    EXPECT_FLOAT_EQ(cursor.relativePosition().X, 0.5f);
    EXPECT_FLOAT_EQ(cursor.relativePosition().Y, 0.5f);
    cursor.setReferenceArea(nullptr);
    EXPECT_FALSE(cursor.usesReferenceArea());

    // With a screen of no size there is nothing to divide by, and the relative position must come
    // out as 0, not as infinity or NaN.
    CCursorControl empty(0, 0, nullptr);
    empty.moveTo(5, 5);
    EXPECT_EQ(empty.relativePosition().X, 0.f);
}

TEST_F(DeviceTest, LinuxDeviceWithNullDriverBuildsEverythingWithoutAView) {
    // A view left over from another test in this process would defeat the purpose of this one, so
    // it stops here if there is one.
    ASSERT_FALSE(platform::device::GLView::wasInitialised());
    SDeviceCreationParameters p;
    p.windowWidth = 320;
    p.windowHeight = 200;
    // driverType is left at its default, which selects the null driver. The notice checked below
    // belongs to that choice: the OpenGL ES test expects it not to appear.
    IDevice* device = createLinuxDevice(p);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(m_logger.count("*** ATTENTION READ THIS ***"), 1);
    EXPECT_EQ(m_logger.count("***************************"), 3);
    ASSERT_NE(device->getVideoDriver(), nullptr);
    EXPECT_EQ(device->getVideoDriver()->getDriverType(), video::EDT_NULL);
    ASSERT_NE(device->getVideoDriver()->getCurrentRenderTarget(), nullptr);
    // The null driver has no window to measure, so its render target takes its size from the
    // creation parameters.
    EXPECT_EQ(device->getVideoDriver()->getCurrentRenderTarget()->getSize(), core::dimension2di(320, 200));
    EXPECT_NE(device->getSceneManager(), nullptr);
    ASSERT_NE(device->getOSOperator(), nullptr);
    EXPECT_FALSE(device->getOSOperator()->versionText().empty());
    u32 rate = 0;
    EXPECT_TRUE(device->getOSOperator()->clockRate(&rate));
    EXPECT_GT(rate, 0u);
    EXPECT_EQ(device->getCreationParameters().windowWidth, 320u);
    EXPECT_EQ(device->getVideoModes(), nullptr);
    EXPECT_EQ(device->queryColorFormat(), 5u);
    // Sleeping with the timer paused leaves the virtual time where it was.
    os::Timer::tick();
    // Both clocks are read right after a tick and again after the one following the sleep, so the
    // differences cover the same stretch of time.
    const u32 before = os::Timer::getMonotonicTime();
    const u32 virtualBefore = os::Timer::getTime();
    device->sleepFor(20, true);
    os::Timer::tick();
    // One millisecond less than the 20 asked for leaves room for rounding to whole milliseconds.
    EXPECT_GE(os::Timer::getMonotonicTime() - before, 19u);
    // The limit of 10 allows for the time spent around the sleep, yet is well under the 20 that
    // would show if the virtual clock had kept running.
    EXPECT_LT(os::Timer::getTime() - virtualBefore, 10u);
    // The pause must end with the sleep, or virtual time would stand still from here on.
    EXPECT_FALSE(os::Timer::isVirtualPaused());
    EXPECT_TRUE(device->run());
    device->requestClose();
    EXPECT_FALSE(device->run());
    device->drop();
}

TEST_F(DeviceTest, RefusedDriverTypesGiveNoDevice) {
    struct Case {
        u32 type;
        const char* message;
    };
    // Two known but unavailable types share one message, and an unknown number gets another. The
    // texts are matched literally, so rewording them in the device means changing them here.
    for (const Case& c : {Case{128, "This driver is not available in OSX. Try OpenGL or Software renderer."},
                          Case{256, "This driver is not available in OSX. Try OpenGL or Software renderer."},
                          Case{7, "Unable to create video driver of unknown type."}}) {
        SCOPED_TRACE(c.type);
        m_logger.clear();
        SDeviceCreationParameters p;
        p.driverType = c.type;
        p.windowWidth = 16;
        p.windowHeight = 16;
        // A refusal returns null, so there is no device to drop.
        EXPECT_EQ(createLinuxDevice(p), nullptr);
        EXPECT_EQ(m_logger.count(c.message), 1);
    }
}

TEST_F(DeviceTest, HeadlessDeviceClearsPresentsAndReadsBackOnMesa) {
    // Has to come before the device, because Mesa looks at it when the context is made. It stays
    // set for the rest of the process.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    SDeviceCreationParameters p;
    p.driverType = 1;
    p.windowWidth = 64;
    p.windowHeight = 48;
    p.stencil = true;
    p.depthBits = 24;
    p.batchVertexBytes = 4096;
    p.batchIndexBytes = 1024;
    // Level 3 asks for multisampling without a sample count: single-sample.
    p.multisample = true;
    p.multisampleLevel = 3;
    IDevice* device = createLinuxDevice(p);
    // On failure the last logged line is shown, since the null result itself carries no reason.
    ASSERT_NE(device, nullptr) << (m_logger.lines().empty() ? "" : m_logger.lines().back().text);
    EXPECT_EQ(m_logger.count("*** ATTENTION READ THIS ***"), 0);
    video::IVideoDriver* driver = device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getDriverType(), video::EDT_OGLES2);
    auto* view = static_cast<CLinuxDevice*>(device)->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->backingWidth(), 64);
    EXPECT_EQ(device->getCreationParameters().windowHeight, 48u);
    // The sizes asked for are minimums, and a configuration may offer more bits, so these are not
    // exact comparisons.
    EXPECT_GE(view->actualStencilBits(), 8);
    EXPECT_GE(view->actualDepthBits(), 24);
    // The request for multisampling is remembered although level 3 maps to no sample count, so the
    // flag is set while both sample numbers stay 0.
    EXPECT_TRUE(view->activateMSAA);
    EXPECT_EQ(view->desiredMSAA, 0);
    EXPECT_EQ(view->samples(), 0);
    // The driver reads shader files through the device's file system and sizes its batching
    // buffers from the creation parameters.
    auto* glsl = dynamic_cast<video::CGLSLShaderManager*>(driver->getShaderManager());
    ASSERT_NE(glsl, nullptr);
    EXPECT_EQ(glsl->getFileSystem(), device->getFileSystem());
    ASSERT_GE(driver->getAppendBufferCount(), 1u);
    EXPECT_EQ(driver->getAppendBuffer(0)->getVertexCapacity(), 4096u);
    EXPECT_EQ(driver->getAppendBuffer(0)->getIndexCapacity(), 1024u);

    ASSERT_TRUE(device->run());
    driver->beginScene();
    driver->setClearColor(video::SColor(255, 0, 0, 255));
    driver->clearBuffers(video::ECB_COLOR | video::ECB_DEPTH | video::ECB_STENCIL);
    driver->endScene();
    std::vector<unsigned char> px;
    // Read before swapBuffers, because a swap may leave the contents of the colour buffer
    // undefined.
    ASSERT_TRUE(view->context()->readPixels(px));
    ASSERT_EQ(px.size(), 64u * 48u * 4u);
    // The offsets are 0, 6144 and 12284 of 12288 bytes: the first pixel, the start of row 24 and
    // the last pixel. Each must read 255, 0, 0, which also shows that red comes first in the
    // buffer.
    for (size_t i : {size_t(0), px.size() / 2, px.size() - 4}) {
        EXPECT_EQ(px[i], 255);
        EXPECT_EQ(px[i + 1], 0);
        EXPECT_EQ(px[i + 2], 0);
    }
    EXPECT_TRUE(driver->swapBuffers(0));
    // Called while the device still holds its view. After the drop no view may remain.
    flushGLView();
    device->drop();
    EXPECT_FALSE(platform::device::GLView::wasInitialised());
}


// A suite of its own (its own process under ctest): Mesa keeps the first version override it
// reads, and the multisampled framebuffer needs the driver's own OpenGL ES 3 version.
class DeviceMultisampleTest : public DeviceTest {};

TEST_F(DeviceMultisampleTest, AMultisampleLevelGivesTheViewItsSamplesAndTheDriverDrawsIntoThem) {
    // Must precede the first context of this process, as a later change would have no effect.
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    const struct {
        unsigned level;
        int samples;
    } cases[] = {{1, 2}, {2, 4}};
    // Each pass builds and drops a device of its own, because the sample count is chosen when the
    // view is created.
    for (const auto& c : cases) {
        SDeviceCreationParameters p;
        p.driverType = 1;
        p.windowWidth = 32;
        p.windowHeight = 32;
        p.stencil = true;
        p.multisample = true;
        p.multisampleLevel = c.level;
        IDevice* device = createLinuxDevice(p);
        ASSERT_NE(device, nullptr);
        auto* view = static_cast<CLinuxDevice*>(device)->getView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->desiredMSAA, c.samples) << c.level;
        // A context held to OpenGL ES 2.0 draws single-sample; the frame still reads back.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // The string can be read only while a context is current, which creating the device
        // provides. A null string counts as not being version 3.
        const bool es3 = version && std::string(version).find("OpenGL ES 3") != std::string::npos;
        if (es3) {
            // A driver may round a request up, so 2 samples asked for can become 4. The
            // multisampled image needs a framebuffer object of its own, hence a number other than
            // 0.
            EXPECT_GE(view->samples(), c.samples) << c.level << ": llvmpipe offers 4";
            EXPECT_NE(view->drawFramebuffer(), 0u) << c.level;
        } else {
            EXPECT_EQ(view->samples(), 0) << c.level << " on " << (version ? version : "no version");
            // Framebuffer 0 is the default one: without multisampling no separate framebuffer
            // stands between drawing and the surface.
            EXPECT_EQ(view->drawFramebuffer(), 0u) << c.level;
        }
        EXPECT_GE(view->actualStencilBits(), 8) << c.level;
        video::IVideoDriver* driver = device->getVideoDriver();
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(device->run());
        driver->beginScene();
        driver->setClearColor(video::SColor(255, 0, 0, 255));
        driver->clearBuffers(video::ECB_COLOR | video::ECB_DEPTH | video::ECB_STENCIL);
        driver->endScene();
        // Read back resolved.
        std::vector<unsigned char> px;
        // This goes through the view and not the context, since multisampled pixels must be
        // resolved to single ones before they can be read.
        ASSERT_TRUE(view->readPixels(px));
        ASSERT_EQ(px.size(), 32u * 32u * 4u);
        // Byte 2048 of 4096 is where pixel 512 begins, at the start of row 16. Its red byte must
        // be 255 and the blue one, two bytes on, 0.
        EXPECT_EQ(px[px.size() / 2], 255) << c.level;
        EXPECT_EQ(px[px.size() / 2 + 2], 0) << c.level;
        device->drop();
    }
}

}  // namespace device_test
