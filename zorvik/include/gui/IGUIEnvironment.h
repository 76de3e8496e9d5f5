// The engine's GUI environment as the scene manager sees it: an object it holds a reference to
// and hands on to the managers it creates. The environment's operations arrive with it.
#pragma once

#include "IEventReceiver.h"
#include "IReferenceCounted.h"

namespace zorvik::gui {

class IGUIEnvironment : public virtual IReferenceCounted {
public:
    ~IGUIEnvironment() override = default;
    // The device's entry for events the user receiver did not consume; true when consumed.
    virtual bool postEventFromUser(const SEvent&) { return false; }
    // The application's receiver, which the environment's own events go to.
    virtual void setUserEventReceiver(IEventReceiver*) {}
};

} // namespace zorvik::gui
