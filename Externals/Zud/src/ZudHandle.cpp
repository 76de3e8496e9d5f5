/*
 * Keeps the reference counts behind the handles to sound data and emitters. Copying, assigning and
 * destroying a handle resolve it under its kind's table lock and add or release one reference; the
 * kind supplies the lock, the lookup and the release. A handle that resolves to nothing changes no
 * count.
 */
#include "ZudHandle.h"

#include "ZudEngineCore.h"

namespace zud {

struct SoundDataKind {
    static RWSpinLock& Lock(EngineCore* core) { return core->GetSoundDataTableLock(); }
    static EngineObject* Resolve(EngineCore* core, const Handle& h) {
        return core->ResolveSoundData(h);
    }
    // The maintenance pass decides whether it goes.
    static void Release(EngineCore* core, EngineObject* object) {
        object->Release();
        core->QueueSoundDataRelease(static_cast<SoundData*>(object));
    }
};

struct EmitterKind {
    static RWSpinLock& Lock(EngineCore* core) { return core->GetEmitterTableLock(); }
    static EngineObject* Resolve(EngineCore* core, const Handle& h) {
        return core->ResolveEmitter(h);
    }
    // The update pass retires it once it is done.
    static void Release(EngineCore*, EngineObject* object) { object->Release(); }
};

namespace {

// Under the kind's table lock taken shared: resolves the handle and runs fn on what it names.
template <typename Kind, typename Fn>
void withResolved(const Handle& handle, Fn fn) {
    // The lock is held until fn returns, so the table cannot change between the lookup and the
    // change of the count. fn must not take this lock exclusively.
    EngineCore* core = handle.GetEngine();
    if (!core || handle.IsInvalid()) return;
    RWSpinLock& lock = Kind::Lock(core);
    lock.LockShared();
    if (EngineObject* object = Kind::Resolve(core, handle)) fn(core, object);
    lock.UnlockShared();
}

} // namespace

template <typename Kind>
TypedHandle<Kind>::TypedHandle(std::uint64_t id, EngineCore* const* engine, EngineObject* object,
                               std::int32_t generation, std::int32_t cacheIndex)
    : Handle(id, engine, object, generation, cacheIndex) {
    // A given object is counted without the table lock, so the caller must keep it alive during
    // the call. With the engine gone nothing is counted, and Drop then releases nothing either.
    if (object) {
        if (GetEngine()) object->AddRef();
        return;
    }
    withResolved<Kind>(*this, [this](EngineCore*, EngineObject* found) {
        Bind(found);
        found->AddRef();
    });
}

template <typename Kind>
TypedHandle<Kind>::TypedHandle(const TypedHandle& other) : Handle(other) {
    Acquire();
}

template <typename Kind>
TypedHandle<Kind>& TypedHandle<Kind>::operator=(const TypedHandle& other) {
    if (this == &other) return *this;
    // Drop finds the object through the old id, so it must run before the fields are overwritten.
    Drop();
    Handle::operator=(other);
    Acquire();
    return *this;
}

template <typename Kind>
TypedHandle<Kind>::~TypedHandle() {
    Drop();
}

template <typename Kind>
void TypedHandle<Kind>::Acquire() {
    withResolved<Kind>(*this, [](EngineCore*, EngineObject* found) { found->AddRef(); });
}

template <typename Kind>
void TypedHandle<Kind>::Drop() {
    withResolved<Kind>(*this, Kind::Release);
}

template class TypedHandle<SoundDataKind>;
template class TypedHandle<EmitterKind>;

} // namespace zud
