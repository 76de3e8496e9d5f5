// Engine texture: the platform-independent part every texture shares. Name, size, type, pixel
// format and mip levels; an optional client copy of the texel data with the offsets of its faces
// and levels; per-level dirty bits telling the platform what to upload; the sampler state with
// its own dirty bits; a nestable map/unmap protocol. Platform textures implement the six
// *Impl operations.
#pragma once

#include "IReferenceCounted.h"
#include "video/EBufferTypes.h"
#include "video/EPixelFormat.h"
#include "zorvikString.h"

#include <boost/intrusive_ptr.hpp>

namespace zorvik::video {

class IVideoDriver;

enum E_TEXTURE_TYPE : u32 {
    ETT_2D = 0,
    ETT_3D = 1,
    ETT_CUBE_MAP = 2,
    ETT_RECTANGLE = 3,
    ETT_COUNT = 4,
    ETT_UNKNOWN = 255
};

// With ETL_LINEAR_UNIFORM_PITCH every mip level keeps the row pitch of level 0.
enum E_TEXTURE_LAYOUT : u32 {
    ETL_LINEAR = 0,
    ETL_LINEAR_UNIFORM_PITCH = 1,
    ETL_TILED_32 = 2,
    ETL_SWIZZLED = 3,
    ETL_COUNT = 4,
    ETL_UNKNOWN = 255
};

// Codes above ETF_LINEAR are the mipmapped filters.
enum E_TEXTURE_FILTER : u32 {
    ETF_NEAREST = 0,
    ETF_LINEAR = 1,
    ETF_NEAREST_MIPMAP_NEAREST = 2,
    ETF_LINEAR_MIPMAP_NEAREST = 3,
    ETF_NEAREST_MIPMAP_LINEAR = 4,
    ETF_LINEAR_MIPMAP_LINEAR = 5,
    ETF_COUNT = 6
};

// Wrap modes.
enum E_TEXTURE_CLAMP : u32 {
    ETC_REPEAT = 0,
    ETC_CLAMP = 1,
    ETC_CLAMP_TO_EDGE = 2,
    ETC_CLAMP_TO_BORDER = 3,
    ETC_MIRROR = 4,
    ETC_COUNT = 5
};

enum E_CUBE_MAP_FACE : u32 {
    ECMF_POSITIVE_X = 0,
    ECMF_NEGATIVE_X = 1,
    ECMF_POSITIVE_Y = 2,
    ECMF_NEGATIVE_Y = 3,
    ECMF_POSITIVE_Z = 4,
    ECMF_NEGATIVE_Z = 5,
    ECMF_COUNT = 6
};

enum E_TEXTURE_FLAG : u8 {
    // The client copy is freed (engine array delete) when replaced or when the texture dies.
    ETXF_OWNS_CLIENT_DATA = 0x01,
    // The client copy holds level 0 of each face only; the platform generates the others.
    ETXF_LEVEL0_ONLY = 0x02,
    ETXF_RENDER_TARGET = 0x04,
    // Platform storage exists.
    ETXF_COMMITTED = 0x08,
    // Creating the platform storage failed; drivers bind the bind-failed fallback instead.
    ETXF_COMMIT_FAILED = 0x10,
    // The open mapping is held by the platform; the last unmap calls unmapImpl.
    ETXF_PLATFORM_MAPPED = 0x20,
    // The open mapping started at face 0, level 0: the pointer is the start of the client copy.
    ETXF_MAPPED_FROM_START = 0x40,
    // The texture manager has put the data from a file or image in.
    ETXF_DATA_LOADED = 0x80
};

enum E_TEXTURE_DIRTY_BIT : u16 {
    // Some face/level is dirty (see the per-level bits).
    ETDB_DATA = 0x0001,
    // The platform generated levels 1 and up from a full client copy: those levels of the client
    // copy are stale.
    ETDB_MIPMAPS_GENERATED = 0x0002,
    ETDB_MIN_FILTER = 0x0004,
    ETDB_MAG_FILTER = 0x0008,
    ETDB_WRAP_U = 0x0010,
    ETDB_WRAP_V = 0x0020,
    ETDB_WRAP_W = 0x0040,
    ETDB_MAX_ANISOTROPY = 0x0080,
    ETDB_LOD_BIAS = 0x0100,
    ETDB_MIN_LOD = 0x0200,
    ETDB_MAX_LOD = 0x0400,
    // Bits 2 to 12: the sampler bits, including two with no state of their own.
    ETDB_SAMPLER_MASK = 0x1ffc,
    // A new texture: data and every sampler bit.
    ETDB_INITIAL = 0x1ffd
};

// The name lists end with a null entry. Messages print "unknown" for a type or layout of 255.
const char* const* getTextureTypeNames();
const char* const* getTextureLayoutNames();
const char* const* getTextureFilterNames();
extern const char* const TextureClampNames[ETC_COUNT + 1];
extern const char* const CubeMapFaceNames[ECMF_COUNT + 1];

// The name of a type or layout, "unknown" outside the table.
const char* getTextureTypeName(u32 type);
const char* getTextureLayoutName(u32 layout);

// What the driver's addTexture makes a texture from.
struct STextureDesc {
    u32 Type = ETT_2D;        // E_TEXTURE_TYPE
    u32 Format = EPF_UNKNOWN; // E_PIXEL_FORMAT
    u32 Layout = ETL_LINEAR;  // E_TEXTURE_LAYOUT
    u32 Usage = 0;            // 0 to 3, stored only
    u32 Width = 0;
    u32 Height = 0;
    u32 Depth = 1; // kept by 3D textures only
    bool HasMipMaps = false;
    bool IsRenderTarget = false;
    // The texture manager also records the texture in its tracked list.
    bool Tracked = false;
};

class ITexture : public IReferenceCounted {
public:
    static constexpr u16 InvalidId = 0xffff;
    // At most 31 mappings nest.
    static constexpr u8 MapCountMask = 0x1f;

    ~ITexture() override;

    ITexture(const ITexture&) = delete;
    ITexture& operator=(const ITexture&) = delete;

    // Platform side.
    // Creates or updates the platform storage from the dirty levels and sampler state; true when
    // texel data was uploaded. With discardClientData and no failure the client copy is dropped.
    virtual bool bindImpl(bool discardClientData) = 0;
    // Releases the platform storage (clears ETXF_COMMITTED).
    virtual void unbindImpl() = 0;
    // Maps through the platform (access 2 or 3); sets MapState, MapTarget and
    // ETXF_MAPPED_FROM_START as map does.
    virtual void* mapImpl(E_BUFFER_MAP_ACCESS access, u32 face, u32 level) = 0;
    // Ends a platform-held mapping.
    virtual void unmapImpl() = 0;
    // The pointer of a nested mapping while ETXF_PLATFORM_MAPPED is set.
    virtual void* getMappedDataImpl(u32 count, u32 face, u32 level) = 0;
    // Rebuilds levels 1 and up from level 0.
    virtual void regenerateMipmapLevelsImpl() = 0;

    const core::stringc& getName() const { return Name; }
    u32 getWidth() const { return Width; }
    u32 getHeight() const { return Height; }
    u32 getDepth() const { return Depth; }
    E_TEXTURE_TYPE getType() const { return static_cast<E_TEXTURE_TYPE>(State & StateTypeMask); }
    E_TEXTURE_LAYOUT getLayout() const {
        return static_cast<E_TEXTURE_LAYOUT>((State >> StateLayoutShift) & 3u);
    }
    E_PIXEL_FORMAT getPixelFormat() const {
        return static_cast<E_PIXEL_FORMAT>((State >> StateFormatShift) & 0x3fu);
    }
    u32 getUsage() const { return (State >> StateUsageShift) & 3u; }
    u32 getLevelCount() const { return LevelCount; }
    u16 getId() const { return Id; }
    void setId(u16 id) { Id = id; }
    void* getClientData() const { return ClientData; }
    IVideoDriver* getDriver() const { return Driver; }

    u32 getState() const { return State; }
    u8 getFlags() const { return Flags; }
    bool hasFlags(u8 flags) const { return (Flags & flags) == flags; }
    u16 getDirtyBits() const { return DirtyBits; }
    u8 getMapState() const { return MapState; }
    u32 getMapCount() const { return MapState & MapCountMask; }
    E_BUFFER_MAP_ACCESS getMapAccess() const { return static_cast<E_BUFFER_MAP_ACCESS>(MapState >> 5); }
    u8 getMapTarget() const { return MapTarget; }
    u32 getMappedFace() const { return MapTarget & 7u; }
    u32 getMappedLevel() const { return MapTarget >> 3; }

    // Set by the texture manager once the data from a file or image is in.
    void setDataLoaded(bool loaded) { setFlags(ETXF_DATA_LOADED, loaded); }

    // Six faces for a cube map, else one.
    u32 getFaceCount() const { return getType() == ETT_CUBE_MAP ? 6u : 1u; }
    // Offset of a level inside a face's chain; getLevelOffset(LevelCount) is the chain's size.
    // 0 past the end.
    u32 getLevelOffset(u32 level) const { return level <= LevelCount ? LevelTable[level] : 0; }
    // Bytes of one level of one face.
    u32 getLevelSize(u32 level) const {
        return level < LevelCount ? LevelTable[level + 1] - LevelTable[level] : 0;
    }
    // Bytes of one face of the client copy: the whole chain, or level 0 under ETXF_LEVEL0_ONLY.
    u32 getFaceSize() const;
    // Where face f starts in the client copy: 128-byte aligned faces, packed ones under
    // ETXF_LEVEL0_ONLY.
    u32 getFaceOffset(u32 face) const;
    // Bytes of the whole client copy for the current ETXF_LEVEL0_ONLY setting (saturated).
    u32 getClientDataSize() const;
    // Address of (face, level) in the client copy; null without a client copy or when the copy
    // does not hold that face and level.
    u8* getClientLevelData(u32 face, u32 level) const;

    // The dirty bit of face f, level l (bit f * LevelCount + l of the dirty words).
    bool isLevelDirty(u32 face, u32 level) const;
    // True when any per-level bit is set.
    bool hasDirtyLevels() const;

    E_TEXTURE_FILTER getMinFilter() const {
        return static_cast<E_TEXTURE_FILTER>((State >> StateMinFilterShift) & 7u);
    }
    E_TEXTURE_FILTER getMagFilter() const {
        return static_cast<E_TEXTURE_FILTER>((State >> StateMagFilterShift) & 7u);
    }
    E_TEXTURE_CLAMP getWrapU() const { return static_cast<E_TEXTURE_CLAMP>((State >> StateWrapUShift) & 7u); }
    E_TEXTURE_CLAMP getWrapV() const { return static_cast<E_TEXTURE_CLAMP>((State >> StateWrapVShift) & 7u); }
    E_TEXTURE_CLAMP getWrapW() const { return static_cast<E_TEXTURE_CLAMP>((State >> StateWrapWShift) & 7u); }
    f32 getMaxAnisotropy() const { return MaxAnisotropy; }
    f32 getLODBias() const { return LODBias; }
    f32 getMinLOD() const { return MinLOD; }
    f32 getMaxLOD() const { return MaxLOD; }

    // Sampler setters change the value and set its dirty bit only when the value differs.
    // Filters past ETF_LINEAR_MIPMAP_LINEAR and wrap modes past ETC_MIRROR are ignored.
    void setMinFilter(E_TEXTURE_FILTER filter);
    void setMagFilter(E_TEXTURE_FILTER filter);
    void setWrapU(E_TEXTURE_CLAMP mode);
    void setWrapV(E_TEXTURE_CLAMP mode);
    void setWrapW(E_TEXTURE_CLAMP mode);
    void setMaxAnisotropy(f32 value);
    void setLODBias(f32 value);
    void setMinLOD(f32 value);
    void setMaxLOD(f32 value);

    // Copies the sampler state of from (not wrap W), each item only when it differs, setting its
    // dirty bit. Anisotropy is at least 1; a mipmapped minification filter is not copied onto a
    // texture with one level.
    void copySamplerState(const ITexture* from);

    // A texture the drivers bind in this one's place while ETXF_DATA_LOADED is clear.
    const boost::intrusive_ptr<ITexture>& getSubstitute() const { return Substitute; }
    void setSubstitute(const boost::intrusive_ptr<ITexture>& substitute) { Substitute = substitute; }

    // Installs a client copy (null drops it). Owned data must come from allocateClientData.
    void setClientData(void* data, bool ownsData, bool level0Only);

    // Maps (face, level) for reading and/or writing; null when another face or level is mapped,
    // when (face, level) does not exist or the client copy does not hold it, or when no client
    // copy could be made. Every non-null result is ended by one unmap.
    void* map(E_BUFFER_MAP_ACCESS access, u32 face, u32 level);
    // Face 0, level 0, EBMA_READ_WRITE_CLIENT.
    void* map() { return map(EBMA_READ_WRITE_CLIENT, 0, 0); }
    // Ends one mapping; harmless without an open mapping.
    void unmap();

    // With a client copy (or force): ETDB_DATA and level 0 of every face (ETXF_LEVEL0_ONLY) or
    // every level of every face.
    void markLevelsDirty(bool force);

    // Commits the texture. On another thread than the main one the bind runs as a main-thread
    // task that the caller waits for.
    void bind(bool discardClientData);

    // With two levels or more and EDF_MIPMAP_GENERATION: bind, then rebuild levels 1 and up;
    // true. False otherwise. Runs on the main thread (waited for from others).
    bool regenerateMipmapLevels();

    // Engine array allocation of client copies.
    static u8* allocateClientData(u32 size);
    static void freeClientData(void* data);

    // A null name gives an empty one.
    core::stringc Name;
    // The texture manager's id; InvalidId while not registered.
    u16 Id = InvalidId;

protected:
    ITexture(const c8* name, IVideoDriver* driver, const STextureDesc& desc);

    static constexpr u32 StateTypeMask = 0x3u;
    static constexpr u32 StateLayoutShift = 2;
    static constexpr u32 StateFormatShift = 4;
    static constexpr u32 StateUsageShift = 10;
    static constexpr u32 StateMinFilterShift = 12;
    static constexpr u32 StateMagFilterShift = 15;
    static constexpr u32 StateWrapUShift = 18;
    static constexpr u32 StateWrapVShift = 21;
    static constexpr u32 StateWrapWShift = 24;

    void setFlags(u8 flags, bool on) {
        Flags = on ? static_cast<u8>(Flags | flags) : static_cast<u8>(Flags & ~flags);
    }
    void setDirtyBits(u16 bits, bool on) {
        DirtyBits = on ? static_cast<u16>(DirtyBits | bits) : static_cast<u16>(DirtyBits & ~bits);
    }
    void setLevelDirty(u32 face, u32 level, bool on);
    void clearDirtyLevels();
    // Number of 32-bit words of per-level dirty bits.
    u32 getDirtyWordCount() const { return (getFaceCount() * LevelCount + 31) / 32; }
    // Writes a 3-bit state field without touching dirty bits.
    void setStateField(u32 shift, u32 value) { State = (State & ~(7u << shift)) | ((value & 7u) << shift); }
    // Records an open mapping as map does (count 1, access, target, ETXF_MAPPED_FROM_START).
    void setMapped(E_BUFFER_MAP_ACCESS access, u32 face, u32 level);
    // Installs a new owned client copy of the whole client size (marking what it holds dirty);
    // false when it cannot be allocated.
    bool makeClientData();

    u32 Width = 0;
    u32 Height = 0;
    u32 Depth = 1;
    u8* ClientData = nullptr;
    // LevelCount + 1 offsets, then the per-level dirty words.
    u32* LevelTable = nullptr;
    IVideoDriver* Driver;
    // Bits 0-1 type, 2-3 layout, 4-9 pixel format, 10-11 usage, 12-14 minification filter,
    // 15-17 magnification filter, 18-20 wrap U, 21-23 wrap V, 24-26 wrap W.
    u32 State = 0;
    u8 LevelCount = 1;
    u8 Flags = 0;
    u16 DirtyBits = ETDB_INITIAL;
    // Low 5 bits the nesting count, top 3 bits the access of the first mapping.
    u8 MapState = 0;
    // Low 3 bits the face, bits 3-7 the level.
    u8 MapTarget = 0;
    f32 MaxAnisotropy = 1.0f;
    f32 LODBias = 0.0f;
    f32 MinLOD = 0.0f;
    f32 MaxLOD = 0.0f;
    boost::intrusive_ptr<ITexture> Substitute;

private:
    void bindOnMainThread(bool discardClientData);
    bool regenerateOnMainThread();
    void setSamplerField(u32 shift, u32 value, u16 dirtyBit);
    void setFloat(f32& field, f32 value, u16 dirtyBit);
};

// "file;name": the file the manager loaded the texture from ("<null>" when it keeps none) and the
// texture's name. Empty for a null texture or driver.
core::stringc getQualifiedTextureName(const ITexture* texture, IVideoDriver* driver);

// The texture for a "file;name" text (a text without ';' is both); null for a null driver or an
// empty text.
boost::intrusive_ptr<ITexture> getTextureFromQualifiedName(const core::stringc& text, IVideoDriver* driver);

// Rebuilds the texture's lower mip levels on the graphics thread and answers its result: run
// there directly, posted from any other thread as a task (SRegenerateMipmapLevels) that the
// caller waits for without time-out. False for a null texture.
bool regenerateMipmapLevels(ITexture* texture);

} // namespace zorvik::video
