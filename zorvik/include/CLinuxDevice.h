// The Linux platform device: fills in the operating-system information, points the file system
// at the bundle folder, sets up the engine view (platform/device GLView; made here when the
// application made none), creates the cursor control and the video driver chosen by the
// creation parameters, and has the base build the GUI environment and the scene manager.
#pragma once

#include "IDevice.h"

namespace platform::device {
class GLView;
}

namespace zorvik {

class CLinuxDevice : public IDevice {
public:
    explicit CLinuxDevice(const SDeviceCreationParameters& parameters);
    ~CLinuxDevice() override;

    void yieldThread() override;
    void sleepFor(u32 milliseconds, bool pauseTimer) override;
    // None on this platform.
    video::CDisplayModeTable* getVideoModes() override { return nullptr; }
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override { m_running = false; }
    void setWindowResizable(bool) override {}
    // Advances the engine clock; false once closed.
    bool stepPlatform() override;

    // The engine view the device draws through (null for the null driver when the application
    // made none).
    platform::device::GLView* getView() const { return m_view; }

private:
    void setUpView();
    void createDriver();

    // The view the device made itself (destroyed after the driver).
    platform::device::GLView* m_ownedView = nullptr;
    platform::device::GLView* m_view = nullptr;
    bool m_running = true;
};

// Builds the Linux device; null when no video driver resulted for a driver type other than 0.
IDevice* createLinuxDevice(const SDeviceCreationParameters& parameters);

} // namespace zorvik
