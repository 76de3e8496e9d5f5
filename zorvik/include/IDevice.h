// The engine device: the root object that owns the video driver, file system, GUI environment,
// scene manager, timer, cursor control and operating-system information, and that delivers the
// queued input events once per frame. Platform devices derive from it (CLinuxDevice).
#pragma once

#include "IEventReceiver.h"
#include "IReferenceCounted.h"
#include "SDeviceCreationParameters.h"
#include "video/CDisplayModeTable.h"
#include "zorvikString.h"

#include <deque>

namespace zorvik {

class AnimationStreamingManager;
class CTimer;
class ILogger;
class IOSOperator;

namespace collada { class CResFileManager; }
namespace gui {
class ICursorControl;
class IGUIEnvironment;
}
namespace io { class IFileSystem; }
namespace scene { class ISceneManager; }
namespace task { class CMainThreadTaskConsumer; }
namespace video { class IVideoDriver; }

// The engine version this library is.
constexpr const c8* ZorvikSdkVersion = "0.1.0.2";

class IDevice : public IReferenceCounted {
public:
    // Runs the shutdown sequence unless the platform device ran it already.
    ~IDevice() override;

    virtual void yieldThread() = 0;
    // With pauseTimer, the virtual time stands still while sleeping.
    virtual void sleepFor(u32 milliseconds, bool pauseTimer) = 0;
    virtual video::CDisplayModeTable* getVideoModes() { return &m_videoModes; }
    virtual void setWindowTitle(const wchar_t* text) = 0;
    virtual bool queryWindowActive() const = 0;
    virtual bool queryWindowFocused() const = 0;
    virtual bool queryWindowMinimized() const = 0;
    virtual bool queryFullscreen() const { return m_parameters.fullscreen; }
    // 5: R5G6B5.
    virtual u32 queryColorFormat() const { return 5; }
    virtual void requestClose() = 0;
    virtual void setWindowResizable(bool resizable) = 0;
    virtual void reservedNoOp(u32) {}
    virtual bool reservedQuery() { return false; }
    // The platform's per-frame step; true while the device has not been closed.
    virtual bool stepPlatform() = 0;

    // One device step: delivers the queued events (user receiver, then the GUI environment,
    // then the input-receiving scene manager or the scene manager), runs at most one task posted
    // for the main thread, and answers stepPlatform.
    bool run();

    // Appends an event for the next run (main thread only).
    void postEvent(const SEvent& event) { m_events.push_back(event); }
    std::size_t getQueuedEventCount() const { return m_events.size(); }

    // True when the text is this library's version; otherwise one warning line.
    static bool checkEngineVersion(const c8* applicationVersion);

    collada::CResFileManager* getResFileManager() const { return m_resFileManager; }
    AnimationStreamingManager* getAnimationStreamingManager() const { return m_animationStreaming; }
    video::IVideoDriver* getVideoDriver() const { return m_videoDriver; }
    // The driver's 2D renderer (a video::C2DRenderer), made with the GUI and scene; none before.
    IReferenceCounted* get2DDriver() const { return m_2DDriver; }
    gui::IGUIEnvironment* getGUIEnvironment() const { return m_guiEnvironment; }
    scene::ISceneManager* getSceneManager() const { return m_sceneManager; }
    CTimer* getTimer() const { return m_timer; }
    gui::ICursorControl* getCursorControl() const { return m_cursorControl; }
    IEventReceiver* getEventReceiver() const { return m_userReceiver; }
    void setEventReceiver(IEventReceiver* receiver) { m_userReceiver = receiver; }
    ILogger* getLogger() const { return m_logger; }
    IOSOperator* getOSOperator() const { return m_osInfo; }
    io::IFileSystem* getFileSystem() const { return m_fileSystem; }
    scene::ISceneManager* getInputReceivingSceneManager() const { return m_inputSceneManager; }
    // A reference is taken; null gives the input back to the scene manager.
    void setInputReceivingSceneManager(scene::ISceneManager* manager);
    const SDeviceCreationParameters& getCreationParameters() const { return m_parameters; }
    task::CMainThreadTaskConsumer* getMainThreadTaskConsumer() const { return m_mainThreadConsumer; }

protected:
    explicit IDevice(const SDeviceCreationParameters& parameters);

    // The 2D drawing object, the GUI environment and the scene manager from the active engine
    // object factory; called once by the platform device after its video driver exists.
    void createGuiAndScene();
    // Releases everything in the shutdown order; a second call does nothing. Platform devices
    // call it from their destructor when their own objects must outlive the driver.
    void shutdown();

    // Set by the platform device (each takes over the caller's reference).
    void setVideoDriver(video::IVideoDriver* driver) { m_videoDriver = driver; }
    void setCursorControl(gui::ICursorControl* cursor) { m_cursorControl = cursor; }
    void setOSOperator(IOSOperator* info) { m_osInfo = info; }
    SDeviceCreationParameters& creationParameters() { return m_parameters; }

private:
    collada::CResFileManager* m_resFileManager = nullptr;
    AnimationStreamingManager* m_animationStreaming = nullptr;
    video::IVideoDriver* m_videoDriver = nullptr;
    IReferenceCounted* m_2DDriver = nullptr;
    gui::IGUIEnvironment* m_guiEnvironment = nullptr;
    scene::ISceneManager* m_sceneManager = nullptr;
    CTimer* m_timer = nullptr;
    gui::ICursorControl* m_cursorControl = nullptr;
    IEventReceiver* m_userReceiver = nullptr;
    ILogger* m_logger = nullptr;
    IOSOperator* m_osInfo = nullptr;
    io::IFileSystem* m_fileSystem = nullptr;
    scene::ISceneManager* m_inputSceneManager = nullptr;
    video::CDisplayModeTable m_videoModes;
    SDeviceCreationParameters m_parameters;
    task::CMainThreadTaskConsumer* m_mainThreadConsumer = nullptr;
    std::deque<SEvent> m_events;
    bool m_shutDown = false;
};

// Fills the creation parameters (defaults for what is not given) and makes the platform device;
// null when it could not make the video driver that was asked for.
IDevice* createEngineDevice(u32 driverType, u32 width, u32 height, u8 colorBits, bool fullscreen, bool stencil,
                            bool vsync, IEventReceiver* receiver);
// The platform device from a full record; null as above.
IDevice* createEngineDeviceEx(const SDeviceCreationParameters& parameters);

// Presents the engine view's frame when one was initialised; otherwise nothing.
void flushGLView();

} // namespace zorvik
