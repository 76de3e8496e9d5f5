// A growable in-memory file for the movie player's file reader, and a render handler that reads
// every vertex and index it is given.
#pragma once

#include "swfplayer/render_handler.h"
#include "swfplayer/rt_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace swffuzz {

// The callbacks in open keep position between 0 and the number of bytes.
struct memory {
    std::vector<std::uint8_t> bytes;
    int position = 0;
};

// The tell callback receives a const pointer and the others a plain one; the cast lets one helper
// serve both.
inline memory* mem(const void* d) { return static_cast<memory*>(const_cast<void*>(d)); }

// Reads come from the bytes; writes append to them.
inline swfplayer::rt_file* open(memory* m) {
    // The file only borrows m: its close callback does nothing, so the caller owns the memory and
    // must keep it alive longer than the file.
    return new swfplayer::rt_file(
        m,
        [](void* dst, int n, void* d) {
            memory* f = mem(d);
            // Short reads return what is left: with 10 bytes and position 8, asking for 4 gives 2.
            // A negative n gives 0.
            int k = std::max(0, std::min(n, static_cast<int>(f->bytes.size()) - f->position));
            if (k > 0) std::memcpy(dst, f->bytes.data() + f->position, static_cast<std::size_t>(k));
            f->position += k;
            return k;
        },
        [](const void* src, int n, void* d) {
            memory* f = mem(d);
            const auto* s = static_cast<const std::uint8_t*>(src);
            // Always appends, even after a seek back: with 10 bytes and position 3, writing 4
            // leaves 14 bytes and position 14.
            f->bytes.insert(f->bytes.end(), s, s + n);
            f->position = static_cast<int>(f->bytes.size());
            return n;
        },
        [](int position, void* d) {
            // Out-of-range seeks are clamped and still return 0; in 10 bytes, 50 becomes 10 and -1
            // becomes 0.
            mem(d)->position = std::max(0, std::min(position, static_cast<int>(mem(d)->bytes.size())));
            return 0;
        },
        [](void* d) {
            mem(d)->position = static_cast<int>(mem(d)->bytes.size());
            return 0;
        },
        [](const void* d) { return mem(d)->position; },
        [](void* d) { return mem(d)->position >= static_cast<int>(mem(d)->bytes.size()); },
        [](void*) { return 0; });
}

// Traps on an index past the vertices it was given.
struct reading_render_handler : swfplayer::render_handler {
    // Adding every coordinate here makes each one a real read, which a sanitizer can check against
    // the buffer.
    double sum = 0;
    void draw_indexed_triangles(const float* coords, int vertex_count, const std::uint16_t* indices,
                                int index_count) override {
        for (int i = 0; i < index_count; i++) {
            // Tested before the coordinates are touched. Vertex k lies at floats 2k and 2k + 1, so
            // with 4 vertices index 3 reads floats 6 and 7, and index 4 traps.
            if (indices[i] >= vertex_count) __builtin_trap();
            sum += coords[2 * indices[i]] + coords[2 * indices[i] + 1];
        }
    }
    void draw_triangle_strip(const float* coords, int n) override {
        // n counts vertices of two floats each, so 5 vertices mean 10 reads.
        for (int i = 0; i < 2 * n; i++) sum += coords[i];
    }
    void draw_line_strip(const float* coords, int n) override {
        for (int i = 0; i < 2 * n; i++) sum += coords[i];
    }
};

} // namespace swffuzz
