// Value-block element storage and the pools of 68-byte matrix chunks and 24-byte scene chunks.
#include "video/MaterialParameterValues.h"

#include "video/CLight.h"
#include "video/ITexture.h"

#include <boost/pool/pool.hpp>

#include <mutex>

namespace zorvik::video {

namespace {

// Chunks are cast to matrix4 and copied as raw bytes, so the sizes must agree.
static_assert(sizeof(core::matrix4) == MatrixChunkSize, "a matrix is 16 floats, its flag and padding");

// 16 floats and the identity byte; the rest of a chunk stays zero.
constexpr std::size_t MatrixBytes = 16 * sizeof(f32) + 1;

// Indexed directly by value type, so the rows must stay in the order of the enum.
const u8 ElementSizes[ESPVT_COUNT] = {
    1,                 // ubyte
    4,  8,  12, 16,    // int .. int4
    4,  8,  12, 16,    // float .. float4
    16, 36,            // float2x2, float3x3
    sizeof(void*),     // float4x4: chunk pointer
    sizeof(void*), sizeof(void*), sizeof(void*), sizeof(void*), // samplers
    4,                 // color
    16,                // colorf
    sizeof(void*),     // light
};

// Process-wide pools; materials and lights may be made on any thread, so the pools are locked.
// Chunks given back after the pools were destroyed at exit are ignored.
struct SChunkPools {
    std::mutex mutex;
    boost::pool<boost::default_user_allocator_malloc_free> matrices{MatrixChunkSize, 32};
    boost::pool<boost::default_user_allocator_malloc_free> scene{24, 32};
    // Changed only under the mutex, together with the matrix pool.
    u32 matricesInUse = 0;
    bool alive = true;
    ~SChunkPools() { alive = false; }
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe.
SChunkPools& pools() {
    static SChunkPools instance;
    return instance;
}

} // namespace

// An out-of-range type gives 0, so a byte count computed from it is also 0.
u32 getParameterValueElementSize(u32 valueType) { return valueType < ESPVT_COUNT ? ElementSizes[valueType] : 0; }

u32 getParameterValueCvtMask(u32 parameterValueType) {
    // The converting setters accept what binding accepts.
    return getShaderParameterValueTypeAcceptMask(parameterValueType);
}

// Adds the texture type to the first sampler type, so the sampler types must follow the texture
// types in order: type 2 gives ESPVT_SAMPLER2D + 2.
u32 getTextureSamplerValueType(const ITexture* texture) {
    if (!texture) return ESPVT_NONE;
    const u32 type = texture->getType();
    return type < ETT_COUNT ? ESPVT_SAMPLER2D + type : static_cast<u32>(ESPVT_NONE);
}

bool isTextureCompatible(const ITexture* texture, u32 valueType) {
    if (!isSamplerValueType(valueType)) return false;
    // A null texture fits any sampler type, which lets a slot be cleared.
    return !texture || getTextureSamplerValueType(texture) == valueType;
}

core::matrix4* allocateMatrixChunk(const core::matrix4& value) {
    SChunkPools& p = pools();
    void* chunk;
    {
        // The lock covers only the pool and the counter. The new chunk is not yet visible to other
        // threads, so it can be filled outside.
        std::lock_guard<std::mutex> lock(p.mutex);
        chunk = p.matrices.malloc();
        if (!chunk) return nullptr;
        ++p.matricesInUse;
    }
    // Pool memory arrives uninitialised. Clearing all 68 bytes and then copying 65 leaves the last
    // three at zero.
    std::memset(chunk, 0, MatrixChunkSize);
    std::memcpy(chunk, static_cast<const void*>(&value), MatrixBytes);
    return static_cast<core::matrix4*>(chunk);
}

void writeMatrixChunk(core::matrix4* chunk, const core::matrix4& value) {
    if (chunk) std::memcpy(static_cast<void*>(chunk), static_cast<const void*>(&value), MatrixBytes);
}

void releaseMatrixChunk(core::matrix4* chunk) {
    if (!chunk) return;
    SChunkPools& p = pools();
    if (!p.alive) return;
    std::lock_guard<std::mutex> lock(p.mutex);
    p.matrices.free(chunk);
    --p.matricesInUse;
}

u32 getMatrixChunksInUse() {
    SChunkPools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.matricesInUse;
}

void* allocateSceneChunk() {
    SChunkPools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.scene.malloc();
}

void releaseSceneChunk(void* chunk) {
    if (!chunk) return;
    SChunkPools& p = pools();
    if (!p.alive) return;
    std::lock_guard<std::mutex> lock(p.mutex);
    p.scene.free(chunk);
}

// Gives up whatever the elements own: a reference for lights and textures, a chunk for matrices.
// Each slot is set to null, so a second call finds nothing to release. Plain types need no work.
void releaseParameterValues(u8* elements, u32 valueType, u32 count) {
    const u32 size = getParameterValueElementSize(valueType);
    if (valueType == ESPVT_LIGHT) {
        for (u32 i = 0; i < count; ++i) assignLight(elements + i * size, nullptr);
    } else if (isSamplerValueType(valueType)) {
        for (u32 i = 0; i < count; ++i) assignTexture(elements + i * size, nullptr);
    } else if (valueType == ESPVT_FLOAT4X4) {
        for (u32 i = 0; i < count; ++i) {
            u8* e = elements + i * size;
            releaseMatrixChunk(loadMatrixChunk(e));
            storeValue<core::matrix4*>(e, nullptr);
        }
    }
}

// Makes a byte-for-byte copy of a value block an owner in its own right. Lights and textures are
// shared and gain a reference, while each matrix gets a new chunk because a chunk has one owner.
// Run it once per copy, since a second run would leak the chunks made by the first.
void addParameterValueReferences(u8* elements, u32 valueType, u32 count) {
    const u32 size = getParameterValueElementSize(valueType);
    if (valueType == ESPVT_LIGHT) {
        for (u32 i = 0; i < count; ++i)
            if (CLight* light = loadLight(elements + i * size)) intrusive_ptr_add_ref(light);
    } else if (isSamplerValueType(valueType)) {
        for (u32 i = 0; i < count; ++i)
            if (ITexture* texture = loadTexture(elements + i * size)) texture->grab();
    } else if (valueType == ESPVT_FLOAT4X4) {
        for (u32 i = 0; i < count; ++i) {
            u8* e = elements + i * size;
            // If allocation fails the slot becomes null, which reads as the identity, and does not
            // keep pointing at the other block's chunk.
            if (core::matrix4* source = loadMatrixChunk(e)) storeValue(e, allocateMatrixChunk(*source));
        }
    }
}

void assignTexture(u8* element, ITexture* texture) {
    ITexture* old = loadTexture(element);
    // The new reference is taken before the old one is dropped. When the same texture with a count
    // of 1 is assigned again, it goes to 2 and back to 1 and is not destroyed in between.
    if (texture) texture->grab();
    storeValue(element, texture);
    if (old) old->drop();
}

void assignLight(u8* element, CLight* light) {
    CLight* old = loadLight(element);
    // Taken before the old light is released, for the same reason as in assignTexture.
    if (light) intrusive_ptr_add_ref(light);
    storeValue(element, light);
    if (old) intrusive_ptr_release(old);
}

// A matrix flagged as identity is stored as null and its chunk goes back to the pool; any other
// value reuses the existing chunk or allocates one. False means that allocation failed and the
// slot is null.
bool assignMatrix(u8* element, const core::matrix4& value) {
    core::matrix4* chunk = loadMatrixChunk(element);
    if (value.getDefinitelyIdentityMatrix()) {
        releaseMatrixChunk(chunk);
        storeValue<core::matrix4*>(element, nullptr);
        return true;
    }
    if (chunk) {
        writeMatrixChunk(chunk, value);
        return true;
    }
    chunk = allocateMatrixChunk(value);
    storeValue(element, chunk);
    return chunk != nullptr;
}

} // namespace zorvik::video
