/*
 * Runs the one delegate mapped to an event's type, inside the Dispatch call; AddListener fills the
 * map.
 */
#include "BaseLib/EventDispatcher.h"

namespace KVBaseLib {

Delegate::~Delegate() {
    delete wraper;
    wraper = nullptr;
}

EventDispatcher::EventDispatcher() : name("EventDispatcher") {}

EventDispatcher::~EventDispatcher() {
    // Each delegate deletes its wrapper in turn; the listening object stays untouched.
    for (auto& entry : listeners) delete entry.second;
    listeners.clear();
}

bool EventDispatcher::Dispatch(KVXEvent& e) {
    auto it = listeners.find(e.type);
    if (it == listeners.end()) return false;
    // A delegate without a wrapper listens but does nothing.
    if (it->second->wraper) it->second->wraper->handle(*this, e);
    // True means a delegate was registered, even one that had no wrapper to run.
    return true;
}

std::string EventDispatcher::GetDispatcherName() { return name; }

bool EventDispatcher::AddListener(int32_t type, Delegate* d) {
    if (!d) return false;
    if (listeners.count(type)) {
        delete d;
        return false;
    }
    listeners.emplace(type, d);
    return true;
}

}  // namespace KVBaseLib
