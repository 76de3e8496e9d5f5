// Base of every sound-engine object: instances live on the sound engine's heap.
// Also the container allocator and string type of the engine.
#pragma once

#include "ZudAlloc.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zud {

// Hint passed for the engine's list nodes, strings and table nodes.
constexpr std::int32_t kZudContainerHint = 0;

class ZudObject {
public:
    static void* operator new(std::size_t size) { return ZudAlloc(size); }
    static void operator delete(void* p) { ZudFree(p); }
    static void* operator new(std::size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
};

template <typename T>
struct ZudStlAllocator {
    using value_type = T;

    ZudStlAllocator() = default;
    template <typename U>
    ZudStlAllocator(const ZudStlAllocator<U>&) {}

    T* allocate(std::size_t n) { return static_cast<T*>(ZudAllocHinted(n * sizeof(T), kZudContainerHint)); }
    void deallocate(T* p, std::size_t) { ZudFree(p); }

    template <typename U>
    bool operator==(const ZudStlAllocator<U>&) const { return true; }
};

using String = std::basic_string<char, std::char_traits<char>, ZudStlAllocator<char>>;

template <typename T>
using Vector = std::vector<T, ZudStlAllocator<T>>;

template <typename K, typename V>
using Map = std::map<K, V, std::less<K>, ZudStlAllocator<std::pair<const K, V>>>;

} // namespace zud
