// Fuzz target: the .pvr/.btex and DDS loaders over memory: recognition, the image path (every
// level of the image is read back), and the texture path (header, texture, streamed data).
#include "IReadFile.h"
#include "video/CImage.h"
#include "video/CNullTexture.h"
#include "video/IImageLoader.h"

#include <boost/intrusive_ptr.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::video;

namespace {

unsigned touchImage(const CImage* image) {
    unsigned sum = 0;
    for (u32 level = 0; level <= image->getMipLevelCount(); ++level) {
        const u8* p = static_cast<const u8*>(image->getMipLevelData(level));
        if (!p) break;
        const u32 size = getPixelFormatLevelSize(image->getPixelFormat(), image->Width, image->Height, level, false);
        for (u32 i = 0; i < size; i += 7) sum += p[i];
    }
    return sum;
}

void exercise(IImageLoader* loader, io::IReadFile* file) {
    loader->isALoadableFileFormat(file);
    if (CImage* image = loader->loadImage(file)) {
        volatile unsigned sink = touchImage(image);
        (void)sink;
        image->drop();
    }
    STextureDesc desc;
    if (!loader->loadTextureHeader(file, desc)) return;
    // Texture sizes stay inside what the file holds; skip only the absurdly large generated chains.
    if (static_cast<u64>(desc.Width) * desc.Height * desc.Depth > (u64(1) << 24)) return;
    // As the file says, then with the mip levels the other way round (generated levels kept
    // out of the client copy, or file levels the texture does not want).
    for (int variant = 0; variant < 2; ++variant) {
        STextureDesc textureDesc = desc;
        if (variant == 1) textureDesc.HasMipMaps = !desc.HasMipMaps;
        boost::intrusive_ptr<CNullTexture> texture(new CNullTexture("fuzz", nullptr, textureDesc), false);
        texture->setClientData(nullptr, true, textureDesc.HasMipMaps && !desc.HasMipMaps);
        loader->loadTextureData(file, texture.get(), desc, false, -1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return 0;
    io::IReadFile* file = io::createMemoryReadFile(data, static_cast<s32>(size), "fuzz.tex", false);
    if (!file) return 0;
    IImageLoader* loaders[] = {createPVRLoader(), createDDSLoader()};
    for (IImageLoader* loader : loaders) {
        exercise(loader, file);
        loader->drop();
    }
    file->drop();
    return 0;
}
