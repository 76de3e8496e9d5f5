// An engine device on the null driver for the GUI benchmarks.
#pragma once

#include "IDevice.h"
#include "video/CNullDriver.h"

namespace benchsupport {

using namespace zorvik;

// A device on the null driver with its 2D renderer, GUI environment and scene manager, and nothing
// behind its window.
class CGUIBenchDevice : public IDevice {
public:
    explicit CGUIBenchDevice(const core::dimension2di& screen = core::dimension2di(1024, 768))
        : IDevice(SDeviceCreationParameters()) {
        setVideoDriver(new video::CNullDriver(this, screen));
        createGuiAndScene();
    }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }
};

} // namespace benchsupport
