/*
 * Routes the player's allocations to SwfAlloc and SwfFree, asking for at least one byte. Small
 * blocks pass through a cache for each thread: a freed block is linked into the list of its size
 * class through its own first bytes, and the next request of that class takes it back. The count
 * of waiting bytes moves in step with the lists, because release compares it with the limit.
 */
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

void* small_block_cache::allocate(std::size_t size) {
    std::size_t bytes = class_size(size);
    if (bytes > largest) return SwfAlloc(bytes);
    // A request of 40 bytes rounds up to 48 and uses list 48 / 16 - 1 = 2.
    free_block*& head = m_heads[bytes / granule - 1];
    if (free_block* b = head) {
        head = b->next;
        m_cached -= bytes;
        return b;
    }
    return SwfAlloc(bytes);
}

void small_block_cache::release(void* block, std::size_t size) {
    if (!block) return;
    // The size has to round to the same class as at allocation. A larger one would put the block
    // in a list whose next user expects more room than it has.
    std::size_t bytes = class_size(size);
    if (bytes > largest || m_cached + bytes > m_limit) {
        SwfFree(block);
        return;
    }
    free_block*& head = m_heads[bytes / granule - 1];
    free_block* b = static_cast<free_block*>(block);
    b->next = head;
    head = b;
    m_cached += bytes;
}

void small_block_cache::release_all() {
    for (free_block*& head : m_heads) {
        while (free_block* b = head) {
            head = b->next;
            SwfFree(b);
        }
    }
    m_cached = 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define SWFPLAYER_DIRECT_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWFPLAYER_DIRECT_BLOCKS 1
#endif
#endif

#ifdef SWFPLAYER_DIRECT_BLOCKS
void* swfplayer_alloc_small(std::size_t size) { return SwfAlloc(size ? size : 1); }

void swfplayer_free_small(void* block, std::size_t) { SwfFree(block); }
#else
namespace {
thread_local small_block_cache t_blocks;
} // namespace

void* swfplayer_alloc_small(std::size_t size) { return t_blocks.allocate(size); }

void swfplayer_free_small(void* block, std::size_t size) { t_blocks.release(block, size); }
#endif

} // namespace swfplayer
