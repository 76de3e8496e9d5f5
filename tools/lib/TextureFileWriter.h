// Writes texture files in memory: .pvr, .btex (the .pvr bytes behind "BTEXpvr\0") and .dds, of
// any pixel format the formats can describe, with mip chains, cube maps and volumes. Texel data
// is given or made from a seed; a few options make files the engine must take apart carefully
// (padded rows, forced pixel types, extra flags). Header fields are at the offsets of the file
// formats, so tests break files further by patching bytes.
#pragma once

#include "video/EPixelFormat.h"

#include <cstdint>
#include <string>

namespace qxtools {

struct TextureFileLayout {
    zorvik::video::E_PIXEL_FORMAT format = zorvik::video::EPF_R8G8B8A8;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 1; // slices of a volume
    bool cubeMap = false;
    bool volume = false;
    bool mipMaps = false; // a complete chain
    // Texel data of every face and level in file order (faces one after another, each with its
    // levels from the largest); empty: bytes made from seed.
    std::string texels;
    uint32_t seed = 1;
};

// Levels in the file: the complete chain, or 1.
uint32_t textureFileLevelCount(const TextureFileLayout& layout);
// Bytes of one level of one face (all slices), and of one face's whole chain.
uint32_t textureFileLevelBytes(const TextureFileLayout& layout, uint32_t level);
uint32_t textureFileFaceBytes(const TextureFileLayout& layout);
// Where level l of face f starts in the texel data.
uint32_t textureFileLevelOffset(const TextureFileLayout& layout, uint32_t face, uint32_t level);
// The texel data the writers store: layout.texels, or seeded bytes of the right size.
std::string textureFileTexels(const TextureFileLayout& layout);

// PVRTC blocks (64-bit, any order) whose two colours are both the given opaque 5-bit colour:
// every pixel decodes to that colour whatever the modulation. For width x height at the
// format's minimum of 2 x 2 blocks.
std::string pvrtcSolidBlocks(zorvik::video::E_PIXEL_FORMAT format, uint32_t width, uint32_t height, uint8_t r5,
                             uint8_t g5, uint8_t b5);
// DXT1 blocks of one colour (R5G6B5 value) for width x height.
std::string dxt1SolidBlocks(uint32_t width, uint32_t height, uint16_t rgb565);

struct PVRWriteOptions {
    bool btex = false;
    // Pixel type byte; -1 takes the one for the format.
    int pixelType = -1;
    // ORed into the flags word (0x200 twiddled, for instance).
    uint32_t extraFlags = 0;
};

// The pixel type a format is written with; -1 when the format has none.
int pvrPixelTypeFor(zorvik::video::E_PIXEL_FORMAT format);
bool writePVR(const TextureFileLayout& layout, const PVRWriteOptions& options, std::string& out, std::string* error);

struct DDSWriteOptions {
    // Non-zero: level 0 rows are padded to this many bytes and the header gives it (flag 0x8).
    uint32_t rowPitch = 0;
    // FourCC to write instead of the format's own (four characters).
    std::string fourCC;
};

// Formats written by FourCC: DXT1/3/5 and PVRTC (PTC2/PTC4); uncompressed formats by masks.
// Formats whose masks do not name them (float, depth, stencil) are refused.
bool writeDDS(const TextureFileLayout& layout, const DDSWriteOptions& options, std::string& out, std::string* error);

// Little-endian 32-bit word at offset (for patching headers).
void putLE32(std::string& bytes, size_t offset, uint32_t value);
uint32_t getLE32(const std::string& bytes, size_t offset);

} // namespace qxtools
