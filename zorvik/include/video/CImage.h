// In-memory picture: level 0 pixels in one engine pixel format plus optional mip levels.
#pragma once

#include "video/EPixelFormat.h"
#include "IReferenceCounted.h"
#include "video/SColor.h"
#include "dimension2d.h"
#include "position2d.h"
#include "rect.h"

namespace zorvik::video {

class CImage : public IReferenceCounted {
public:
    // Allocates Pitch x Height uninitialised bytes and owns them.
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size);

    // With useForeignMemory the image uses data itself, and frees it when ownsData is set (it must
    // come from new (EMH_NONE) u8[]); otherwise it copies Pitch x Height bytes into its own block.
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory, bool ownsData);

    // As above over dataSize bytes, which also hold mipLevelCount levels packed after level 0.
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<u32>& size, void* data, u32 dataSize, u32 mipLevelCount,
           bool useForeignMemory, bool ownsData);

    // A copy of source's level 0 converted to format; an empty EPF_UNKNOWN image when the
    // conversion fails.
    CImage(E_PIXEL_FORMAT format, const CImage& source);

    ~CImage() override;

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Reads one pixel of level 0 for the A8, R5G6B5, A1R5G5B5, R8G8B8, A8R8G8B8 and B8G8R8A8
    // formats; a zero colour outside the image and for every other format.
    SColor getPixel(u32 x, u32 y) const;

    // Writes color over the first DataSize bytes (R5G6B5, A1R5G5B5, A8R8G8B8, B8G8R8A8, R8G8B8A8).
    void fill(const SColor& color);

    // Copies sourceRect of level 0 to position in a level of target, converting the format, clipped
    // to clipRect (or the whole target level).
    void copyTo(CImage* target, const core::position2d<s32>& position, const core::rect<s32>& sourceRect,
                const core::rect<s32>* clipRect = nullptr, u32 targetLevel = 0) const;

    // Resamples level 0 to width x height by area averaging into data (pitch 0: natural).
    void copyScaledTo(void* data, u32 width, u32 height, E_PIXEL_FORMAT format, u32 pitch = 0, s32 bias = 0) const;
    void copyScaledTo(CImage* target, u32 pitch = 0) const;

    void* getData() const { return Data; }
    // Data of level k (0 is Data); null past the last level.
    void* getMipLevelData(u32 level) const;
    core::dimension2d<u32> getDimension() const { return {Width, Height}; }
    u32 getPitch() const { return Pitch; }
    u32 getDataSize() const { return DataSize; }
    E_PIXEL_FORMAT getPixelFormat() const { return Format; }
    u32 getMipLevelCount() const { return MipLevelCount; }
    u32 getBytesPerPixel() const { return PixelFormatDescs[Format].BlockBytes; }

    u8* Data = nullptr;
    u8** MipLevels = nullptr; // levels 1, 2, ... ending with null
    u32 Width = 0;
    u32 Height = 0;
    u32 Pitch = 0;
    u32 DataSize = 0;
    E_PIXEL_FORMAT Format = EPF_UNKNOWN;
    u32 MipLevelCount = 0;
    bool HasMipMaps = false; // levels are separate blocks the image frees one by one
    bool OwnsData = false;

private:
    void initialise(E_PIXEL_FORMAT format, u32 width, u32 height, u8* data, u32 dataSize, bool allocate);
    void allocateMipMapBlocks();
    void buildPackedLevelTable(u32 mipLevelCount);
    void release();
};

} // namespace zorvik::video
