// The animation-streaming manager: a cache of animation data blocks, each covering one clip's time
// range of one animation source, shared by counted holders. The device creates it (it becomes the
// process-wide instance) and owns it outright; its destruction releases the cache's reference on
// every block.
#pragma once

#include "zorvikThread.h"
#include "zorvikTypes.h"

#include <vector>

namespace zorvik {

struct SAnimationBlock {
    // Holders of the block; the cache is one of them while the block is cached.
    s32 ReferenceCount = 1;
    // Identity of the animation source (a scene file) and the clip the block belongs to.
    const void* Source = nullptr;
    s32 Clip = -1;
    // Time range covered, [Start, End) in milliseconds.
    u32 Start = 0;
    u32 End = 0;
    // The block's animation data (engine heap), freed when the count reaches zero.
    void* Data = nullptr;
    u32 Size = 0;
};

class AnimationStreamingManager {
public:
    // Empty cache, a recursive mutex; becomes the process-wide instance.
    AnimationStreamingManager();
    // Releases every cached block (one reference each; a block whose count reaches zero frees
    // its data) and the cache; the process-wide instance is then none, unless a newer one is.
    ~AnimationStreamingManager();
    AnimationStreamingManager(const AnimationStreamingManager&) = delete;
    AnimationStreamingManager& operator=(const AnimationStreamingManager&) = delete;

    static AnimationStreamingManager* getInstance();

    // Caches a copy of the data for (source, clip, [start, end)); the cache holds the new block's
    // reference. Null when the range is empty or no memory is left.
    SAnimationBlock* insertBlock(const void* source, s32 clip, u32 start, u32 end, const void* data, u32 size);
    // The cached block of the source and clip whose range covers the time, with a new reference
    // for the caller; null when none is cached.
    SAnimationBlock* acquireBlock(const void* source, s32 clip, u32 time);
    // Drops one reference; at zero the block's data and the block are freed.
    void releaseBlock(SAnimationBlock* block);

    u32 getCachedBlockCount() const;

    static void* operator new(std::size_t size) { return EngineAlloc(size); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

private:
    static void dropBlock(SAnimationBlock* block);

    std::vector<SAnimationBlock*> m_blocks;
    mutable thread::CMutex m_mutex{true};
};

} // namespace zorvik
