// Events of the online libraries and their dispatch: an EventDispatcher holds one Delegate per
// event type, and Dispatch runs that delegate's callable at once on the calling thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace KVBaseLib {

class KVXEvent {
public:
    explicit KVXEvent(int32_t eventType = 0) : type(eventType) {}
    virtual ~KVXEvent() = default;
    // A new heap event owned by the caller; the base copies the type only. Events with fields a
    // queued copy must carry override it.
    virtual KVXEvent* Clone() const { return new KVXEvent(type); }

    int32_t type;

protected:
    KVXEvent(const KVXEvent&) = default;
    KVXEvent& operator=(const KVXEvent&) = default;
};

class EventDispatcher;

class FuncWraper {
public:
    virtual ~FuncWraper() = default;
    virtual void handle(EventDispatcher& sender, KVXEvent& e) = 0;
};

// Calls a member function of a listening object (not owned).
template <class T>
class MemberFuncWraper : public FuncWraper {
public:
    using Method = void (T::*)(EventDispatcher&, KVXEvent&);
    MemberFuncWraper(T* obj, Method m) : object(obj), method(m) {}
    void handle(EventDispatcher& sender, KVXEvent& e) override { (object->*method)(sender, e); }

    T* object;
    Method method;
};

// Calls a free function.
template <class F = void (*)(EventDispatcher&, KVXEvent&)>
class GlobalFuncWraper : public FuncWraper {
public:
    explicit GlobalFuncWraper(F f) : function(f) {}
    void handle(EventDispatcher& sender, KVXEvent& e) override { function(sender, e); }

    F function;
};

// Owns its wrapper.
class Delegate {
public:
    Delegate() = default;
    explicit Delegate(FuncWraper* w) : wraper(w) {}
    virtual ~Delegate();
    Delegate(const Delegate&) = delete;
    Delegate& operator=(const Delegate&) = delete;

    FuncWraper* wraper = nullptr;
};

class EventDispatcher {
public:
    EventDispatcher();
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // False, when nobody listens to the event's type; otherwise runs the listener and gives true.
    virtual bool Dispatch(KVXEvent& e);
    virtual std::string GetDispatcherName();

    // Takes ownership of the delegate. A type keeps its first delegate: a later one (or a null
    // one) is refused and deleted at once, and the result is false.
    bool AddListener(int32_t type, Delegate* d);

    // Registers a member function of a listener for a type (a Delegate with a MemberFuncWraper).
    template <class T>
    bool AddMemberListener(int32_t type, T* object, typename MemberFuncWraper<T>::Method method) {
        return AddListener(type, new Delegate(new MemberFuncWraper<T>(object, method)));
    }

private:
    std::map<int32_t, Delegate*> listeners;
    std::string name;
};

}  // namespace KVBaseLib
