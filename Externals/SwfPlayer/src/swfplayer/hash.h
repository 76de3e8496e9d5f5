// The player's hash table: open addressing with the chains kept inside the table (coalesced
// chaining). Every chain starts at its own natural slot; an entry that sits in another key's
// natural slot is moved away when that key arrives.
#pragma once

#include "swfplayer/rt_string.h"
#include "swfplayer/swfplayer_alloc.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace swfplayer {

// Fixed-size keys: 5381, then h = h * 65599 + byte over the key's bytes from the last to the first.
template <class K>
struct fixed_size_hash {
    std::uint32_t operator()(const K& key) const {
        unsigned char bytes[sizeof(K)];
        std::memcpy(bytes, &key, sizeof(K));
        std::uint32_t h = 5381;
        for (int i = static_cast<int>(sizeof(K)) - 1; i >= 0; i--) h = h * 65599 + bytes[i];
        return h;
    }
};

template <class K>
struct hash_traits {
    static std::uint32_t hash(const K& key) { return fixed_size_hash<K>()(key); }
    static bool equal(const K& a, const K& b) { return a == b; }
};

template <>
struct hash_traits<rt_string> {
    static std::uint32_t hash(const rt_string& key) { return key.case_sensitive_hash(); }
    static bool equal(const rt_string& a, const rt_string& b) { return a == b; }
};

template <>
struct hash_traits<rt_stringi> {
    // The cached 24-bit hash, sign-extended to 32 bits.
    // Plain strings hash and compare the same way, so lookups need no rt_stringi copy.
    static std::uint32_t hash(const rt_string& key) {
        std::uint32_t h = key.get_hash();
        if (h & 0x800000) h |= 0xFF000000u;
        return h;
    }
    static bool equal(const rt_string& a, const rt_string& b) { return rt_string::stricmp(a.c_str(), b.c_str()) == 0; }
};

template <class K, class V, class Traits = hash_traits<K>>
class hash {
public:
    struct entry {
        int next_in_chain; // -2 empty, -1 end of chain
        int hash_value;    // -1: removed, still linking its chain
        K first;
        V second;

        bool is_empty() const { return next_in_chain == -2; }
        bool is_live() const { return next_in_chain != -2 && hash_value != -1; }
    };

    hash() = default;
    hash(const hash& o) { *this = o; }
    hash(hash&& o) noexcept : m_table(o.m_table) { o.m_table = nullptr; }
    ~hash() { clear(); }

    hash& operator=(const hash& o) {
        if (this == &o) return *this;
        clear();
        if (o.m_table) {
            resize(o.m_table->size_mask + 1);
            for (auto it = o.begin(); it != o.end(); ++it) add(it->first, it->second);
        }
        return *this;
    }
    hash& operator=(hash&& o) noexcept {
        if (this != &o) {
            clear();
            m_table = o.m_table;
            o.m_table = nullptr;
        }
        return *this;
    }

    // Live entries.
    int size() const { return m_table ? m_table->live_count : 0; }
    bool is_empty() const { return size() == 0; }
    int capacity() const { return m_table ? m_table->size_mask + 1 : 0; }
    // Entries counted by add (the load measure; removed slots keep counting until a resize).
    int entry_count() const { return m_table ? m_table->entry_count : 0; }

    // Q is K or a type the traits hash like a K (no conversion copy of the key).
    template <class Q>
    static int compute_hash(const Q& key) {
        std::uint32_t h = Traits::hash(key);
        if (h == 0xFFFFFFFFu) h ^= 0x8000u;
        return static_cast<int>(h);
    }

    // Entry index of the key, or -1.
    int find_index(const K& key) const { return find_index_as(key); }

    // The same search for a key of another type that the traits hash and compare like a K.
    template <class Q>
    int find_index_as(const Q& key) const {
        if (!m_table) return -1;
        int h = compute_hash(key);
        int index = h & m_table->size_mask;
        const entry* e = &E(index);
        if (e->is_empty()) return -1;
        if (e->hash_value != -1 && (e->hash_value & m_table->size_mask) != index) return -1;
        for (int steps = 0; steps <= m_table->size_mask; steps++) {
            if (e->hash_value == h && Traits::equal(e->first, key)) return index;
            if (e->next_in_chain < 0) break;
            index = e->next_in_chain;
            e = &E(index);
        }
        return -1;
    }

    bool get(const K& key, V* value) const {
        int index = find_index(key);
        if (index < 0) return false;
        if (value) *value = E(index).second;
        return true;
    }
    V* find_value(const K& key) {
        int index = find_index(key);
        return index < 0 ? nullptr : &E(index).second;
    }
    template <class Q>
    V* find_value_as(const Q& key) {
        int index = find_index_as(key);
        return index >= 0 ? &E(index).second : nullptr;
    }
    template <class Q>
    const V* find_value_as(const Q& key) const {
        int index = find_index_as(key);
        return index >= 0 ? &E(index).second : nullptr;
    }
    const V* find_value(const K& key) const {
        int index = find_index(key);
        return index < 0 ? nullptr : &E(index).second;
    }
    bool contains(const K& key) const { return find_index(key) >= 0; }

    void set(const K& key, const V& value) {
        int index = find_index(key);
        if (index >= 0)
            E(index).second = value;
        else
            add(key, value);
    }

    // The caller makes sure the key is absent; a second add of a key adds a second entry.
    void add(const K& key, const V& value) {
        K k(key);
        V v(value);
        add_moved(std::move(k), std::move(v));
    }

    // Marks the entry removed (it keeps linking its chain) and destroys its key and value.
    bool remove(const K& key) {
        int index = find_index(key);
        if (index < 0) return false;
        remove_at(index);
        return true;
    }

    // Removes the first entry of the key (the latest added) whose value pred accepts.
    template <class Pred>
    bool remove_if(const K& key, Pred pred) {
        int index = find_index(key);
        if (index < 0) return false;
        const int h = E(index).hash_value;
        for (int steps = 0; steps <= m_table->size_mask; steps++) {
            entry& e = E(index);
            if (e.hash_value == h && Traits::equal(e.first, key) && pred(e.second)) {
                remove_at(index);
                return true;
            }
            if (e.next_in_chain < 0) break;
            index = e.next_in_chain;
        }
        return false;
    }

    // n < 1 clears; otherwise the capacity becomes the smallest power of two >= n, at least 4.
    void resize(int n) {
        if (n < 1) {
            clear();
            return;
        }
        int capacity = 4;
        while (capacity < n && capacity < (1 << 30)) capacity <<= 1;
        if (m_table && m_table->size_mask + 1 == capacity) return;

        table* old = m_table;
        m_table = make_table(capacity);
        if (!old) return;
        for (int i = 0; i <= old->size_mask; i++) {
            entry& e = entry_of(old, i);
            if (e.is_live()) {
                add_moved(std::move(e.first), std::move(e.second));
                e.first.~K();
                e.second.~V();
            }
        }
        free_table(old);
    }

    // The name the tag-loader table and the depth maps use for resize.
    void set_raw_capacity(int n) { resize(n); }

    void clear() {
        if (!m_table) return;
        // Detached first: a value's destructor may look at this table. The scan ends at the last
        // live entry; the block is freed, so nothing is reset.
        table* t = m_table;
        m_table = nullptr;
        int left = t->live_count;
        for (int i = 0; left > 0 && i <= t->size_mask; i++) {
            entry& e = entry_of(t, i);
            if (!e.is_live()) continue;
            left--;
            e.first.~K();
            e.second.~V();
        }
        free_table(t);
    }

    const entry& entry_at(int index) const { return E(index); }
    // The entries' block (null while empty), for prefetching.
    const void* storage() const { return m_table; }

    class const_iterator {
    public:
        const_iterator(const hash* h, int index) : m_hash(h), m_index(index) { skip(); }
        const entry& operator*() const { return m_hash->E(m_index); }
        const entry* operator->() const { return &m_hash->E(m_index); }
        const_iterator& operator++() {
            m_index++;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_index == o.m_index; }
        bool operator!=(const const_iterator& o) const { return m_index != o.m_index; }
        int index() const { return m_index; }

    private:
        void skip() {
            int end = m_hash->capacity();
            while (m_index < end && !m_hash->E(m_index).is_live()) m_index++;
        }
        const hash* m_hash;
        int m_index;
    };

    class iterator {
    public:
        iterator(hash* h, int index) : m_hash(h), m_index(index) { skip(); }
        entry& operator*() const { return m_hash->E(m_index); }
        entry* operator->() const { return &m_hash->E(m_index); }
        iterator& operator++() {
            m_index++;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return m_index == o.m_index; }
        bool operator!=(const iterator& o) const { return m_index != o.m_index; }

    private:
        void skip() {
            int end = m_hash->capacity();
            while (m_index < end && !m_hash->E(m_index).is_live()) m_index++;
        }
        hash* m_hash;
        int m_index;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, capacity()); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, capacity()); }

private:
    struct table {
        int entry_count;
        int size_mask;
        int live_count;
    };

    static constexpr std::size_t entries_offset() {
        return (sizeof(table) + alignof(entry) - 1) / alignof(entry) * alignof(entry);
    }
    static entry& entry_of(table* t, int i) {
        return reinterpret_cast<entry*>(reinterpret_cast<char*>(t) + entries_offset())[i];
    }
    entry& E(int i) const { return entry_of(m_table, i); }

    static std::size_t table_bytes(int capacity) {
        return entries_offset() + sizeof(entry) * static_cast<std::size_t>(capacity);
    }
    static void free_table(table* t) { swfplayer_free_small(t, table_bytes(t->size_mask + 1)); }

    static table* make_table(int capacity) {
        void* block = swfplayer_alloc_small(table_bytes(capacity));
        table* t = static_cast<table*>(block);
        t->entry_count = 0;
        t->size_mask = capacity - 1;
        t->live_count = 0;
        for (int i = 0; i < capacity; i++) {
            entry* e = &entry_of(t, i);
            e->next_in_chain = -2;
            e->hash_value = 0;
        }
        return t;
    }

    void add_moved(K&& key, V&& value) {
        if (!m_table)
            m_table = make_table(8);
        else if (m_table->entry_count * 3 > (m_table->size_mask + 1) * 2)
            resize((m_table->size_mask + 1) * 2);
        m_table->entry_count++;
        m_table->live_count++;

        int h = compute_hash(key);
        int mask = m_table->size_mask;
        int index = h & mask;
        entry* natural = &E(index);

        if (natural->is_empty()) {
            construct(natural, -1, h, std::move(key), std::move(value));
            return;
        }
        if (natural->hash_value == -1) {
            construct(natural, natural->next_in_chain, h, std::move(key), std::move(value));
            return;
        }

        int blank = index;
        for (int steps = 0; steps <= mask; steps++) {
            blank = (blank + 1) & mask;
            if (E(blank).is_empty()) break;
        }
        assert(E(blank).is_empty());
        entry* blank_entry = &E(blank);

        int occupant_index = natural->hash_value & mask;
        if (occupant_index == index) {
            // The occupant heads this chain: move it on and take its place as the new head.
            move_entry(blank_entry, natural);
            construct(natural, blank, h, std::move(key), std::move(value));
        } else {
            // The occupant belongs to another chain: relink its predecessor to the moved copy.
            int pred = occupant_index;
            for (int steps = 0; steps <= mask && E(pred).next_in_chain != index; steps++) {
                if (E(pred).next_in_chain < 0) break;
                pred = E(pred).next_in_chain;
            }
            move_entry(blank_entry, natural);
            if (E(pred).next_in_chain == index) E(pred).next_in_chain = blank;
            construct(natural, -1, h, std::move(key), std::move(value));
        }
    }

    void remove_at(int index) {
        entry& e = E(index);
        e.first.~K();
        e.second.~V();
        e.hash_value = -1;
        m_table->live_count--;
    }

    static void construct(entry* e, int next, int h, K&& key, V&& value) {
        e->next_in_chain = next;
        e->hash_value = h;
        new (&e->first) K(std::move(key));
        new (&e->second) V(std::move(value));
    }

    // Moves a live entry into an empty one; the source is left without key and value.
    static void move_entry(entry* to, entry* from) {
        to->next_in_chain = from->next_in_chain;
        to->hash_value = from->hash_value;
        new (&to->first) K(std::move(from->first));
        new (&to->second) V(std::move(from->second));
        from->first.~K();
        from->second.~V();
    }

    table* m_table = nullptr;
};

} // namespace swfplayer
