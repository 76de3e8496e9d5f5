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

// Small blocks in sized pairs (script objects, member tables): a freed block waits in a per-thread
// list of its size class for the next allocation of that class, so a collection that frees tens of
// thousands of objects pays a list push for each. Blocks larger than `largest` go straight to the
// hooks. Sanitizer builds bypass the lists, so every block is a fresh allocation.
class small_block_cache {
public:
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t largest = 512;
    // What one thread keeps at most in its lists; beyond it freed blocks go back to the hooks.
    static constexpr std::size_t default_limit = std::size_t(32) << 20;

    explicit small_block_cache(std::size_t limit_bytes = default_limit) : m_limit(limit_bytes) {}
    ~small_block_cache() { release_all(); }
    small_block_cache(const small_block_cache&) = delete;
    small_block_cache& operator=(const small_block_cache&) = delete;

    void* allocate(std::size_t size);
    void release(void* block, std::size_t size);
    // Gives every waiting block back to the hooks.
    void release_all();
    std::size_t cached_bytes() const { return m_cached; }

    static std::size_t class_size(std::size_t size) { return size ? (size + granule - 1) / granule * granule : granule; }

private:
    struct free_block {
        free_block* next;
    };
    static constexpr int class_count = static_cast<int>(largest / granule);
    free_block* m_heads[class_count] = {};
    std::size_t m_cached = 0;
    std::size_t m_limit;
};

void* swfplayer_alloc_small(std::size_t size);
// `size` is the one given to the allocation.
void swfplayer_free_small(void* block, std::size_t size);

// Base of the player's heap objects: class allocation through the hooks.
struct swfplayer_object {
    static void* operator new(std::size_t size) { return swfplayer_new(size); }
    static void operator delete(void* p) { swfplayer_free(p); }
    static void* operator new[](std::size_t size) = delete;
    static void operator delete[](void*) = delete;
};

} // namespace swfplayer
