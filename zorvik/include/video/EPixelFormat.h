// Pixel formats: the format codes, one layout record per format and the stateless helpers that
// name formats, size rows, levels and images, find formats by masks and reorder components.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::video {

enum E_PIXEL_FORMAT : u32 {
    EPF_L8 = 0,
    EPF_L16,
    EPF_A8,
    EPF_A8L8,
    EPF_L8A8,
    EPF_R5G6B5,
    EPF_A4R4G4B4,
    EPF_R4G4B4A4,
    EPF_A1R5G5B5,
    EPF_R5G5B5A1,
    EPF_R8G8B8,
    EPF_B8G8R8,
    EPF_A8R8G8B8,
    EPF_B8G8R8A8,
    EPF_R8G8B8A8,
    EPF_A8B8G8R8,
    EPF_A2B10G10R10,
    EPF_COMPRESSED_RGB_S3TC_DXT1,
    EPF_COMPRESSED_RGBA_S3TC_DXT1,
    EPF_COMPRESSED_RGBA_S3TC_DXT3,
    EPF_COMPRESSED_RGBA_S3TC_DXT5,
    EPF_COMPRESSED_RGB_PVRTC_2BPP,
    EPF_COMPRESSED_RGBA_PVRTC_2BPP,
    EPF_COMPRESSED_RGB_PVRTC_4BPP,
    EPF_COMPRESSED_RGBA_PVRTC_4BPP,
    EPF_RGB16F,
    EPF_RGBA16F,
    EPF_RGB32F,
    EPF_RGBA32F,
    EPF_DEPTH16,
    EPF_DEPTH24,
    EPF_DEPTH32,
    EPF_DEPTH24_STENCIL8,
    EPF_STENCIL1,
    EPF_STENCIL4,
    EPF_STENCIL8,
    EPF_UNKNOWN
};

constexpr u32 EPF_COUNT = EPF_UNKNOWN; // number of real formats (36)

enum E_PIXEL_FORMAT_FLAG : u32 {
    EPFF_ALPHA = 0x01,
    EPFF_FLOAT = 0x02,
    EPFF_LUMINANCE = 0x04,
    EPFF_COMPRESSED = 0x08,
    EPFF_DEPTH = 0x10,
    EPFF_STENCIL = 0x20,
    EPFF_PACKED = 0x40
};

// Storage element of a format (SPixelFormatDesc::ComponentType).
enum E_PIXEL_COMPONENT_TYPE : u8 {
    EPCT_U8 = 0,
    EPCT_U16 = 1,
    EPCT_U32 = 2,
    EPCT_F16 = 3,
    EPCT_F32 = 4,
    EPCT_NONE = 255
};

// Size of the word a pixel is read and written as by the converters.
enum E_PIXEL_WORD_CLASS : u8 {
    EPWC_8 = 0,
    EPWC_16 = 1,
    EPWC_32 = 2,
    EPWC_NONE = 255
};

// Layout of one format. Masks and shifts refer to the pixel word (the little-endian value of the
// pixel's bytes); index 0..3 of the arrays is red, green, blue, alpha.
struct SPixelFormatDesc {
    u32 Flags;
    u32 RedMask;
    u32 GreenMask;
    u32 BlueMask;
    u32 AlphaMask;
    u8 ComponentType;
    u8 BlockBytes;
    u8 BitsPerPixel;
    u8 ComponentCount;
    u8 ComponentBits[4];
    u8 ComponentShifts[4];
    u8 ComponentIndices[4]; // element index, 255 when absent or not a whole element
    u8 BlockWidth;
    u8 BlockHeight;
    u8 BlockDepth;
    u8 MinDataBytes;

    u32 getMask(u32 component) const {
        return component == 0 ? RedMask : component == 1 ? GreenMask : component == 2 ? BlueMask : AlphaMask;
    }
};

// 37 records indexed by format code; the last one describes EPF_UNKNOWN.
extern const SPixelFormatDesc PixelFormatDescs[EPF_UNKNOWN + 1];

inline bool isPixelFormatCompressed(E_PIXEL_FORMAT format) {
    return static_cast<u32>(format) - EPF_COMPRESSED_RGB_S3TC_DXT1 <= 7u;
}
inline bool isPixelFormatPVRTC(E_PIXEL_FORMAT format) {
    return static_cast<u32>(format) - EPF_COMPRESSED_RGB_PVRTC_2BPP <= 3u;
}
inline bool isPixelFormatFloat(E_PIXEL_FORMAT format) {
    return static_cast<u32>(format) - EPF_RGB16F <= 3u;
}

// The 36 names "L8" .. "STENCIL8" indexed by code, followed by a null entry.
const char* const* getPixelFormatNames();

// The name of a format, "unknown" for EPF_UNKNOWN (and anything out of range).
const char* getPixelFormatName(E_PIXEL_FORMAT format);

// Bytes of one row at this width (a row of blocks for compressed formats).
u32 getPixelFormatPitch(E_PIXEL_FORMAT format, u32 width);

// Bytes of one mip level of a 2D image; with uniformPitch every level keeps the full width.
u32 getPixelFormatLevelSize(E_PIXEL_FORMAT format, u32 width, u32 height, u32 level, bool uniformPitch);

// The same for an image with slices: one slice times max(1, depth >> level).
u32 getPixelFormatLevelSize(E_PIXEL_FORMAT format, u32 width, u32 height, u32 depth, u32 level, bool uniformPitch);

// Bytes of a whole image without mip levels.
u32 getPixelFormatDataSize(E_PIXEL_FORMAT format, u32 width, u32 height, u32 depth);

// The first format whose four masks equal the arguments; EPF_UNKNOWN when none does.
E_PIXEL_FORMAT findPixelFormatByMasks(u32 redMask, u32 greenMask, u32 blueMask, u32 alphaMask);

// Fills map so that map[d] names the source element that goes to destination element d.
// Entries no rule writes keep their value. Meant for formats with whole-element components.
u8* getPixelFormatSwizzle(E_PIXEL_FORMAT source, E_PIXEL_FORMAT destination, u8* map);

// Reverses the byte order of the 16-bit or 32-bit elements of byteCount bytes into destination
// (which may be source). False, with nothing done, for compressed formats, 8-bit elements or skip.
bool swapPixelByteOrder(E_PIXEL_FORMAT format, const void* source, u32 byteCount, bool skip, void* destination);

// The word class (E_PIXEL_WORD_CLASS) the converters read and write pixels of this format as.
u8 getPixelFormatWordClass(E_PIXEL_FORMAT format);

} // namespace zorvik::video
