#include "ZudHandle.h"

#include "ZudEngineCore.h"

namespace zud {

SoundDataHandle::SoundDataHandle(std::uint64_t id, EngineCore* const* engine, EngineObject* object,
                                 std::int32_t generation, std::int32_t cacheIndex)
    : Handle(id, engine, object, generation, cacheIndex) {
    EngineCore* core = GetEngine();
    if (!core) return;
    if (object) {
        object->AddRef();
        return;
    }
    RWSpinLock& lock = core->GetSoundDataTableLock();
    lock.LockShared();
    // Made from an id alone: what the id names is cached too.
    if (EngineObject* found = core->ResolveSoundData(*this)) {
        m_object = found;
        m_owner = found;
        found->AddRef();
    }
    lock.UnlockShared();
}

SoundDataHandle::SoundDataHandle(const SoundDataHandle& other) : Handle(other) { Acquire(); }

SoundDataHandle& SoundDataHandle::operator=(const SoundDataHandle& other) {
    if (this == &other) return *this;
    Drop();
    Handle::operator=(other);
    Acquire();
    return *this;
}

SoundDataHandle::~SoundDataHandle() { Drop(); }

void SoundDataHandle::Acquire() {
    EngineCore* core = GetEngine();
    if (!core || IsInvalid()) return;
    RWSpinLock& lock = core->GetSoundDataTableLock();
    lock.LockShared();
    if (SoundData* data = core->ResolveSoundData(*this)) data->AddRef();
    lock.UnlockShared();
}

void SoundDataHandle::Drop() {
    EngineCore* core = GetEngine();
    if (!core || IsInvalid()) return;
    RWSpinLock& lock = core->GetSoundDataTableLock();
    lock.LockShared();
    if (SoundData* data = core->ResolveSoundData(*this)) {
        data->Release();
        core->QueueSoundDataRelease(data);
    }
    lock.UnlockShared();
}

EmitterHandle::EmitterHandle(std::uint64_t id, EngineCore* const* engine, EngineObject* object,
                             std::int32_t generation, std::int32_t cacheIndex)
    : Handle(id, engine, object, generation, cacheIndex) {
    EngineCore* core = GetEngine();
    if (!core) return;
    if (object) {
        object->AddRef();
        return;
    }
    RWSpinLock& lock = core->GetEmitterTableLock();
    lock.LockShared();
    // Made from an id alone: what the id names is cached too.
    if (EngineObject* found = core->ResolveEmitter(*this)) {
        m_object = found;
        m_owner = found;
        found->AddRef();
    }
    lock.UnlockShared();
}

EmitterHandle::EmitterHandle(const EmitterHandle& other) : Handle(other) { Acquire(); }

EmitterHandle& EmitterHandle::operator=(const EmitterHandle& other) {
    if (this == &other) return *this;
    Drop();
    Handle::operator=(other);
    Acquire();
    return *this;
}

EmitterHandle::~EmitterHandle() { Drop(); }

void EmitterHandle::Acquire() {
    EngineCore* core = GetEngine();
    if (!core || IsInvalid()) return;
    RWSpinLock& lock = core->GetEmitterTableLock();
    lock.LockShared();
    if (Emitter* emitter = core->ResolveEmitter(*this)) emitter->AddRef();
    lock.UnlockShared();
}

void EmitterHandle::Drop() {
    EngineCore* core = GetEngine();
    if (!core || IsInvalid()) return;
    RWSpinLock& lock = core->GetEmitterTableLock();
    lock.LockShared();
    if (Emitter* emitter = core->ResolveEmitter(*this)) emitter->Release();
    lock.UnlockShared();
}

} // namespace zud
