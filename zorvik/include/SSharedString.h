// Interned texts: each text is stored once and compared by pointer.
#pragma once

#include "zorvikTypes.h"

#include <cstring>

namespace zorvik::core {

// One allocation: a 32-bit count followed by the text and its zero.
struct SSharedStringEntry {
    s32 count;
    char text[4];
};

class CSharedStringHeap {
public:
    // The process-wide table; null while no device exists.
    static CSharedStringHeap* instance();

    // Null for a null text, the shared empty entry for "", the existing entry,
    // or (add) a new entry with count 0.
    SSharedStringEntry* getString(const char* text, bool add);
    // Takes the entry with that text out of the table and frees its allocation.
    void removeString(SSharedStringEntry* entry);
    std::size_t size() const;
    std::size_t bucketCount() const;

    static SSharedStringEntry* emptyEntry();

    // Registers the table's life (after the main-thread arena) with the cleanup
    // registry, once. Units that keep shared strings in statics call it before
    // registering their own release callback, so theirs run first at stop.
    static void registerCleanup();

    CSharedStringHeap();
    ~CSharedStringHeap();

private:
    struct Impl;
    Impl* m_impl;
};

// Counted handle on an interned text.
class SSharedString {
public:
    SSharedString() = default;
    explicit SSharedString(const char* text);
    SSharedString(const SSharedString& other);
    SSharedString(SSharedString&& other) noexcept : m_entry(other.m_entry) { other.m_entry = nullptr; }
    SSharedString& operator=(const SSharedString& other);
    SSharedString& operator=(SSharedString&& other) noexcept;
    ~SSharedString() { release(); }

    const char* get() const { return m_entry ? m_entry->text : nullptr; }
    const char* c_str() const { return m_entry ? m_entry->text : ""; }
    bool empty() const { return !m_entry || m_entry->text[0] == 0; }
    SSharedStringEntry* entry() const { return m_entry; }

    bool operator==(const SSharedString& o) const { return m_entry == o.m_entry; }
    bool operator!=(const SSharedString& o) const { return m_entry != o.m_entry; }
    bool operator<(const SSharedString& o) const { return m_entry < o.m_entry; }

private:
    void release();
    SSharedStringEntry* m_entry = nullptr;
};

} // namespace zorvik::core
