/*
 * Owns the engine's services and runs their life cycle. The constructor makes those that need no
 * platform; a derived device then supplies the OS operator, cursor control and driver and calls
 * createGuiAndScene. After that, run delivers queued events, processes main-thread tasks and steps
 * the platform, and shutdown releases everything in a fixed order.
 */
#include "IDevice.h"

#include "CEngineObjectFactory.h"
#include "CTimer.h"
#include "IFileSystem.h"
#include "ILogger.h"
#include "IOSOperator.h"
#include "collada/AnimationStreamingManager.h"
#include "collada/CResFileManager.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "os.h"
#include "scene/ISceneManager.h"
#include "video/C2DRenderer.h"
#include "video/IVideoDriver.h"
#include "zorvikCleanup.h"
#include "zorvikTask.h"

#include <cstring>
#include <string>

namespace zorvik {

namespace {
template <typename T>
void release(T*& p) {
    if (p) p->drop();
    p = nullptr;
}
} // namespace

IDevice::IDevice(const SDeviceCreationParameters& parameters)
    : m_userReceiver(parameters.eventReceiver), m_parameters(parameters) {
    m_mainThreadConsumer = new task::CMainThreadTaskConsumer();
    // Counts this device as live; the first one also starts the process-wide state. The matching
    // call is runCleanupCallbacks in shutdown.
    initCleanupCallbacks();

    m_resFileManager = new collada::CResFileManager(this);
    m_animationStreaming = new AnimationStreamingManager();

    m_timer = new CTimer();
    os::Timer::startRealBase();

    if (ILogger* logger = os::Log::getLogger()) {
        // This reference belongs to the device and is given back in shutdown.
        logger->grab();
        logger->attachReceiver(m_userReceiver);
    }
    m_logger = os::Log::getLogger();

    CEngineObjectFactory::getActive()->createFileSystem(m_fileSystem);
    // The resource manager was built before any file system existed, so it gets it now.
    m_resFileManager->setFileSystem(m_fileSystem);

    os::Log::write((std::string("Zorvik Engine version ") + ZorvikSdkVersion).c_str(), ELL_INFORMATION);
    checkEngineVersion(m_parameters.sdkVersion);
}

IDevice::~IDevice() { shutdown(); }

bool IDevice::checkEngineVersion(const c8* applicationVersion) {
    // Null counts as empty text. A mismatch only logs a warning, and the constructor ignores the
    // result.
    const c8* text = applicationVersion ? applicationVersion : "";
    if (std::strcmp(text, ZorvikSdkVersion) == 0) return true;
    const std::string line = std::string("Warning: The library version of the Zorvik Engine (") + ZorvikSdkVersion +
                             ") does not match the version the application was compiled with (" + text +
                             "). This may cause problems.";
    os::Log::write(line.c_str(), ELL_WARNING);
    return false;
}

void IDevice::createGuiAndScene() {
    // Without a video driver there is no 2D renderer, while the GUI and scene manager are still
    // requested with a null driver.
    if (m_videoDriver && !m_2DDriver) m_2DDriver = new video::C2DRenderer(m_videoDriver);
    CEngineObjectFactory* factory = CEngineObjectFactory::getActive();
    m_guiEnvironment = factory->createGUIEnvironment(m_fileSystem, m_videoDriver, m_osInfo);
    m_sceneManager = factory->createSceneManager(m_videoDriver, m_fileSystem, m_cursorControl, m_guiEnvironment);
    if (m_logger) m_logger->attachReceiver(m_userReceiver);
    if (m_guiEnvironment) m_guiEnvironment->setUserEventReceiver(m_userReceiver);
}

void IDevice::setInputReceivingSceneManager(scene::ISceneManager* manager) {
    // Grabbing before releasing keeps the manager alive when the one already set is passed in
    // again.
    if (manager) manager->grab();
    release(m_inputSceneManager);
    m_inputSceneManager = manager;
}

bool IDevice::run() {
    while (!m_events.empty()) {
        // Taken off first: a receiver may post further events, delivered in this same run.
        const SEvent event = m_events.front();
        m_events.pop_front();
        // The user receiver comes first, then the GUI, then one scene manager: the input-receiving
        // one if set, else the device's own. An event consumed at one stage does not reach the
        // next.
        bool consumed = m_userReceiver && m_userReceiver->OnEvent(event);
        if (!consumed) consumed = m_guiEnvironment && m_guiEnvironment->postEventFromUser(event);
        if (!consumed) {
            scene::ISceneManager* target = m_inputSceneManager ? m_inputSceneManager : m_sceneManager;
            if (target) target->postEventFromUser(event);
        }
    }
    if (m_mainThreadConsumer) m_mainThreadConsumer->process(false);
    return stepPlatform();
}

void IDevice::shutdown() {
    // A derived destructor calls this before its own clean-up and the base destructor calls it
    // again; the flag turns the second call into a no-op.
    if (m_shutDown) return;
    m_shutDown = true;
    release(m_sceneManager);
    release(m_resFileManager);
    delete m_animationStreaming;
    m_animationStreaming = nullptr;
    release(m_guiEnvironment);
    release(m_2DDriver);
    release(m_videoDriver);
    release(m_inputSceneManager);
    release(m_cursorControl);
    release(m_osInfo);
    release(m_timer);
    // The callbacks run only when the last live device shuts down, after the scene, GUI and driver
    // references are gone.
    runCleanupCallbacks();
    if (m_logger) {
        ILogger* logger = m_logger;
        m_logger = nullptr;
        // When the drop was the last reference, the global pointer would dangle, so it is cleared,
        // unless another logger has been installed meanwhile.
        if (logger->drop() && os::Log::getLogger() == logger) os::Log::setLogger(nullptr);
    }
    std::deque<SEvent>().swap(m_events);
    release(m_fileSystem);
    // The consumer goes too: nothing else refers to it once the device is gone.
    delete m_mainThreadConsumer;
    m_mainThreadConsumer = nullptr;
}

} // namespace zorvik
