// Intrusive reference counting and weak references of the player's objects.
#pragma once

#include "swfplayer/swfplayer_alloc.h"

#include <cassert>

namespace swfplayer {

// Control block shared by an object and its weak pointers.
struct weak_proxy : swfplayer_object {
    int m_ref_count = 0;
    bool m_alive = true;

    void add_ref() { ++m_ref_count; }
    void drop_ref() {
        if (--m_ref_count <= 0) delete this;
    }
    bool is_alive() const { return m_alive; }
    void notify_object_died() { m_alive = false; }
};

class ref_counted : public swfplayer_object {
public:
    ref_counted() = default;
    ref_counted(const ref_counted&) = delete;
    ref_counted& operator=(const ref_counted&) = delete;
    virtual ~ref_counted();

    // Sized pairs: every object has a virtual destructor, so the size freed is the one allocated.
    static void* operator new(std::size_t size) { return swfplayer_alloc_small(size); }
    static void operator delete(void* p, std::size_t size) { swfplayer_free_small(p, size); }

    void add_ref() const {
        assert(m_ref_count >= 0 && "m_ref_count >= 0");
        ++m_ref_count;
    }
    // Frees the object at zero; returns the new count.
    int drop_ref() const {
        assert(m_ref_count > 0 && "m_ref_count > 0");
        int count = --m_ref_count;
        if (count == 0) delete this;
        return count;
    }
    int get_ref_count() const { return m_ref_count; }

    // Created on first use; the object holds one reference to it.
    weak_proxy* get_weak_proxy() const;
    // Every existing weak pointer to the object reads as null from now on.
    void reset_weak_proxy();

private:
    mutable int m_ref_count = 0;
    mutable weak_proxy* m_weak_proxy = nullptr;
};

// Holds one reference.
template <class T>
class smart_ptr {
public:
    smart_ptr() = default;
    smart_ptr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->add_ref();
    }
    smart_ptr(const smart_ptr& o) : smart_ptr(o.m_ptr) {}
    smart_ptr(smart_ptr&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
    ~smart_ptr() {
        if (m_ptr) m_ptr->drop_ref();
    }
    smart_ptr& operator=(T* p) {
        if (p != m_ptr) {
            if (p) p->add_ref();
            T* old = m_ptr;
            m_ptr = p;
            if (old) old->drop_ref();
        }
        return *this;
    }
    smart_ptr& operator=(const smart_ptr& o) { return *this = o.m_ptr; }
    smart_ptr& operator=(smart_ptr&& o) noexcept {
        if (this != &o) {
            T* old = m_ptr;
            m_ptr = o.m_ptr;
            o.m_ptr = nullptr;
            if (old) old->drop_ref();
        }
        return *this;
    }
    T* get_ptr() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const smart_ptr& o) const { return m_ptr == o.m_ptr; }
    bool operator==(const T* p) const { return m_ptr == p; }

private:
    T* m_ptr = nullptr;
};

// (proxy, object): reads as null once the object is gone.
template <class T>
class weak_ptr {
public:
    weak_ptr() = default;
    weak_ptr(T* p) { operator=(p); }
    weak_ptr(const weak_ptr& o) : m_proxy(o.m_proxy), m_ptr(o.m_ptr) {
        if (m_proxy) m_proxy->add_ref();
    }
    ~weak_ptr() { reset(); }

    weak_ptr& operator=(const weak_ptr& o) {
        if (this != &o) {
            if (o.m_proxy) o.m_proxy->add_ref();
            reset();
            m_proxy = o.m_proxy;
            m_ptr = o.m_ptr;
        }
        return *this;
    }
    weak_ptr& operator=(T* p) {
        if (!p) {
            reset();
            return *this;
        }
        weak_proxy* proxy = p->get_weak_proxy();
        if (proxy != m_proxy) {
            proxy->add_ref();
            reset();
            m_proxy = proxy;
        }
        m_ptr = p;
        return *this;
    }
    T* get_ptr() const {
        check_proxy();
        return m_ptr;
    }
    T* operator->() const { return get_ptr(); }
    explicit operator bool() const { return get_ptr() != nullptr; }

private:
    void reset() {
        if (m_proxy) m_proxy->drop_ref();
        m_proxy = nullptr;
        m_ptr = nullptr;
    }
    void check_proxy() const {
        if (m_ptr && (!m_proxy || !m_proxy->is_alive())) const_cast<weak_ptr*>(this)->reset();
    }

    weak_proxy* m_proxy = nullptr;
    T* m_ptr = nullptr;
};

} // namespace swfplayer
