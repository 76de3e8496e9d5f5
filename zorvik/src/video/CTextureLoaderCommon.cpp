/*
 * Loads a texture in two separate calls, each parsing the header afresh through describeFile; the
 * data call then passes the layout it found to readTextureData.
 */
#include "CTextureLoaderCommon.h"

#include "os.h"

namespace zorvik::video {

using namespace texfile;

bool CTextureFileLoader::loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const {
    return describeFile(file, desc, nullptr, false, -1);
}

bool CTextureFileLoader::loadTextureData(io::IReadFile* file, ITexture* texture, const STextureDesc& fileDesc,
                                         bool skipTopLevels, s32 wantedLevels) const {
    (void)fileDesc;
    STextureDesc desc;
    STextureFileData data;
    if (!texture || !describeFile(file, desc, &data, skipTopLevels, wantedLevels)) return false;
    // Sizes are compared only when file and texture share a format, since another format's level 0
    // has its own byte count.
    if (data.HasLevel0Size && desc.Format == texture->getPixelFormat() && data.Level0Size != texture->getLevelSize(0)) {
        os::Log::writef(3, "loading %s: level 0 size mismatch", fileNameOf(file));
        return false;
    }
    const CTextureFileInfo info(data.DataSize, data.Level0Pitch, data.FaceSkip);
    return readTextureData(file, info, desc, texture);
}

} // namespace zorvik::video
