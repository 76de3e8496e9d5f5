/*
 * Keeps a shared list of animation data blocks, each covering a time range of one clip from one
 * source. Blocks are copied in by insertBlock, looked up and referenced by acquireBlock, and given
 * back through releaseBlock, which frees a block with its last reference. One mutex guards both
 * the list and the reference counts.
 */
#include "collada/AnimationStreamingManager.h"

#include <atomic>
#include <cstring>
#include <new>

namespace zorvik {

namespace {

std::atomic<AnimationStreamingManager*> g_instance{nullptr};

} // namespace

AnimationStreamingManager::AnimationStreamingManager() { g_instance.store(this); }

AnimationStreamingManager::~AnimationStreamingManager() {
    {
        thread::CScopedLock lock(m_mutex);
        for (SAnimationBlock* block : m_blocks) dropBlock(block);
        m_blocks.clear();
        m_blocks.shrink_to_fit();
    }
    AnimationStreamingManager* self = this;
    // Clears the global pointer only if it still names this object, so a manager created later
    // stays registered.
    g_instance.compare_exchange_strong(self, nullptr);
}

AnimationStreamingManager* AnimationStreamingManager::getInstance() { return g_instance.load(); }

// Callers hold m_mutex, since the count is a plain integer. The block was built with placement
// new, hence the explicit destructor call before its memory is freed.
void AnimationStreamingManager::dropBlock(SAnimationBlock* block) {
    if (!block || --block->ReferenceCount > 0) return;
    EngineFree(block->Data);
    block->~SAnimationBlock();
    EngineFree(block);
}

SAnimationBlock* AnimationStreamingManager::insertBlock(const void* source, s32 clip, u32 start, u32 end,
                                                        const void* data, u32 size) {
    if (end <= start || (size && !data)) return nullptr;
    void* memory = EngineAlloc(sizeof(SAnimationBlock));
    if (!memory) return nullptr;
    auto* block = new (memory) SAnimationBlock();
    if (size) {
        block->Data = EngineAlloc(size);
        if (!block->Data) {
            EngineFree(memory);
            return nullptr;
        }
        std::memcpy(block->Data, data, size);
    }
    block->Source = source;
    block->Clip = clip;
    block->Start = start;
    block->End = end;
    block->Size = size;
    // The lock is taken only now: until it is in the list, no other thread can see the block.
    thread::CScopedLock lock(m_mutex);
    m_blocks.push_back(block);
    return block;
}

SAnimationBlock* AnimationStreamingManager::acquireBlock(const void* source, s32 clip, u32 time) {
    thread::CScopedLock lock(m_mutex);
    for (SAnimationBlock* block : m_blocks)
        if (block->Source == source && block->Clip == clip && time >= block->Start && time < block->End) {
            ++block->ReferenceCount;
            return block;
        }
    return nullptr;
}

void AnimationStreamingManager::releaseBlock(SAnimationBlock* block) {
    if (!block) return;
    thread::CScopedLock lock(m_mutex);
    // The last reference must leave the list before dropBlock frees it, or acquireBlock would read
    // freed memory.
    if (block->ReferenceCount <= 1)
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (*it == block) {
                m_blocks.erase(it);
                break;
            }
    dropBlock(block);
}

u32 AnimationStreamingManager::getCachedBlockCount() const {
    thread::CScopedLock lock(m_mutex);
    return static_cast<u32>(m_blocks.size());
}

} // namespace zorvik
