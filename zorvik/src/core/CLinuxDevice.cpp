// The Linux platform device.
// Implements: the operating-system information (uname, the clock tick rate), the bundle folder
// as working directory, the engine view set-up on platform/device GLView, the cursor control,
// the null driver and the OpenGL ES drivers (2.0 on a 2.0 context, else 1.1 on a 1.1 context)
// with the driver's file system, the platform step.
// Does not implement: video-mode lists and window titles (none on this platform).
#include "CLinuxDevice.h"

#include "CCursorControl.h"
#include "COSInfo.h"
#include "ILogger.h"
#include "IFileSystem.h"
#include "os.h"
#include "platform/device/GLView.h"
#include "platform/device/SystemInfo.h"
#include "video/CGLSLShaderManager.h"
#include "video/CNullDriver.h"
#include "video/OpenGLESDriver.h"

#include <sched.h>
#include <time.h>

#include <string>

namespace zorvik {

// The order of steps matters. The view needs its framebuffer before createDriver, which reads the
// size setUpView writes back, and the OS operator, cursor control and driver must be set before
// createGuiAndScene hands them on.
CLinuxDevice::CLinuxDevice(const SDeviceCreationParameters& parameters) : IDevice(parameters) {
    const SDeviceCreationParameters& p = getCreationParameters();
    // No interface file makes a view here: the device makes the one it draws through.
    if (p.driverType != 0 && !platform::device::GLView::wasInitialised()) {
        m_ownedView = new platform::device::GLView();
        std::string error;
        if (!m_ownedView->init(static_cast<int>(p.windowWidth), static_cast<int>(p.windowHeight), p.platformWindow,
                               error)) {
            // A failed view is only logged here; construction goes on, and the missing driver is
            // what makes createLinuxDevice give up later.
            os::Log::write("Error while creating OpenGL context....", ELL_ERROR);
            if (!error.empty()) os::Log::write(error.c_str(), ELL_ERROR);
        }
    }
    if (!platform::device::GLView::wasInitialised()) {
        os::Log::write("***************************", ELL_ERROR);
        os::Log::write("*** ATTENTION READ THIS ***", ELL_ERROR);
        os::Log::write("***************************", ELL_ERROR);
        os::Log::write("ZorvikGLViewer has not been initialized ! Make sure that your EAGLView derive from ZorvikGLViewer "
                       "as this is where the context and framebuffers MUST be created for optimal results!.",
                       ELL_ERROR);
        os::Log::write("***************************", ELL_ERROR);
    }

    platform::device::KernelIdentification kernel;
    platform::device::readKernelIdentification(kernel);
    setOSOperator(new COSInfo(core::stringc2stringw(kernel.version.c_str())));
    os::Log::write(kernel.version.c_str(), ELL_INFORMATION);

    const std::string& bundle = platform::device::bundlePath();
    // An empty bundle path leaves the working directory as it was.
    if (!bundle.empty() && getFileSystem()) getFileSystem()->changeWorkingDirectoryTo(bundle.c_str());

    if (p.driverType != 0) setUpView();

    setCursorControl(new CCursorControl(static_cast<s32>(p.windowWidth), static_cast<s32>(p.windowHeight), this));
    createDriver();
    createGuiAndScene();
}

CLinuxDevice::~CLinuxDevice() {
    // The driver's OpenGL objects go while the view's context still exists.
    shutdown();
    // Set only when the constructor made the view itself; a view that existed before is not
    // deleted here.
    delete m_ownedView;
}

void CLinuxDevice::setUpView() {
    platform::device::GLView* view = platform::device::GLView::instance();
    // Leaving here keeps m_view unset, and createDriver then skips both OpenGL ES drivers.
    if (!platform::device::GLView::wasInitialised() || !view) return;
    m_view = view;
    SDeviceCreationParameters& p = creationParameters();
    // Sample count, scale, depth and stencil are requests, written before createFrameBuffer so
    // that they can shape the buffers it makes.
    if (p.multisample && p.multisampleLevel != 0) {
        view->activateMSAA = true;
        view->desiredMSAA = platform::device::desiredSamplesForLevel(p.multisampleLevel);
    }
    view->screenScaleFactor = p.screenScale;
    view->requestedDepthBits = p.depthBits;
    view->requestedStencilBits = p.stencil ? 8 : 0;
    if (!view->createFrameBuffer()) os::Log::write("failed to make complete framebuffer object.", ELL_ERROR);
    // The real buffer size replaces the requested one, so the driver is created with the
    // dimensions it will draw to.
    p.windowWidth = static_cast<u32>(view->backingWidth());
    p.windowHeight = static_cast<u32>(view->backingHeight());
}

void CLinuxDevice::createDriver() {
    const SDeviceCreationParameters& p = getCreationParameters();
    const core::dimension2di size(static_cast<s32>(p.windowWidth), static_cast<s32>(p.windowHeight));
    video::IVideoDriver* driver = nullptr;
    switch (p.driverType) {
    case 0:
        driver = video::createNullDriver(this, size);
        break;
    case 1:
        // The conditions run left to right: the context has to be made current before an ES 2.0
        // driver is created on it. Any failure leaves the driver null and moves on to the ES 1.1
        // attempt.
        if (m_view && m_view->hasFrameBuffer() && m_view->setCurrentContext() && m_view->isES2())
            driver = video::createOpenGLES2Driver(this, size, m_view->context());
        if (!driver && m_view && m_view->hasFrameBuffer()) {
            // No OpenGL ES 2.0 driver: the OpenGL ES 1.1 driver on a 1.1 context.
            std::string error;
            // A 2.0 view must first switch to a 1.1 context, while a 1.1 view only has to make its
            // own current. A view that started on 1.1 skips the block above and arrives here
            // directly.
            if (m_view->isES2() ? m_view->fallBackToES1(error) : m_view->setCurrentContext())
                driver = video::createOpenGLES1Driver(this, size, m_view->context());
        }
        if (!driver) os::Log::write("No OpenGL ES driver can run on this context: no video driver.", ELL_ERROR);
        break;
    case 128:
    case 256:
        os::Log::write("This driver is not available in OSX. Try OpenGL or Software renderer.", ELL_ERROR);
        break;
    default:
        os::Log::write("Unable to create video driver of unknown type.", ELL_ERROR);
        break;
    }
    // A shader manager that is null or of another kind fails the cast and needs no file system
    // from here.
    if (driver)
        if (auto* glsl = dynamic_cast<video::CGLSLShaderManager*>(driver->getShaderManager()))
            glsl->setFileSystem(getFileSystem());
    // May store null; createLinuxDevice tests for that and refuses the device.
    setVideoDriver(driver);
}

void CLinuxDevice::yieldThread() { sched_yield(); }

void CLinuxDevice::sleepFor(u32 milliseconds, bool pauseTimer) {
    timespec ts;
    // Split because nanosleep rejects a nanosecond part of a full second or more: 1500 ms becomes
    // 1 s and 500000000 ns.
    ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // Pauses only a clock that is running, so a pause the caller already had in force is still
    // there after the sleep.
    const bool pause = pauseTimer && !os::Timer::isVirtualPaused();
    if (pause) os::Timer::pauseVirtual();
    // A signal can end the sleep early; the remaining time is not asked for, so the call may
    // return before the full period.
    nanosleep(&ts, nullptr);
    if (pause) os::Timer::resumeVirtual();
}

// Called at the end of IDevice::run, after events and main-thread tasks, so the timer advances
// once per run and the result tells the caller whether to go on.
bool CLinuxDevice::stepPlatform() {
    os::Timer::tick();
    return m_running;
}

IDevice* createLinuxDevice(const SDeviceCreationParameters& parameters) {
    CLinuxDevice* device = new CLinuxDevice(parameters);
    // The constructor cannot return a failure, so a missing driver is detected here. Type 0 is
    // exempt and yields a device even without a driver; otherwise dropping the creation reference
    // tears the half-built device down.
    if (!device->getVideoDriver() && parameters.driverType != 0) {
        device->drop();
        return nullptr;
    }
    return device;
}

IDevice* createEngineDeviceEx(const SDeviceCreationParameters& parameters) { return createLinuxDevice(parameters); }

IDevice* createEngineDevice(u32 driverType, u32 width, u32 height, u8 colorBits, bool fullscreen, bool stencil,
                            bool vsync, IEventReceiver* receiver) {
    // Settings without a parameter here, such as multisampling, depth bits and screen scale, keep
    // the defaults of the structure.
    SDeviceCreationParameters p;
    p.driverType = driverType;
    p.windowWidth = width;
    p.windowHeight = height;
    p.colorBits = colorBits;
    p.fullscreen = fullscreen;
    p.stencil = stencil;
    p.vsync = vsync;
    p.eventReceiver = receiver;
    return createEngineDeviceEx(p);
}

// Acts on the current view, whoever created it, and does nothing when there is none.
void flushGLView() {
    if (platform::device::GLView::wasInitialised())
        if (platform::device::GLView* view = platform::device::GLView::instance()) view->flush();
}

} // namespace zorvik
