// A count that moves on every change that can alter what a script's member read gives: a member
// stored, removed or rewritten in place, a child named into or out of a display list, a native
// registered, an object destroyed, interned names freed. A lookup remembered at one count holds
// while the count stays the same.
#pragma once

#include <atomic>
#include <cstdint>

namespace swfplayer {

inline std::atomic<std::uint64_t> g_lookup_generation{1};

inline std::uint64_t lookup_generation() { return g_lookup_generation.load(std::memory_order_relaxed); }

inline void invalidate_lookups() { g_lookup_generation.fetch_add(1, std::memory_order_relaxed); }

} // namespace swfplayer
