// Small helpers the .pvr/.btex and DDS loaders share: little-endian header words, exact reads,
// 64-bit level-size sums for checking header claims against the file, and the file
// information record handed to readTextureData.
#pragma once

#include "IReadFile.h"
#include "os.h"
#include "video/EPixelFormat.h"
#include "video/IImageLoader.h"
#include "video/ITextureFileInfo.h"

namespace zorvik::video::texfile {

inline u32 readLE32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// True when exactly count bytes came.
inline bool readExact(io::IReadFile* file, void* buffer, u32 count) {
    return file->read(buffer, count) == static_cast<s32>(count);
}

inline const char* fileNameOf(io::IReadFile* file) {
    const char* name = file ? file->getFileName() : nullptr;
    return name ? name : "";
}

// Sides and slices above this are refused: no device takes them, and below it every size sum of
// a file stays far inside 64 bits.
constexpr u32 MaxTextureFileDimension = 65536;

// True when the sizes fit; logs "loading %s: texture size %ux%ux%u not supported" otherwise.
inline bool checkDimensions(io::IReadFile* file, u32 w, u32 h, u32 d) {
    if (w <= MaxTextureFileDimension && h <= MaxTextureFileDimension && d <= MaxTextureFileDimension) return true;
    os::Log::writef(3, "loading %s: texture size %ux%ux%u not supported", fileNameOf(file), w, h, d);
    return false;
}

// Levels of a complete chain: floor(log2(max(w, h, d))) + 1.
inline u32 fullChainLength(u32 w, u32 h, u32 d) {
    u32 m = w > h ? w : h;
    if (d > m) m = d;
    u32 levels = 1;
    while (m > 1) {
        m >>= 1;
        ++levels;
    }
    return levels;
}

// Bytes of levels 0 .. levelCount - 1 of one face, in 64 bits so that no header can wrap it.
// A level-0 size other than 0 replaces the format's own (a file that gives its row pitch).
inline u64 chainBytes(E_PIXEL_FORMAT format, u32 w, u32 h, u32 d, u32 levelCount, u64 level0Bytes = 0) {
    u64 sum = 0;
    for (u32 l = 0; l < levelCount && l < 64; ++l)
        sum += (l == 0 && level0Bytes) ? level0Bytes : getPixelFormatLevelSize(format, w, h, d, l, false);
    return sum;
}

// What both loaders tell readTextureData: native byte order, no flip.
class CTextureFileInfo : public ITextureFileInfo {
public:
    CTextureFileInfo(u32 dataSize, u32 level0Pitch, u32 faceSkip)
        : m_dataSize(dataSize), m_level0Pitch(level0Pitch), m_faceSkip(faceSkip) {}

    u32 getDataSize() const override { return m_dataSize; }
    u32 getLevelPitch(u32 level) const override { return level == 0 ? m_level0Pitch : 0; }
    u32 getFaceSkip() const override { return m_faceSkip; }
    bool isNativeByteOrder() const override { return true; }
    bool isFlipped() const override { return false; }

private:
    u32 m_dataSize;
    u32 m_level0Pitch;
    u32 m_faceSkip;
};

// Where a file's texel data lies, as its header says.
struct STextureFileData {
    u32 DataSize = 0;    // bytes from the first texel byte (all faces)
    u32 Level0Pitch = 0; // row pitch of level 0, 0 when it follows from the format
    u32 FaceSkip = 0;    // bytes before each face
    // Bytes of level 0 a texture of the file's format must have, when the header gives them.
    bool HasLevel0Size = false;
    u32 Level0Size = 0;
};

} // namespace zorvik::video::texfile

namespace zorvik::video {

// A loader that streams its files straight into textures: the header gives the descriptor, the
// data goes through readTextureData.
class CTextureFileLoader : public IImageLoader {
public:
    bool isATextureLoader() const override { return true; }
    bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const override;
    // The file is described again from its own header (checks included) rather than from
    // fileDesc.
    bool loadTextureData(io::IReadFile* file, ITexture* texture, const STextureDesc& fileDesc, bool skipTopLevels,
                         s32 wantedLevels) const override;

protected:
    // Reads and checks the header from the start of file, fills desc and, when asked, where the
    // data lies; leaves the file at the first texel byte. Every refusal is final.
    virtual bool describeFile(io::IReadFile* file, STextureDesc& desc, texfile::STextureFileData* data,
                              bool skipTopLevels, s32 wantedLevels) const = 0;
};

} // namespace zorvik::video
