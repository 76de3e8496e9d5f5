// One process-wide instance of T, made on first request and deleted on request.
#pragma once

#include "core/GameAlloc.h"

template <typename T>
class Singleton {
public:
    virtual ~Singleton() = default;

    // destroy false: the instance, made (with GameNew) when there is none. destroy true: deletes
    // the instance when there is one; null.
    static T* ManageInstance(bool destroy = false) {
        T*& instance = m_sInstance();
        if (!destroy) {
            if (!instance) instance = new (GameHint{}) T();
            return instance;
        }
        if (instance) {
            // The block came from GameNew: destroy, then give it back the same way.
            T* gone = instance;
            instance = nullptr;
            gone->~T();
            GameDelete(gone, 0);
        }
        return nullptr;
    }

    // The instance when one exists, without making it.
    static T* FindInstance() { return m_sInstance(); }

private:
    static T*& m_sInstance() {
        static T* instance = nullptr;
        return instance;
    }
};

// Deletes the instances of Ts in the order given; absent ones are skipped.
template <typename... Ts>
void DestroySingletons() {
    (Singleton<Ts>::ManageInstance(true), ...);
}

// The store's pattern: T's constructor sets m_pInstance to the new object; users make the
// instance themselves when there is none.
template <typename T>
class USingleton {
public:
    USingleton() = default;
    // Forgets the instance being deleted, so no stale pointer stays behind.
    virtual ~USingleton() {
        if (m_pInstance && static_cast<USingleton*>(m_pInstance) == this) m_pInstance = nullptr;
    }

    static inline T* m_pInstance = nullptr;
};
