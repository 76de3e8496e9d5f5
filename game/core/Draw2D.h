// 2D drawing outside the Flash movies (the fader stand-in, the debug lines) sets up its own
// screen projection when the driver is not in 2D mode already, and puts the 3D one back after.
#pragma once

#include "video/IVideoDriver.h"

class Scoped2DMode {
public:
    explicit Scoped2DMode(zorvik::video::IVideoDriver* driver)
        : m_driver(driver && driver->getRenderMode() != zorvik::video::ERM_2D ? driver : nullptr) {
        if (m_driver) m_driver->begin2D();
    }
    ~Scoped2DMode() {
        if (m_driver) m_driver->end2D();
    }
    Scoped2DMode(const Scoped2DMode&) = delete;
    Scoped2DMode& operator=(const Scoped2DMode&) = delete;

private:
    zorvik::video::IVideoDriver* m_driver;
};
