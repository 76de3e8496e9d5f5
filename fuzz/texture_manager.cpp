// Fuzz target: texture loading by the texture manager over memory files on the null driver (zip
// detection, loader choice, texture and image paths), and readTextureData with file
// descriptions taken from the input (strategies, staging, pitches, face skips, byte order).
// Input: byte 0 selects the mode and flags; mode 0 names the file by byte 1 and the rest is the
// file; mode 1 reads a 20-byte description and the rest is the texel data.
#include "IReadFile.h"
#include "video/CNullDriver.h"
#include "video/CTextureManager.h"
#include "video/ITextureFileInfo.h"

#include <boost/intrusive_ptr.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>

using namespace zorvik;
using namespace zorvik::video;

namespace {

// Null driver that reports support for the texture shapes readRaw can describe: non-square,
// odd-sized, 3D and cube, plus rectangle textures.
class CFuzzDriver : public CNullDriver {
public:
    CFuzzDriver() : CNullDriver(nullptr, core::dimension2di(16, 16)) {
        for (E_DRIVER_FEATURE f : {EDF_TEXTURE_NON_SQUARE, EDF_TEXTURE_NPOT, EDF_TEXTURE_3D, EDF_TEXTURE_CUBE,
                                   EDF_TEXTURE_RECT})
            m_features.set(f);
    }
};

// File description with values chosen by the caller instead of parsed from a header, so they need
// not agree with the data that follows.
class CFuzzFileInfo : public ITextureFileInfo {
public:
    CFuzzFileInfo(u32 dataSize, u32 pitch, u32 skip, bool native) : m_data(dataSize), m_pitch(pitch), m_skip(skip), m_native(native) {}
    u32 getDataSize() const override { return m_data; }
    // Only the top level has a pitch of its own; the others report 0.
    u32 getLevelPitch(u32 level) const override { return level == 0 ? m_pitch : 0; }
    u32 getFaceSkip() const override { return m_skip; }
    bool isNativeByteOrder() const override { return m_native; }
    bool isFlipped() const override { return false; }

private:
    u32 m_data, m_pitch, m_skip;
    bool m_native;
};

const char* const FileNames[] = {"f.pvr", "f.btex", "f.dds", "f.bmp", "f.png", "f.jpg", "f.tga", "f.bin"};

// The switches come from bits 4 to 7 of the mode byte; bit 0 is already known to be clear here.
// They are set on each call because the driver, and with it the manager, lives on between inputs.
void loadThroughManager(CFuzzDriver& driver, const std::uint8_t* data, std::size_t size, u8 flags) {
    if (size < 1) return;
    CTextureManager& manager = *driver.getTextureManager();
    manager.setFlag(ETCF_USE_FILE_MIPMAPS, flags & 0x10);
    manager.setFlag(ETCF_KEEP_CLIENT_DATA, flags & 0x20);
    manager.setFlag(ETCF_COMMIT_ON_CREATE, flags & 0x40);
    driver.setOption(EDO_TEXTURE_MIPMAPS, flags & 0x80);
    // The mask keeps the index within the eight names, so the extension can disagree with the
    // contents.
    io::IReadFile* file = io::createMemoryReadFile(data + 1, static_cast<s32>(size - 1), FileNames[data[0] & 7], false);
    if (!file) return;
    boost::intrusive_ptr<ITexture> texture = manager.getTextureFromFile(file);
    if (texture) {
        volatile u8 sink = 0;
        const u8* p = static_cast<const u8*>(texture->getClientData());
        // Reads every 13th byte of the client copy, and none when there is no copy. The volatile
        // sink keeps the compiler from removing the reads.
        for (u32 i = 0, n = p ? texture->getClientDataSize() : 0; i < n; i += 13) sink = static_cast<u8>(sink + p[i]);
        (void)sink;
    }
    file->drop();
    // The same eight names come back with other inputs, so the manager is emptied to keep a later
    // load from meeting an earlier texture.
    manager.removeAllTextures(true);
}

// Low byte first: 0x34, 0x12 gives 0x1234.
u32 word16(const std::uint8_t* p) { return p[0] | static_cast<u32>(p[1]) << 8; }

void readRaw(CFuzzDriver& driver, const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t header = 20;
    if (size < header) return;
    STextureDesc fileDesc;
    fileDesc.Format = data[0] % EPF_UNKNOWN;
    fileDesc.Type = data[2] % ETT_COUNT;
    // Sizes run from 1 to 64 and are never zero: byte 63 gives 64, byte 64 gives 1. Cube maps
    // reuse the width as height to keep their faces square, and only 3D textures get a depth above
    // 1.
    fileDesc.Width = 1u + data[3] % 64;
    fileDesc.Height = fileDesc.Type == ETT_CUBE_MAP ? fileDesc.Width : 1u + data[4] % 64;
    fileDesc.Depth = fileDesc.Type == ETT_3D ? 1u + data[5] % 8 : 1u;
    fileDesc.HasMipMaps = data[6] & 1;
    // The texture shares the file's type and size, but takes its format and mip flag from other
    // bits, so the two descriptions can differ and the reader has to reconcile them.
    STextureDesc desc = fileDesc;
    desc.Format = data[1] % EPF_UNKNOWN;
    desc.HasMipMaps = data[6] & 2;
    desc.Layout = (data[6] & 8) ? ETL_LINEAR_UNIFORM_PITCH : ETL_LINEAR;
    boost::intrusive_ptr<ITexture> texture = driver.addTexture("raw", desc);
    if (!texture) return;
    texture->setClientData(nullptr, true, data[6] & 4);
    // The declared size is any 32-bit value, independent of how many bytes really follow the
    // header. The top byte is widened before the shift so that it cannot reach a sign bit.
    const u32 declared = static_cast<u32>(data[12] | data[13] << 8 | data[14] << 16 | static_cast<u32>(data[15]) << 24);
    const CFuzzFileInfo info(declared, word16(data + 7), data[9], !(data[10] & 1));
    io::IReadFile* file = io::createMemoryReadFile(data + header, static_cast<s32>(size - header), "raw.tex", false);
    if (!file) return;
    readTextureData(file, info, fileDesc, texture.get());
    file->drop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > static_cast<std::size_t>(INT32_MAX)) return 0;
    // Created on the first accepted input and kept for the rest of the run, so state left in the
    // driver carries over to later inputs.
    static CFuzzDriver* driver = new CFuzzDriver();
    if (data[0] & 1)
        readRaw(*driver, data + 1, size - 1);
    else
        loadThroughManager(*driver, data + 1, size - 1, data[0]);
    return 0;
}
