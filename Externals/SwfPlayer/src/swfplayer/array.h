// The player's growable vector: capacity grows to n + n/2, storage comes from the allocation hooks.
#pragma once

#include "swfplayer/swfplayer_alloc.h"

#include <cassert>
#include <new>
#include <utility>

namespace swfplayer {

template <class T>
class array {
public:
    array() = default;
    // Works over a buffer the user owns; it never reallocates nor frees it.
    array(T* fixed_buffer, int capacity) : m_buffer(fixed_buffer), m_capacity(capacity), m_fixed(true) {}
    array(const array& o) { *this = o; }
    array(array&& o) noexcept { swap(o); }
    ~array() { clear(); }

    array& operator=(const array& o) {
        if (this == &o) return *this;
        resize(0);
        reserve(o.m_size);
        for (int i = 0; i < o.m_size; i++) push_back(o.m_buffer[i]);
        return *this;
    }
    array& operator=(array&& o) noexcept {
        if (this != &o) {
            clear();
            swap(o);
        }
        return *this;
    }

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool is_fixed() const { return m_fixed; }

    T& operator[](int i) {
        assert(i >= 0 && i < m_size);
        return m_buffer[i];
    }
    const T& operator[](int i) const {
        assert(i >= 0 && i < m_size);
        return m_buffer[i];
    }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }
    T* data() { return m_buffer; }
    const T* data() const { return m_buffer; }
    T* begin() { return m_buffer; }
    T* end() { return m_buffer + m_size; }
    const T* begin() const { return m_buffer; }
    const T* end() const { return m_buffer + m_size; }

    void push_back(const T& value) {
        if (!make_room(m_size + 1)) return;
        new (&m_buffer[m_size]) T(value);
        m_size++;
    }
    void push_back(T&& value) {
        if (!make_room(m_size + 1)) return;
        new (&m_buffer[m_size]) T(std::move(value));
        m_size++;
    }
    // Appends a value-initialised element.
    T& push_default() {
        if (!make_room(m_size + 1)) return m_buffer[m_size - 1];
        new (&m_buffer[m_size]) T();
        return m_buffer[m_size++];
    }
    // Appends count value-initialised elements.
    void grow(int count) {
        if (count <= 0 || !make_room(m_size + count)) return;
        // Local bounds: the element stores may alias the array's own fields.
        T* p = m_buffer + m_size;
        T* const e = p + count;
        m_size += count;
        for (; p != e; ++p) new (p) T();
    }
    // Appends count default-initialised elements: for types whose default constructor sets every
    // field that matters (value-initialising would clear the whole element first).
    void grow_default(int count) {
        if (count <= 0 || !make_room(m_size + count)) return;
        // Counted, not bounded by an end pointer: a few elements cost no trip-count division.
        T* const p = m_buffer + m_size;
        m_size += count;
        for (int i = 0; i < count; i++) new (p + i) T;
    }
    // Destroys the last count elements (at most all), the last first.
    void shrink(int count) {
        if (count > m_size) count = m_size;
        if (count <= 0) return;
        T* p = m_buffer + m_size;
        m_size -= count;
        T* const stop = p - count;
        while (p != stop) (--p)->~T();
    }
    // Inline everywhere: the interpreter's loop drops values in most actions.
    [[gnu::always_inline]] void pop_back() {
        assert(m_size > 0);
        m_buffer[--m_size].~T();
    }

    // New elements are value-initialised; shrinking destroys the tail and keeps the storage.
    void resize(int n) {
        if (n < 0) n = 0;
        if (n > m_capacity && !make_room(n)) return;
        for (int i = n; i < m_size; i++) m_buffer[i].~T();
        for (int i = m_size; i < n; i++) new (&m_buffer[i]) T();
        m_size = n;
    }

    // Room for n elements. An array that has storage grows by half again at least, so reserving a
    // few more elements at a time stays linear.
    void reserve(int n) {
        if (n <= m_capacity || m_fixed) return;
        const long long geometric = static_cast<long long>(m_capacity) + m_capacity / 2;
        set_capacity(m_capacity > 0 && n < geometric && geometric <= 0x7FFFFFFF ? static_cast<int>(geometric) : n);
    }

    // Removes the element at index, keeping the order of the others.
    void remove(int index) {
        assert(index >= 0 && index < m_size);
        for (int i = index; i < m_size - 1; i++) m_buffer[i] = std::move(m_buffer[i + 1]);
        pop_back();
    }

    void clear() {
        resize(0);
        if (!m_fixed && m_buffer) {
            swfplayer_free(m_buffer);
            m_buffer = nullptr;
            m_capacity = 0;
        }
    }

    void swap(array& o) noexcept {
        std::swap(m_buffer, o.m_buffer);
        std::swap(m_size, o.m_size);
        std::swap(m_capacity, o.m_capacity);
        std::swap(m_fixed, o.m_fixed);
    }

private:
    bool make_room(int n) {
        if (n <= m_capacity) return true;
        if (m_fixed) {
            assert(!"fixed array overflow");
            return false;
        }
        set_capacity(n + n / 2);
        return true;
    }

    void set_capacity(int capacity) {
        T* fresh = static_cast<T*>(swfplayer_malloc(sizeof(T) * static_cast<std::size_t>(capacity)));
        for (int i = 0; i < m_size; i++) {
            new (&fresh[i]) T(std::move(m_buffer[i]));
            m_buffer[i].~T();
        }
        swfplayer_free(m_buffer);
        m_buffer = fresh;
        m_capacity = capacity;
    }

    T* m_buffer = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    bool m_fixed = false;
};

} // namespace swfplayer
