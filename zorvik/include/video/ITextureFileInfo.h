// How a texture file describes its texel data to readTextureData, the shared routine that reads
// it straight from the file into a texture's client copy (converting where needed).
#pragma once

#include "video/ITexture.h"

namespace zorvik::io {
class IReadFile;
}

namespace zorvik::video {

class ITextureFileInfo {
public:
    virtual ~ITextureFileInfo() = default;

    // Bytes of texel data to read from the current file position (all faces).
    virtual u32 getDataSize() const = 0;
    // Bytes per row of a level in the file; 0 when it follows from the pixel format and the
    // level's width.
    virtual u32 getLevelPitch(u32 level) const = 0;
    // Bytes to skip in the file before each face's data.
    virtual u32 getFaceSkip() const = 0;
    // False asks for a byte-order fix-up of every block read.
    virtual bool isNativeByteOrder() const = 0;
    // Passed as the vertical flip of every pixel conversion.
    virtual bool isFlipped() const = 0;
};

// Reads the texel data of file, positioned at its first texel byte and described by info and
// fileDesc (the descriptor its header gave), into texture. True when every level of the texture
// was filled; on failure an error line names the file and the texture keeps what was written.
bool readTextureData(io::IReadFile* file, const ITextureFileInfo& info, const STextureDesc& fileDesc,
                     ITexture* texture);

} // namespace zorvik::video
