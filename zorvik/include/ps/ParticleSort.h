// The render models' per-frame order of both particle families: farthest first by SortKey, by a
// stable radix sort (equal keys keep their order, a key that is not a number sorts last) over
// scratch kept between frames, so a steady system sorts without allocating.
#pragma once

#include "zorvikString.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace zorvik::ps {

// Sort keys in ascending order for descending distances: a non-negative float's bits grow with
// its value, so the complement orders farthest first; a key that is not a number sorts last.
inline u32 farthestFirstKey(f32 distanceSq) {
    if (!(distanceSq >= 0.f)) return 0xFFFFFFFFu;
    u32 bits;
    std::memcpy(&bits, &distanceSq, sizeof(bits));
    return 0xFFFFFFFFu - bits;
}

template <class TParticle>
class TFarthestFirstSort {
public:
    using ParticleArray = std::vector<TParticle, core::SAllocator<TParticle>>;

    // Orders [first, last) of particles (a range of its elements) by descending SortKey. The
    // scratch keeps the array's room, so the swap with the sorted copy never leaves the array with
    // less.
    void sort(ParticleArray& particles, TParticle* first, TParticle* last) {
        const size_t count = static_cast<size_t>(last - first);
        if (m_sorted.capacity() < particles.capacity()) m_sorted.reserve(particles.capacity());
        if (m_order.capacity() < particles.capacity()) {
            m_order.reserve(particles.capacity());
            m_orderScratch.reserve(particles.capacity());
        }
        if (count < 2) return;
        m_order.resize(count);
        for (size_t i = 0; i < count; ++i) m_order[i] = {farthestFirstKey(first[i].SortKey), static_cast<u32>(i)};
        radixSort();
        bool inOrder = true;
        for (size_t i = 0; i < count && inOrder; ++i) inOrder = m_order[i].Index == i;
        if (inOrder) return;
        m_sorted.resize(count);
        for (size_t i = 0; i < count; ++i) m_sorted[i] = first[m_order[i].Index];
        if (first == particles.data() && last == particles.data() + particles.size()) {
            particles.swap(m_sorted);
        } else {
            std::copy(m_sorted.begin(), m_sorted.end(), first);
        }
    }

private:
    struct SSortEntry {
        u32 Key;
        u32 Index;
    };

    // Least-significant-digit radix sort by Key, three passes of 11 bits (a pass whose digit is
    // the same for every entry is skipped); stable.
    void radixSort() {
        constexpr u32 kBits = 11, kBuckets = 1u << kBits;
        m_orderScratch.resize(m_order.size());
        u32 counts[kBuckets];
        for (u32 shift = 0; shift < 32; shift += kBits) {
            std::fill(std::begin(counts), std::end(counts), 0u);
            for (const SSortEntry& e : m_order) ++counts[(e.Key >> shift) & (kBuckets - 1)];
            if (counts[(m_order[0].Key >> shift) & (kBuckets - 1)] == m_order.size()) continue;
            u32 sum = 0;
            for (u32& c : counts) {
                const u32 n = c;
                c = sum;
                sum += n;
            }
            for (const SSortEntry& e : m_order) m_orderScratch[counts[(e.Key >> shift) & (kBuckets - 1)]++] = e;
            m_order.swap(m_orderScratch);
        }
    }

    core::array<SSortEntry> m_order;
    core::array<SSortEntry> m_orderScratch;
    ParticleArray m_sorted;
};

} // namespace zorvik::ps
