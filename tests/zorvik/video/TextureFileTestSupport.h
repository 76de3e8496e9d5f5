// Fixtures for the texture-file loader tests: files written by the content tool's texture
// writer, read through memory files, loaded the way the texture manager loads them.
#pragma once

#include "IReadFile.h"
#include "TextureFileWriter.h"
#include "support/TestSupport.h"
#include "video/CImage.h"
#include "video/CNullTexture.h"
#include "video/IImageLoader.h"
#include "zorvikMemory.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <cstring>
#include <string>

namespace texfiletest {

using namespace zorvik;
using namespace zorvik::video;

// A read file over its own copy of the bytes.
inline boost::intrusive_ptr<io::IReadFile> memoryFile(const std::string& bytes, const char* name) {
    void* copy = EngineAlloc(bytes.size() ? bytes.size() : 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    return boost::intrusive_ptr<io::IReadFile>(
        io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), name, true), false);
}

inline boost::intrusive_ptr<IImageLoader> adopt(IImageLoader* loader) {
    return boost::intrusive_ptr<IImageLoader>(loader, false);
}

inline boost::intrusive_ptr<CImage> adopt(CImage* image) { return boost::intrusive_ptr<CImage>(image, false); }

// A loader of one kind and a recording log.
template <IImageLoader* (*Create)()>
struct LoaderFixture : ::testing::Test {
    qxtest::RecordingLogger log;
    boost::intrusive_ptr<IImageLoader> loader = adopt(Create());

    int errors() const {
        int n = 0;
        for (const auto& l : log.lines()) n += l.level == 3;
        return n;
    }
    std::string lastText() const { return log.lines().empty() ? std::string() : log.lines().back().text; }
};

inline qxtools::TextureFileLayout makeLayout(E_PIXEL_FORMAT format, u32 w, u32 h, bool mips = false, u32 seed = 7) {
    qxtools::TextureFileLayout s;
    s.format = format;
    s.width = w;
    s.height = h;
    s.mipMaps = mips;
    s.seed = seed;
    return s;
}

inline std::string pvrBytes(const qxtools::TextureFileLayout& layout, const qxtools::PVRWriteOptions& options = {}) {
    std::string out, error;
    EXPECT_TRUE(qxtools::writePVR(layout, options, out, &error)) << error;
    return out;
}

inline std::string ddsBytes(const qxtools::TextureFileLayout& layout, const qxtools::DDSWriteOptions& options = {}) {
    std::string out, error;
    EXPECT_TRUE(qxtools::writeDDS(layout, options, out, &error)) << error;
    return out;
}

struct SLoaded {
    bool HeaderOk = false;
    bool DataOk = false;
    STextureDesc Desc;
    boost::intrusive_ptr<CNullTexture> Texture;
};

// Header, texture and data as the texture manager does it with the file's own mip levels, or
// with mip levels asked for while the file has none (levels then generated, level 0 kept).
inline SLoaded loadTexture(IImageLoader* loader, const std::string& bytes, const char* name,
                           bool textureMipMaps = false) {
    SLoaded r;
    auto file = memoryFile(bytes, name);
    r.HeaderOk = loader->loadTextureHeader(file.get(), r.Desc);
    if (!r.HeaderOk) return r;
    STextureDesc textureDesc = r.Desc;
    textureDesc.HasMipMaps = r.Desc.HasMipMaps || textureMipMaps;
    r.Texture = boost::intrusive_ptr<CNullTexture>(new CNullTexture(name, nullptr, textureDesc), false);
    r.Texture->setClientData(nullptr, true, !r.Desc.HasMipMaps);
    r.DataOk = loader->loadTextureData(file.get(), r.Texture.get(), r.Desc, false, -1);
    return r;
}

// Every face and level of the texture's client copy equals the file's texel data.
inline ::testing::AssertionResult clientCopyMatches(const ITexture* texture, const qxtools::TextureFileLayout& layout) {
    const std::string texels = qxtools::textureFileTexels(layout);
    const u32 faces = layout.cubeMap ? 6 : 1;
    const u32 levels = texture->hasFlags(ETXF_LEVEL0_ONLY) ? 1 : texture->getLevelCount();
    if (levels != qxtools::textureFileLevelCount(layout) && !texture->hasFlags(ETXF_LEVEL0_ONLY))
        return ::testing::AssertionFailure() << "texture has " << levels << " levels";
    for (u32 f = 0; f < faces; ++f)
        for (u32 l = 0; l < levels; ++l) {
            const u8* level = texture->getClientLevelData(f, l);
            const u32 size = qxtools::textureFileLevelBytes(layout, l);
            if (!level) return ::testing::AssertionFailure() << "no client data for face " << f << " level " << l;
            if (texture->getLevelSize(l) != size)
                return ::testing::AssertionFailure() << "level " << l << " size " << texture->getLevelSize(l)
                                                     << " expected " << size;
            if (texels.compare(qxtools::textureFileLevelOffset(layout, f, l), size,
                               reinterpret_cast<const char*>(level), size) != 0)
                return ::testing::AssertionFailure() << "face " << f << " level " << l << " differs";
        }
    return ::testing::AssertionSuccess();
}

// The image holds the file's levels of its first face, one after another.
inline ::testing::AssertionResult imageLevelsMatch(const CImage* image, const qxtools::TextureFileLayout& layout) {
    const std::string texels = qxtools::textureFileTexels(layout);
    if (image->getMipLevelCount() + 1 != qxtools::textureFileLevelCount(layout))
        return ::testing::AssertionFailure() << "image has " << image->getMipLevelCount() << " further levels";
    for (u32 l = 0; l <= image->getMipLevelCount(); ++l)
        if (texels.compare(qxtools::textureFileLevelOffset(layout, 0, l), qxtools::textureFileLevelBytes(layout, l),
                           static_cast<const char*>(image->getMipLevelData(l)), qxtools::textureFileLevelBytes(layout, l)) != 0)
            return ::testing::AssertionFailure() << "level " << l << " differs";
    return ::testing::AssertionSuccess();
}

} // namespace texfiletest
