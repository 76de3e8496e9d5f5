/*
 * Manages the weak proxy, a block that outlives its object while weak pointers still hold it.
 */
#include "swfplayer/ref_counted.h"

#include <cassert>

namespace swfplayer {

ref_counted::~ref_counted() {
    assert(m_ref_count == 0 && "m_ref_count == 0");
    if (m_weak_proxy) {
        m_weak_proxy->notify_object_died();
        m_weak_proxy->drop_ref();
        m_weak_proxy = nullptr;
    }
}

weak_proxy* ref_counted::get_weak_proxy() const {
    if (!m_weak_proxy) {
        m_weak_proxy = new weak_proxy;
        m_weak_proxy->add_ref();
    }
    return m_weak_proxy;
}

void ref_counted::reset_weak_proxy() {
    if (m_weak_proxy) {
        // Marked dead before the reference is dropped, so remaining weak pointers read null;
        // get_weak_proxy() later makes a fresh proxy.
        m_weak_proxy->notify_object_died();
        m_weak_proxy->drop_ref();
        m_weak_proxy = nullptr;
    }
}

} // namespace swfplayer
