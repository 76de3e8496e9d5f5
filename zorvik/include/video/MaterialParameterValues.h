// Storage of typed parameter values in value blocks (materials, renderer defaults, global
// parameters) and the process-wide pool of matrix chunks.
//
// Each value type has a fixed element size; element i of a parameter lives at its offset + i x
// that size. Reference types (float4x4 chunks, textures, lights) hold one pointer per element,
// so they take the size of a pointer. Parameters follow each other without gaps, so elements may
// be unaligned: read and write them with loadValue and storeValue.
#pragma once

#include "CMatrix4.h"
#include "video/EShaderParameterTypes.h"

#include <cstring>

namespace zorvik::video {

class CLight;
class ITexture;

// Bytes of one element of the value type; 0 for codes outside the table (ESPVT_NONE).
u32 getParameterValueElementSize(u32 valueType);

// Bit n set: a value of type n may be stored into a parameter of this type through the
// converting setters (int and float take each other; float4, color and colorf take each other;
// every other type only itself). 0 for codes outside the table.
u32 getParameterValueCvtMask(u32 parameterValueType);

// Whether the texture may be stored into a parameter of the sampler value type: 12 + its type
// must equal the value type. A null texture matches any sampler type.
bool isTextureCompatible(const ITexture* texture, u32 valueType);
// The sampler value type of the texture (12 + its type), or ESPVT_NONE.
u32 getTextureSamplerValueType(const ITexture* texture);

template <typename T>
inline T loadValue(const void* p) {
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    return v;
}

template <typename T>
inline void storeValue(void* p, const T& v) {
    std::memcpy(p, static_cast<const void*>(&v), sizeof(T));
}

// A matrix chunk: the 16 floats, the identity byte and three zero bytes.
constexpr u32 MatrixChunkSize = 68;

// A new chunk holding a copy of the matrix and its identity byte; null when the pool is out of
// memory.
core::matrix4* allocateMatrixChunk(const core::matrix4& value);
// Gives the chunk back to the pool; null does nothing.
void releaseMatrixChunk(core::matrix4* chunk);
// Overwrites a chunk with the matrix (padding stays zero).
void writeMatrixChunk(core::matrix4* chunk, const core::matrix4& value);
// The chunk's matrix, or the engine's identity for null.
inline const core::matrix4& readMatrixChunk(const core::matrix4* chunk) {
    return chunk ? *chunk : core::kIdentityMatrix;
}
// Chunks handed out and not yet given back.
u32 getMatrixChunksInUse();

// The scene graph's pool of 24-byte chunks, set up with the matrix pool.
void* allocateSceneChunk();
void releaseSceneChunk(void* chunk);

// Releases count elements of the value type: lights and textures lose a reference, matrix chunks
// go back to the pool; every such element becomes null. Other types need nothing.
void releaseParameterValues(u8* elements, u32 valueType, u32 count);

// After a byte copy of count elements: every texture and light gains a reference and every
// non-null matrix chunk is replaced by a new chunk holding a copy of it.
void addParameterValueReferences(u8* elements, u32 valueType, u32 count);

// The reference stored in an element (no reference added).
inline ITexture* loadTexture(const u8* element) { return loadValue<ITexture*>(element); }
inline CLight* loadLight(const u8* element) { return loadValue<CLight*>(element); }
inline core::matrix4* loadMatrixChunk(const u8* element) { return loadValue<core::matrix4*>(element); }

// Stores a texture (one reference taken) into an element, releasing the one it held.
void assignTexture(u8* element, ITexture* texture);
// Stores a light (one reference taken) into an element, releasing the one it held.
void assignLight(u8* element, CLight* light);
// Stores a matrix into an element: an identity-flagged matrix gives null (its chunk goes back to
// the pool), any other is copied into the element's chunk, taking one when it has none. False
// when no chunk could be had.
bool assignMatrix(u8* element, const core::matrix4& value);

} // namespace zorvik::video
