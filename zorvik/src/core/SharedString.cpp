/*
 * Interns strings: equal texts share one counted entry, kept in a hash set that is searched by the
 * text itself. A handle raises the count when it is built or copied, and the release that brings
 * it to zero takes the entry out of the set and frees it. The empty string has a static entry that
 * never enters the set. The heap object is created and deleted by the cleanup function at the end,
 * and handles may outlive it.
 */
#include "SSharedString.h"
#include "CoreStatics.h"
#include "os.h"
#include "zorvikMemory.h"

#include <boost/functional/hash.hpp>
#include <boost/unordered_set.hpp>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zorvik::core {

namespace {

// Hashes a plain text and an entry alike, so a lookup needs no temporary entry. TextEqual must
// accept the same pairs.
struct TextHash {
    std::size_t operator()(const char* t) const { return boost::hash_range(t, t + std::strlen(t)); }
    std::size_t operator()(const SSharedStringEntry* e) const { return (*this)(e->text); }
};

struct TextEqual {
    static const char* text(const char* t) { return t; }
    static const char* text(const SSharedStringEntry* e) { return e->text; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const { return std::strcmp(text(a), text(b)) == 0; }
};

// Starts at 1, a use that belongs to no handle, so balanced handles do not bring it to zero.
SSharedStringEntry g_emptyEntry = {1, {0, 0, 0, 0}};
CSharedStringHeap* g_heap = nullptr;

// Names are interned from several threads (material renderers build on any thread), so the table
// and the use counts are changed under one lock. Never destroyed: handles may be released during
// static destruction.
std::recursive_mutex& tableMutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

} // namespace

struct CSharedStringHeap::Impl {
    boost::unordered_set<SSharedStringEntry*, TextHash, TextEqual> set{11};
};

CSharedStringHeap::CSharedStringHeap() : m_impl(new Impl) {}

CSharedStringHeap::~CSharedStringHeap() {
    if (!m_impl->set.empty()) os::Log::write("Shared string objects not properly cleaned up", 3);
    delete m_impl;
}

CSharedStringHeap* CSharedStringHeap::instance() { return g_heap; }

SSharedStringEntry* CSharedStringHeap::emptyEntry() { return &g_emptyEntry; }

// Returns null for null text, and for an unknown text when add is false. A new entry has count 0:
// the caller must raise it, as the handle's constructor does under the same lock.
SSharedStringEntry* CSharedStringHeap::getString(const char* text, bool add) {
    if (!text) return nullptr;
    if (!*text) return &g_emptyEntry;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    auto it = m_impl->set.find(text, TextHash(), TextEqual());
    if (it != m_impl->set.end()) return *it;
    if (!add) return nullptr;
    const std::size_t len = std::strlen(text);
    // Four bytes for the count, the text and its terminator, but at least 8. A text of 10
    // characters takes 15 bytes; one of 2 would need 7 and gets 8.
    std::size_t bytes = len + 5;
    if (bytes < 8) bytes = 8;
    auto* e = static_cast<SSharedStringEntry*>(EngineAlloc(bytes));
    e->count = 0;
    std::memcpy(e->text, text, len + 1);
    m_impl->set.insert(e);
    return e;
}

void CSharedStringHeap::removeString(SSharedStringEntry* entry) {
    if (!entry || entry == &g_emptyEntry) return;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    auto it = m_impl->set.find(entry->text, TextHash(), TextEqual());
    // The set hashes and compares through the stored pointer, so the entry has to leave it before
    // its memory is freed.
    if (it != m_impl->set.end()) m_impl->set.erase(it);
    EngineFree(entry);
}

void CSharedStringHeap::registerCleanup() { detail::ensureCoreCleanupRegistered(); }

std::size_t CSharedStringHeap::size() const { return m_impl->set.size(); }
std::size_t CSharedStringHeap::bucketCount() const { return m_impl->set.bucket_count(); }

SSharedString::SSharedString(const char* text) {
    CSharedStringHeap* heap = g_heap;
    if (!text) return;
    // Held over both lookup and increment: otherwise another thread could release the last use in
    // between and free the entry just found.
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    if (!*text) m_entry = &g_emptyEntry;
    else if (heap) m_entry = heap->getString(text, true);
    if (m_entry) ++m_entry->count;
}

SSharedString::SSharedString(const SSharedString& other) : m_entry(other.m_entry) {
    if (!m_entry) return;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    ++m_entry->count;
}

SSharedString& SSharedString::operator=(const SSharedString& other) {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    if (other.m_entry) ++other.m_entry->count;
    release();
    m_entry = other.m_entry;
    return *this;
}

SSharedString& SSharedString::operator=(SSharedString&& other) noexcept {
    // Moving hands over the reference without touching its count. The test is needed because
    // release() clears m_entry, which would lose the string on a self-move.
    if (this != &other) {
        release();
        m_entry = other.m_entry;
        other.m_entry = nullptr;
    }
    return *this;
}

void SSharedString::release() {
    if (!m_entry) return;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    // removeString() locks again while this lock is held, so the mutex must be recursive. Once the
    // heap is gone, the last handle frees the entry directly.
    if (--m_entry->count == 0 && m_entry != &g_emptyEntry) {
        if (g_heap) g_heap->removeString(m_entry);
        else EngineFree(m_entry);
    }
    m_entry = nullptr;
}

namespace detail {

void sharedStringHeapCleanup(bool start) {
    if (start) {
        if (!g_heap) g_heap = new CSharedStringHeap();
    } else {
        delete g_heap;
        g_heap = nullptr;
    }
}

} // namespace detail
} // namespace zorvik::core
