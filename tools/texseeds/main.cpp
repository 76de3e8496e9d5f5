// Writes the seed corpus of the texture-file fuzz target: .pvr, .btex and .dds files of many
// pixel formats and kinds, plus a few broken ones.
// Usage: texseeds <dir>
#include "TextureFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace qxtools;
using namespace zorvik::video;

namespace {

// Builds texture files from two tables, one for PVR and one for DDS, and saves each under its own
// name in the folder given last. One buffer is shared by all of them, so each file has to be saved
// before the next is built; the damaged copies are cut or patched from the same buffer. A failure
// is only noted in a shared flag: the remaining files are still tried, and main returns 1 at the
// end.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// A volumeDepth of 0 means no volume and gives depth 1. The seed mixes size and format, so 8 x 4
// gives 252 plus the format's number, and two formats of one size get different seeds.
TextureFileLayout layout(E_PIXEL_FORMAT format, uint32_t w, uint32_t h, bool mips, bool cube = false, uint32_t volumeDepth = 0) {
    TextureFileLayout s;
    s.format = format;
    s.width = w;
    s.height = h;
    s.mipMaps = mips;
    s.cubeMap = cube;
    s.volume = volumeDepth != 0;
    s.depth = volumeDepth ? volumeDepth : 1;
    s.seed = w * 31 + h + static_cast<uint32_t>(format);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: texseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    bool ok = true;
    std::string bytes, error;

    // Empty braces keep the default options; the leading true goes with the .btex names.
    const struct {
        const char* name;
        TextureFileLayout layout;
        PVRWriteOptions options;
    } pvrs[] = {
        {"rgba8.pvr", layout(EPF_R8G8B8A8, 8, 4, true), {}},
        {"rgb565.pvr", layout(EPF_R5G6B5, 5, 3, false), {}},
        {"l8.btex", layout(EPF_L8, 7, 7, true), {true, -1, 0}},
        {"pvrtc4.pvr", layout(EPF_COMPRESSED_RGBA_PVRTC_4BPP, 16, 16, true), {false, -1, 0x200}},
        {"pvrtc2.btex", layout(EPF_COMPRESSED_RGB_PVRTC_2BPP, 16, 8, false), {true, 0x0C, 0}},
        {"dxt5_cube.pvr", layout(EPF_COMPRESSED_RGBA_S3TC_DXT5, 8, 8, true, true), {}},
        {"argb4444_volume.pvr", layout(EPF_A4R4G4B4, 4, 4, true, false, 4), {}},
        {"rgba32f.pvr", layout(EPF_RGBA32F, 2, 2, false), {}},
    };
    for (const auto& p : pvrs) {
        // The && keeps a failed build from saving whatever the buffer holds under this name.
        ok &= writePVR(p.layout, p.options, bytes, &error) && writeFile(dir / p.name, bytes);
    }
    // Broken: cut short inside the data, and a wrong mip count.
    if (writePVR(layout(EPF_R8G8B8A8, 4, 4, true), {}, bytes, &error)) {
        ok &= writeFile(dir / "short.pvr", bytes.substr(0, bytes.size() - 9));
        // Offset 12 is the header's mip count. A 4 x 4 image has two levels below the top one, so
        // 1 contradicts the data. The cut above worked on a copy, so this starts from the whole
        // file.
        putLE32(bytes, 12, 1);
        ok &= writeFile(dir / "bad_mips.pvr", bytes);
    }

    // In rgb8_pitch.dds a row of 5 three-byte texels takes 15 bytes, and the pitch of 20 adds 5 of
    // padding.
    const struct {
        const char* name;
        TextureFileLayout layout;
        DDSWriteOptions options;
    } ddss[] = {
        {"dxt1.dds", layout(EPF_COMPRESSED_RGBA_S3TC_DXT1, 16, 8, true), {}},
        {"dxt3.dds", layout(EPF_COMPRESSED_RGBA_S3TC_DXT3, 8, 8, false), {}},
        {"dxt5_cube.dds", layout(EPF_COMPRESSED_RGBA_S3TC_DXT5, 4, 4, true, true), {}},
        {"bgra8.dds", layout(EPF_B8G8R8A8, 6, 5, true), {}},
        {"rgb8_pitch.dds", layout(EPF_R8G8B8, 5, 4, false), {20, {}}},
        {"l8a8.dds", layout(EPF_L8A8, 4, 4, false), {}},
        {"a8_volume.dds", layout(EPF_A8, 4, 4, true, false, 2), {}},
        {"ptc4.dds", layout(EPF_COMPRESSED_RGBA_PVRTC_4BPP, 8, 8, false), {}},
        {"ati2.dds", layout(EPF_COMPRESSED_RGBA_S3TC_DXT5, 4, 4, false), {0, "ATI2"}},
    };
    for (const auto& d : ddss) {
        ok &= writeDDS(d.layout, d.options, bytes, &error) && writeFile(dir / d.name, bytes);
    }
    // The magic and header take 128 bytes, so 12 of the 64 texel bytes remain.
    if (writeDDS(layout(EPF_R8G8B8A8, 4, 4, false), {}, bytes, &error)) ok &= writeFile(dir / "short.dds", bytes.substr(0, 140));

    if (!ok) {
        // writeFile sets no message, so an empty error means that saving failed rather than
        // building.
        std::fprintf(stderr, "texseeds: %s\n", error.empty() ? "cannot write a seed" : error.c_str());
        return 1;
    }
    return 0;
}
