// Base of engine objects: a non-atomic reference count, 1 after construction.
#pragma once

#include "zorvikTypes.h"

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

protected:
    virtual void onLastReference() {}

private:
    mutable s32 m_referenceCounter = 1;
};

inline void intrusive_ptr_add_ref(const IReferenceCounted* p) { p->grab(); }
inline void intrusive_ptr_release(const IReferenceCounted* p) { p->drop(); }

} // namespace zorvik
