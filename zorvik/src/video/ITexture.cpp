// Texture base: construction from a descriptor, the level table, the client copy, mapping,
// sampler state and binding from any thread. On drivers with EDF_TEXTURE_COMMIT_BY_DRAW an upload
// is followed by the driver's commit draw, unless a draw or a render-target bind is under way.
#include "video/ITexture.h"

#include "SaturatedSize.h"
#include "video/IVideoDriver.h"
#include "zorvikTask.h"
#include "zorvikThread.h"

#include <algorithm>
#include <bit>
#include <new>

namespace zorvik::video {

namespace {

const char* const g_typeNames[] = {"2D", "3D", "Cube Map", "Rectangle", nullptr};
const char* const g_layoutNames[] = {"Linear", "Linear Uniform Pitch", "Tiled 32", "Swizzled", nullptr};
const char* const g_filterNames[] = {"Nearest",
                                     "Linear",
                                     "Nearest Mipmap Nearest",
                                     "Linear Mipmap Nearest",
                                     "Nearest Mipmap Linear",
                                     "Linear Mipmap Linear",
                                     nullptr};

// Rounds up to a multiple of 128: 84 becomes 128, 128 stays, 129 becomes 256. Working in 64 bits
// keeps the addition from wrapping for sizes near the 32-bit limit.
u64 align128(u64 v) { return (v + 127u) & ~static_cast<u64>(127u); }

} // namespace

const char* const TextureClampNames[ETC_COUNT + 1] = {"Repeat", "Clamp", "Clamp to Edge", "Clamp to Border",
                                                      "Mirror", nullptr};
const char* const CubeMapFaceNames[ECMF_COUNT + 1] = {"Position X", "Negative X", "Position Y", "Negative Y",
                                                      "Position Z", "Negative Z", nullptr};

const char* const* getTextureTypeNames() { return g_typeNames; }
const char* const* getTextureLayoutNames() { return g_layoutNames; }
const char* const* getTextureFilterNames() { return g_filterNames; }

// The check also keeps the closing null of the table from being returned as a name.
const char* getTextureTypeName(u32 type) { return type < ETT_COUNT ? g_typeNames[type] : "unknown"; }
const char* getTextureLayoutName(u32 layout) { return layout < ETL_COUNT ? g_layoutNames[layout] : "unknown"; }

u8* ITexture::allocateClientData(u32 size) { return new (memory::EMH_NONE) u8[size]; }

void ITexture::freeClientData(void* data) {
    if (data) ::operator delete[](data, memory::EMH_NONE);
}

ITexture::ITexture(const c8* name, IVideoDriver* driver, const STextureDesc& desc)
    : Name(name ? name : ""), Driver(driver) {
    const u32 type = desc.Type & StateTypeMask;
    Width = desc.Width;
    Height = desc.Height;
    Depth = type == ETT_3D ? desc.Depth : 1u;

    // The full chain follows the descriptor's own sizes, whatever the type.
    const u32 largest = std::max({desc.Width, desc.Height, desc.Depth});
    // The bit width counts the halvings down to 1: a largest side of 256 gives 9 levels, and 300
    // gives 9 as well. A zero-sized texture still gets one level.
    LevelCount = desc.HasMipMaps && largest ? static_cast<u8>(std::bit_width(largest)) : 1u;

    // Codes past the table would index beyond the format records.
    u32 format = desc.Format & 0x3fu;
    if (format > EPF_UNKNOWN) format = EPF_UNKNOWN;
    // A texture with a single level must not get a mipmapped filter; copySamplerState keeps to the
    // same rule.
    const u32 minFilter = LevelCount > 1 ? ETF_LINEAR_MIPMAP_NEAREST : ETF_LINEAR;
    State = type | ((desc.Layout & 3u) << StateLayoutShift) | (format << StateFormatShift) |
            ((desc.Usage & 3u) << StateUsageShift) | (minFilter << StateMinFilterShift) |
            (static_cast<u32>(ETF_LINEAR) << StateMagFilterShift);

    Flags = desc.IsRenderTarget ? ETXF_RENDER_TARGET : 0;
    DirtyBits = ETDB_INITIAL;
    MaxLOD = static_cast<f32>(LevelCount - 1);

    // One allocation holds two things: LevelCount + 1 byte offsets, then the dirty bits, one per
    // face and level. With 9 levels the offsets fill words 0 to 9 and the dirty bits start at word
    // 10.
    const u32 words = LevelCount + 1u + getDirtyWordCount();
    LevelTable = new (memory::EMH_NONE) u32[words];
    const bool uniformPitch = (desc.Layout & 3u) == ETL_LINEAR_UNIFORM_PITCH;
    LevelTable[0] = 0;
    for (u32 level = 0; level < LevelCount; ++level) {
        const u32 size = getPixelFormatLevelSize(static_cast<E_PIXEL_FORMAT>(format), desc.Width, desc.Height,
                                                 desc.Depth, level, uniformPitch);
        // Each entry is the end of one level and the start of the next: level sizes of 64, 16 and
        // 4 give 0, 64, 80, 84. The last entry is thus the size of the whole chain. The sum is
        // taken in 64 bits and saturated, so a huge texture cannot wrap to a small size.
        LevelTable[level + 1] = saturate(static_cast<u64>(LevelTable[level]) + size);
    }
    // The new words are uninitialized, so they are cleared before any bit is set.
    clearDirtyLevels();
    // Forced, because there is no client data yet and the call would otherwise do nothing.
    markLevelsDirty(true);
}

ITexture::~ITexture() {
    // Going through setClientData frees the array only if the texture owns it.
    setClientData(nullptr, true, false);
    if (LevelTable) ::operator delete[](LevelTable, memory::EMH_NONE);
}

// Since the table starts at 0, entry 1 is the size of level 0 alone and the last entry that of the
// full chain.
u32 ITexture::getFaceSize() const { return (Flags & ETXF_LEVEL0_ONLY) ? LevelTable[1] : LevelTable[LevelCount]; }

// Full chains start on 128-byte boundaries, while level-0-only faces are packed tightly. With a
// face size of 84, face 2 starts at 256; with level 0 only and a size of 64, it starts at 128.
u32 ITexture::getFaceOffset(u32 face) const {
    if (Flags & ETXF_LEVEL0_ONLY) return saturate(static_cast<u64>(face) * LevelTable[1]);
    return saturate(static_cast<u64>(face) * align128(getFaceSize()));
}

u32 ITexture::getClientDataSize() const {
    const u64 faceSize = getFaceSize();
    const u64 stride = (Flags & ETXF_LEVEL0_ONLY) ? faceSize : align128(faceSize);
    // The last face is not padded: six full faces of 84 bytes need 84 + 5 * 128 = 724 bytes. This
    // has to agree with getFaceOffset, or the last face would run past the allocation.
    return saturate(faceSize + (getFaceCount() - 1u) * stride);
}

u8* ITexture::getClientLevelData(u32 face, u32 level) const {
    if (!ClientData || face >= getFaceCount() || level >= LevelCount) return nullptr;
    if ((Flags & ETXF_LEVEL0_ONLY) && level > 0) return nullptr;
    return ClientData + getFaceOffset(face) + LevelTable[level];
}

bool ITexture::isLevelDirty(u32 face, u32 level) const {
    if (face >= getFaceCount() || level >= LevelCount) return false;
    // Bits run level by level within each face. With 9 levels, face 4 level 2 is bit 38, which is
    // bit 6 of the second dirty word.
    const u32 bit = face * LevelCount + level;
    return (LevelTable[LevelCount + 1u + bit / 32u] >> (bit % 32u)) & 1u;
}

bool ITexture::hasDirtyLevels() const {
    const u32* words = LevelTable + LevelCount + 1u;
    for (u32 i = 0, n = getDirtyWordCount(); i < n; ++i)
        if (words[i]) return true;
    return false;
}

void ITexture::setLevelDirty(u32 face, u32 level, bool on) {
    if (face >= getFaceCount() || level >= LevelCount) return;
    const u32 bit = face * LevelCount + level;
    u32& word = LevelTable[LevelCount + 1u + bit / 32u];
    if (on)
        word |= 1u << (bit % 32u);
    else
        word &= ~(1u << (bit % 32u));
}

void ITexture::clearDirtyLevels() {
    u32* words = LevelTable + LevelCount + 1u;
    std::fill(words, words + getDirtyWordCount(), 0u);
}

void ITexture::markLevelsDirty(bool force) {
    if (!ClientData && !force) return;
    DirtyBits |= ETDB_DATA;
    // In level-0-only mode the other levels have no client data to upload, so their bits are left
    // alone.
    const u32 levels = (Flags & ETXF_LEVEL0_ONLY) ? 1u : LevelCount;
    for (u32 face = 0, faces = getFaceCount(); face < faces; ++face)
        for (u32 level = 0; level < levels; ++level) setLevelDirty(face, level, true);
}

// Replaces the client copy. The old array is freed only when the pointer differs and the texture
// owns it, so passing the same pointer again just updates ownership and the level-0-only mode.
// Null drops the copy.
void ITexture::setClientData(void* data, bool ownsData, bool level0Only) {
    bool changed = false;
    if (data != ClientData) {
        if (ClientData && (Flags & ETXF_OWNS_CLIENT_DATA)) freeClientData(ClientData);
        ClientData = static_cast<u8*>(data);
        changed = true;
    }
    if (data) {
        setFlags(ETXF_OWNS_CLIENT_DATA, ownsData);
        // With a single level, level 0 is the whole chain, so the flag would make no difference
        // and is not set.
        if (level0Only && LevelCount > 1) {
            if (!(Flags & ETXF_LEVEL0_ONLY)) {
                // Bits set for the higher levels would refer to data the new copy does not hold.
                clearDirtyLevels();
                setFlags(ETXF_LEVEL0_ONLY, true);
            }
        } else {
            setFlags(ETXF_LEVEL0_ONLY, false);
        }
        // This has to come after the flag changes, because markLevelsDirty reads the level-0-only
        // flag to choose which levels to mark.
        if (changed) markLevelsDirty(false);
        return;
    }
    setFlags(ETXF_OWNS_CLIENT_DATA, true);
    // The platform copy is complete; nothing is left to upload.
    if (Flags & ETXF_COMMITTED) setDirtyBits(ETDB_DATA, false);
    setDirtyBits(ETDB_MIPMAPS_GENERATED, false);
    setFlags(ETXF_LEVEL0_ONLY, level0Only && LevelCount > 1);
}

void ITexture::setMapped(E_BUFFER_MAP_ACCESS access, u32 face, u32 level) {
    // The access goes in the top three bits and the count starts at 1 below them: access 3 gives
    // 97.
    MapState = static_cast<u8>(((access & 7u) << 5) | 1u);
    // The face takes the low three bits and the level the five above: face 5 level 2 gives 21.
    // Levels up to 31 fit, which is the highest that a 32-bit size can produce.
    MapTarget = static_cast<u8>((face & 7u) | (level << 3));
    setFlags(ETXF_MAPPED_FROM_START, face == 0 && level == 0);
}

void* ITexture::map(E_BUFFER_MAP_ACCESS access, u32 face, u32 level) {
    if (face >= getFaceCount() || level >= LevelCount) return nullptr;

    const u32 count = MapState & MapCountMask;
    if (count > 0) {
        // A nested mapping must name the same face and level as the first, since only one target
        // is stored. At the full count it is refused, because an increment would spill into the
        // access bits.
        if (face != getMappedFace() || level != getMappedLevel() || count == MapCountMask) return nullptr;
        ++MapState;
        if (Flags & ETXF_PLATFORM_MAPPED) return getMappedDataImpl(count + 1u, face, level);
        return getClientLevelData(face, level);
    }

    // Goes to the platform copy unless a client access was asked for and a client copy exists.
    // Only the low bit of the access is kept and bit 1 is always set, so mapImpl receives code 2
    // or 3.
    if ((Flags & ETXF_COMMITTED) && (access < EBMA_WRITE_CLIENT || !ClientData))
        return mapImpl(static_cast<E_BUFFER_MAP_ACCESS>((access & 1u) | 2u), face, level);

    // A level-0-only client copy holds no other level.
    if ((Flags & ETXF_LEVEL0_ONLY) && level > 0) return nullptr;

    // The client copy is made on demand. setClientData then marks the levels it covers as dirty,
    // not just the one being mapped.
    if (!ClientData && !makeClientData()) return nullptr;

    u8* pointer = getClientLevelData(face, level);
    if (!pointer) return nullptr;
    setMapped(access, face, level);
    // Every first mapping marks its level dirty, whatever the access.
    DirtyBits |= ETDB_DATA;
    setLevelDirty(face, level, true);
    return pointer;
}

bool ITexture::makeClientData() {
    const u32 size = getClientDataSize();
    // 0xFFFFFFFF is the saturated size, meaning that the real one does not fit in 32 bits.
    // Allocating that amount would give an array too small for the offsets.
    if (size == 0 || size == 0xFFFFFFFFu) return false;
    u8* data = nullptr;
    try {
        data = allocateClientData(size);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a null result from map instead of an exception.
        return false;
    }
    // The size was computed under the current level-0-only flag, so the same mode must be passed
    // on.
    setClientData(data, true, (Flags & ETXF_LEVEL0_ONLY) != 0);
    return true;
}

void ITexture::unmap() {
    // Only the last unmap releases anything; inner ones just lower the count and keep the target.
    if ((MapState & MapCountMask) > 1) {
        --MapState;
        return;
    }
    if (Flags & ETXF_PLATFORM_MAPPED) {
        unmapImpl();
        setFlags(ETXF_PLATFORM_MAPPED, false);
    }
    MapState = 0;
    MapTarget = 0;
    setFlags(ETXF_MAPPED_FROM_START, false);
}

void ITexture::bind(bool discardClientData) {
    // Only pending level data counts here. Changed sampler state alone does not lead to bindImpl.
    if ((Flags & ETXF_COMMITTED) && !(DirtyBits & ETDB_DATA)) return;
    if (thread::isMainThread()) {
        bindOnMainThread(discardClientData);
        return;
    }
    // The task holds no reference: the caller keeps the texture alive while it waits.
    task::runOnMainThread([this, discardClientData] { bind(discardClientData); });
}

void ITexture::bindOnMainThread(bool discardClientData) {
    if (bindImpl(discardClientData) && Driver && Driver->queryFeature(EDF_TEXTURE_COMMIT_BY_DRAW) &&
        !(Driver->getInternalFlags() & (EDIF_DRAWING_MESH_BUFFER | EDIF_BINDING_RENDER_TARGET)))
        Driver->forceCommitTexture(this);
}

bool ITexture::regenerateOnMainThread() {
    if (LevelCount < 2 || !Driver || !Driver->queryFeature(EDF_MIPMAP_GENERATION)) return false;
    // Pending level data is uploaded first, so that the new levels are built from the current
    // contents.
    bind(false);
    regenerateMipmapLevelsImpl();
    return true;
}

bool ITexture::regenerateMipmapLevels() {
    if (thread::isMainThread()) return regenerateOnMainThread();
    bool result = false;
    // The lambda writes into this stack frame, which is valid only because the call waits for the
    // task to finish.
    task::runOnMainThread([this, &result] { result = regenerateOnMainThread(); });
    return result;
}

void ITexture::setSamplerField(u32 shift, u32 value, u16 dirtyBit) {
    // Setting the value already held adds no dirty bit, so repeated calls cause no extra state
    // updates.
    if (((State >> shift) & 7u) == value) return;
    setStateField(shift, value);
    DirtyBits |= dirtyBit;
}

void ITexture::setFloat(f32& field, f32 value, u16 dirtyBit) {
    // The comparison is exact. A NaN never equals itself, so passing one marks the state dirty on
    // each call.
    if (field == value) return;
    field = value;
    DirtyBits |= dirtyBit;
}

void ITexture::setMinFilter(E_TEXTURE_FILTER filter) {
    // A value outside the enumeration is ignored and the current filter stays; the wrap setters
    // below do the same with their modes.
    if (filter < ETF_COUNT) setSamplerField(StateMinFilterShift, filter, ETDB_MIN_FILTER);
}
void ITexture::setMagFilter(E_TEXTURE_FILTER filter) {
    if (filter < ETF_COUNT) setSamplerField(StateMagFilterShift, filter, ETDB_MAG_FILTER);
}
void ITexture::setWrapU(E_TEXTURE_CLAMP mode) {
    if (mode < ETC_COUNT) setSamplerField(StateWrapUShift, mode, ETDB_WRAP_U);
}
void ITexture::setWrapV(E_TEXTURE_CLAMP mode) {
    if (mode < ETC_COUNT) setSamplerField(StateWrapVShift, mode, ETDB_WRAP_V);
}
void ITexture::setWrapW(E_TEXTURE_CLAMP mode) {
    if (mode < ETC_COUNT) setSamplerField(StateWrapWShift, mode, ETDB_WRAP_W);
}
void ITexture::setMaxAnisotropy(f32 value) { setFloat(MaxAnisotropy, value, ETDB_MAX_ANISOTROPY); }
void ITexture::setLODBias(f32 value) { setFloat(LODBias, value, ETDB_LOD_BIAS); }
void ITexture::setMinLOD(f32 value) { setFloat(MinLOD, value, ETDB_MIN_LOD); }
void ITexture::setMaxLOD(f32 value) { setFloat(MaxLOD, value, ETDB_MAX_LOD); }

void ITexture::copySamplerState(const ITexture* from) {
    if (!from || from == this) return;
    // Anisotropy below 1 in the source is raised to 1 on the way; the other values are copied as
    // they are.
    setFloat(MaxAnisotropy, std::max(1.0f, from->MaxAnisotropy), ETDB_MAX_ANISOTROPY);
    setFloat(LODBias, from->LODBias, ETDB_LOD_BIAS);
    setFloat(MinLOD, from->MinLOD, ETDB_MIN_LOD);
    setFloat(MaxLOD, from->MaxLOD, ETDB_MAX_LOD);
    // A mipmapped filter never lands on a texture without mip levels.
    const E_TEXTURE_FILTER minFilter = from->getMinFilter();
    // If the source uses Linear Mipmap Nearest and this texture has one level, the texture keeps
    // its own minification filter.
    if (LevelCount > 1 || minFilter <= ETF_LINEAR) setSamplerField(StateMinFilterShift, minFilter, ETDB_MIN_FILTER);
    setSamplerField(StateMagFilterShift, from->getMagFilter(), ETDB_MAG_FILTER);
    setSamplerField(StateWrapUShift, from->getWrapU(), ETDB_WRAP_U);
    setSamplerField(StateWrapVShift, from->getWrapV(), ETDB_WRAP_V);
}

// The task that regenerates a texture's levels on the graphics thread, writing the result back
// to the waiting caller.
struct SRegenerateMipmapLevels final : task::SFunction {
    SRegenerateMipmapLevels(ITexture* texture, bool* result) : Texture(texture), Result(result) {}
    // Once this runs on the main thread, the method takes its direct path and posts no further
    // task.
    void run() override { *Result = Texture->regenerateMipmapLevels(); }
    boost::intrusive_ptr<ITexture> Texture;
    bool* Result;
};

// Unlike the member function, the posted task here holds a reference, so the texture stays alive
// until the task is done with it.
bool regenerateMipmapLevels(ITexture* texture) {
    if (!texture) return false;
    if (thread::isMainThread()) return texture->regenerateMipmapLevels();
    bool result = false;
    task::CFunctionTask posted(new SRegenerateMipmapLevels(texture, &result), task::MainThreadConsumerMask, false);
    posted.push();
    // The task writes to result through a pointer into this frame, so the function must not return
    // before the wait is over.
    posted.wait(0);
    return result;
}

} // namespace zorvik::video
