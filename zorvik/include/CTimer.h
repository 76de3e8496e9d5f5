// Reference-counted view of the engine clock, handed out by the device.
#pragma once

#include "IReferenceCounted.h"
#include "os.h"

namespace zorvik {

// Forwards each call to the static os::Timer functions and keeps no clock state of its own. All
// instances therefore show the same clock: pausing, changing the speed, setting the time or
// ticking through one is seen through the others.
class CTimer : public IReferenceCounted {
public:
    virtual u32 getRealTime() const { return os::Timer::getRealTime(); }
    virtual u32 getTime() const { return os::Timer::getTime(); }
    virtual void setVirtualTime(u32 time) { os::Timer::setVirtualTime(time); }
    virtual void pauseVirtual() { os::Timer::pauseVirtual(); }
    virtual void resumeVirtual() { os::Timer::resumeVirtual(); }
    virtual void setVirtualSpeed(f32 speed) { os::Timer::setVirtualSpeed(speed); }
    virtual f32 getVirtualSpeed() const { return os::Timer::getVirtualSpeed(); }
    virtual bool isVirtualPaused() const { return os::Timer::isVirtualPaused(); }
    virtual u32 tick() { return os::Timer::tick(); }
};

} // namespace zorvik
