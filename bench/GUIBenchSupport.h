// An engine device on the null driver for the GUI benchmarks, and the long texts they lay out.
#pragma once

#include "IDevice.h"
#include "video/CNullDriver.h"

#include <cstddef>
#include <string>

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

// `length` characters: words of 1 to 9 letters between single spaces, with `hyphens` every
// eleventh separator a hyphen.
inline std::wstring wordText(std::size_t length, bool hyphens) {
    std::wstring s;
    for (int i = 0; s.size() < length; ++i) {
        const int letters = 1 + (i * 5) % 9;
        for (int c = 0; c < letters; ++c) s.push_back(static_cast<wchar_t>(L'a' + (i + c) % 26));
        s.push_back(hyphens && i % 11 == 10 ? L'-' : L' ');
    }
    s.resize(length);
    return s;
}

} // namespace benchsupport
