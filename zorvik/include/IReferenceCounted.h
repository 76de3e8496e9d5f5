// Base of engine objects: a non-atomic reference count, 1 after construction.
#pragma once

#include "zorvikMemory.h"

namespace zorvik {

class IReferenceCounted {
public:
    IReferenceCounted() = default;
    IReferenceCounted(const IReferenceCounted&) : m_referenceCounter(1) {}
    IReferenceCounted& operator=(const IReferenceCounted&) { return *this; }
    virtual ~IReferenceCounted() = default;

    void grab() const { ++m_referenceCounter; }

    // Releases one reference; the last one runs onLastReference, then deletes the object.
    // Returns true when the object was deleted.
    bool drop() const {
        if (--m_referenceCounter == 0) {
            const_cast<IReferenceCounted*>(this)->onLastReference();
            delete this;
            return true;
        }
        return false;
    }

    s32 getReferenceCount() const { return m_referenceCounter; }

    // Engine objects live on the engine heap whichever form of new made them,
    // so the delete in drop always matches.
    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void* operator new(std::size_t size, memory::E_MEMORY_HINT) { return EngineAlloc(size); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept { EngineFree(p); }
    static void operator delete(void* p, memory::E_MEMORY_HINT) noexcept { EngineFree(p); }
    static void operator delete(void*, void*) noexcept {}

protected:
    virtual void onLastReference() {}

private:
    mutable s32 m_referenceCounter = 1;
};

inline void intrusive_ptr_add_ref(const IReferenceCounted* p) { p->grab(); }
inline void intrusive_ptr_release(const IReferenceCounted* p) { p->drop(); }

} // namespace zorvik
