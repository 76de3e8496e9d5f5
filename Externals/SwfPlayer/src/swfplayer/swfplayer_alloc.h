// Allocation hooks of the Flash player: every buffer and object of the player goes through them.
#pragma once

#include <cstddef>

namespace swfplayer {

void* swfplayer_malloc(std::size_t size);
void* swfplayer_new(std::size_t size);
// Image and sound buffers; the hint is not used.
void* swfplayer_malloc_image(std::size_t size, int hint);
// Always a new block: copies min(old_size, new_size) bytes and frees the old block.
void* swfplayer_realloc(void* block, std::size_t new_size, std::size_t old_size);
void swfplayer_free(void* block);

// Base of the player's heap objects: class allocation through the hooks.
struct swfplayer_object {
    static void* operator new(std::size_t size) { return swfplayer_new(size); }
    static void operator delete(void* p) { swfplayer_free(p); }
    static void* operator new[](std::size_t size) = delete;
    static void operator delete[](void*) = delete;
};

} // namespace swfplayer
