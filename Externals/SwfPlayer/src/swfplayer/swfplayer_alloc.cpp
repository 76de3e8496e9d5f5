#include "swfplayer/swfplayer_alloc.h"

#include "swfplayer/SwfAlloc.h"

#include <cstring>

namespace swfplayer {

void* swfplayer_malloc(std::size_t size) { return SwfAlloc(size ? size : 1); }

void* swfplayer_new(std::size_t size) { return SwfAlloc(size ? size : 1); }

void* swfplayer_malloc_image(std::size_t size, int) { return SwfAlloc(size ? size : 1); }

void* swfplayer_realloc(void* block, std::size_t new_size, std::size_t old_size) {
    void* fresh = SwfAlloc(new_size ? new_size : 1);
    if (block) {
        std::memcpy(fresh, block, old_size < new_size ? old_size : new_size);
        SwfFree(block);
    }
    return fresh;
}

void swfplayer_free(void* block) { SwfFree(block); }

} // namespace swfplayer
