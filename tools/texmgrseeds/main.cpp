// Writes the seed corpus of the texture-manager fuzz target: texture files named for the
// manager (plain, zipped under their own name, broken), and raw texel-data descriptions for the
// shared reading routine (matching, converting, padded, face-skipping, byte-swapped).
// Usage: texmgrseeds <dir>
#include "ContentFolder.h"
#include "TextureFileWriter.h"
#include "ZipBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace qxtools;
using namespace zorvik::video;

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// Builds each seed in memory as a name and a byte string, then writes it as "<name>.seed" into the
// folder given as the last argument. The lowest bit of a seed's first byte selects the rest of its
// form: managerSeed clears it and adds a name index and a whole file, while rawSeed sets it and
// adds a 20-byte description and texel bytes. Manager seeds are built first because they can fail,
// and main then ends before anything is written. A failed write also ends the run, but the seeds
// already written stay.
TextureFileLayout layout(E_PIXEL_FORMAT format, uint32_t w, uint32_t h, bool mips, bool cube = false) {
    return TextureFileLayout{format, w, h, 1, cube, false, mips, std::string(), w * 17 + h};
}

// Mode 0: flags byte (bit 0 clear), file-name index, file bytes.
std::string managerSeed(uint8_t flags, uint8_t nameIndex, const std::string& file) {
    // Bit 0 is masked off so that no flags value can turn the seed into a mode 1 one: 0x51 would
    // go out as 0x50.
    return std::string(1, static_cast<char>(flags & 0xFE)) + static_cast<char>(nameIndex) + file;
}

// Sizes are real counts of 1 to 255. rawSeed stores them less one, so a 0 here would come out as
// 255.
struct SRaw {
    E_PIXEL_FORMAT fileFormat, textureFormat;
    uint8_t type, width, height, depth;
    // The bits add up: 10 is texture mips with uniform pitch, 7 is mips on both sides with level 0
    // only.
    uint8_t mipBits; // 1 file mips, 2 texture mips, 4 level 0 only, 8 uniform pitch
    // Bytes from one row to the next. In raw-padded a row of 3 four-byte texels fills 12 of 16
    // bytes, and 2 rows make the 32 bytes given.
    uint16_t pitch;
    // Extra bytes after each cube face: in raw-face-skip 6 faces of 4 + 12 bytes make 96.
    uint8_t faceSkip;
    bool foreignOrder;
};

// Mode 1: description then texel bytes (declared data size = what follows).
std::string rawSeed(const SRaw& r, uint32_t dataBytes, uint32_t declaredExtra = 0) {
    std::string s(1, '\x01');
    // Zero-filled, so the bytes not set below (11 and 16 to 19) stay zero.
    std::string h(20, '\0');
    h[0] = static_cast<char>(r.fileFormat);
    h[1] = static_cast<char>(r.textureFormat);
    h[2] = static_cast<char>(r.type);
    h[3] = static_cast<char>(r.width - 1);
    h[4] = static_cast<char>(r.height - 1);
    h[5] = static_cast<char>(r.depth - 1);
    h[6] = static_cast<char>(r.mipBits);
    h[7] = static_cast<char>(r.pitch & 0xFF);
    h[8] = static_cast<char>(r.pitch >> 8);
    h[9] = static_cast<char>(r.faceSkip);
    h[10] = r.foreignOrder ? 1 : 0;
    // The declared size can exceed what follows: raw-declared-too-much announces 1048 bytes and
    // carries 48.
    putLE32(h, 12, dataBytes + declaredExtra);
    s += h;
    // The bytes run 3, 10, 17 and so on; as 7 is odd, the pattern repeats only after 256 bytes.
    for (uint32_t i = 0; i < dataBytes; ++i) s.push_back(static_cast<char>(i * 7 + 3));
    return s;
}

// Texture files for the manager: plain, broken, zipped and a small image.
bool addManagerSeeds(Seeds& seeds, std::string& error) {
    // The &= below does not short-circuit, so later writers still run after a failure. The check
    // after them keeps an incomplete set from being used.
    bool ok = true;
    std::string pvr, btex, dds, dxt, cube;
    ok &= writePVR(layout(EPF_R8G8B8A8, 4, 4, true), PVRWriteOptions(), pvr, &error);
    PVRWriteOptions btexOptions;
    btexOptions.btex = true;
    ok &= writePVR(layout(EPF_R5G6B5, 8, 2, false), btexOptions, btex, &error);
    DDSWriteOptions padded;
    // A row of 4 four-byte texels needs 16 bytes, so each row ends in 4 bytes of padding.
    padded.rowPitch = 20;
    ok &= writeDDS(layout(EPF_A8R8G8B8, 4, 4, false), padded, dds, &error);
    ok &= writeDDS(layout(EPF_COMPRESSED_RGB_S3TC_DXT1, 8, 8, true), DDSWriteOptions(), dxt, &error);
    ok &= writePVR(layout(EPF_R8G8B8A8, 2, 2, true, true), PVRWriteOptions(), cube, &error);
    if (!ok) return false;
    // The same .pvr bytes are used under three flag values, so these seeds differ only in their
    // first byte.
    seeds.push_back({"pvr-mips", managerSeed(0x50, 0, pvr)});
    seeds.push_back({"pvr-generated", managerSeed(0xC0, 0, pvr)});
    seeds.push_back({"pvr-keep", managerSeed(0x20, 0, pvr)});
    seeds.push_back({"btex", managerSeed(0x40, 1, btex)});
    seeds.push_back({"dds-padded", managerSeed(0x40, 2, dds)});
    seeds.push_back({"dds-dxt1", managerSeed(0x50, 2, dxt)});
    seeds.push_back({"pvr-cube", managerSeed(0xD0, 0, cube)});
    // The levels take 64, 16 and 4 bytes, so losing 9 removes the 1 x 1 level and part of the 2 x
    // 2 one.
    seeds.push_back({"pvr-cut", managerSeed(0x40, 0, pvr.substr(0, pvr.size() - 9))});

    std::string zipped;
    if (!buildZip({{"f.pvr", pvr}}, zipped, &error)) return false;
    seeds.push_back({"zip-member", managerSeed(0x40, 0, zipped)});
    std::string otherMember;
    ZipMemberEntry deflated{"f.pvr", pvr, true};
    // The wanted member comes second, so a lookup has to go past another name first. Unlike the
    // archive above, a failure here or in the next one only leaves out that seed.
    if (buildZip({{"other.pvr", btex}, deflated}, otherMember, &error)) seeds.push_back({"zip-deflated", managerSeed(0x50, 0, otherMember)});
    std::string noMember;
    if (buildZip({{"other.pvr", pvr}}, noMember, &error)) seeds.push_back({"zip-without-member", managerSeed(0x40, 0, noMember)});

    // A 2 x 2 24-bit BMP.
    std::string bmp = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header. A row of 2 texels is 6 bytes,
    // rounded up to 8, so two rows take 16.
    bmp.resize(54 + 16, '\0');
    putLE32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    putLE32(bmp, 10, 54);
    putLE32(bmp, 14, 40);
    putLE32(bmp, 18, 2);
    putLE32(bmp, 22, 2);
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero, as is the
    // compression field, which means uncompressed.
    bmp[26] = 1;
    bmp[28] = 24;
    for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<char>(i * 5);
    seeds.push_back({"bmp", managerSeed(0x40, 3, bmp)});
    return true;
}

// Texel-data descriptions for the shared reading routine.
void addRawSeeds(Seeds& seeds) {

    // The byte counts are worked out by hand and must follow any change of size, format or mips.
    // For raw-match that is 64 + 16 + 4 = 84; for raw-superfluous-cube, 6 faces of 16 + 4 = 120.
    const struct {
        const char* name;
        SRaw raw;
        uint32_t bytes;
        uint32_t extra;
    } raws[] = {
        {"raw-match", {EPF_R8G8B8A8, EPF_R8G8B8A8, 0, 4, 4, 1, 3, 0, 0, false}, 84, 0},
        {"raw-swizzle", {EPF_B8G8R8A8, EPF_R8G8B8A8, 0, 4, 2, 1, 3, 0, 0, false}, 44, 0},
        {"raw-staged", {EPF_R8G8B8, EPF_R8G8B8A8, 0, 3, 3, 1, 3, 0, 0, false}, 27 + 3, 0},
        {"raw-padded", {EPF_R8G8B8A8, EPF_R8G8B8A8, 0, 3, 2, 1, 0, 16, 0, false}, 32, 0},
        {"raw-superfluous-cube", {EPF_R8G8B8A8, EPF_R8G8B8A8, 2, 2, 2, 1, 1, 0, 0, false}, 120, 0},
        {"raw-level0-cube", {EPF_R8G8B8A8, EPF_R8G8B8A8, 2, 2, 2, 1, 7, 0, 0, false}, 120, 0},
        {"raw-face-skip", {EPF_R8G8B8A8, EPF_R8G8B8A8, 2, 1, 1, 1, 0, 0, 12, false}, 96, 0},
        {"raw-swapped", {EPF_R5G6B5, EPF_R5G6B5, 0, 4, 4, 1, 0, 0, 0, true}, 32, 0},
        {"raw-volume", {EPF_R8G8B8, EPF_R8G8B8A8, 1, 4, 4, 4, 3, 0, 0, false}, 192 + 24 + 3, 0},
        {"raw-uniform-pitch", {EPF_R8G8B8A8, EPF_R8G8B8A8, 0, 8, 8, 1, 10, 0, 0, false}, 256 + 64 + 32 + 32, 0},
        {"raw-dxt1", {EPF_COMPRESSED_RGB_S3TC_DXT1, EPF_COMPRESSED_RGB_S3TC_DXT1, 0, 8, 8, 1, 3, 0, 0, false}, 32 + 8 + 8 + 8, 0},
        {"raw-declared-too-much", {EPF_R8G8B8, EPF_R8G8B8A8, 0, 4, 4, 1, 0, 0, 0, false}, 48, 1000},
    };
    for (const auto& r : raws) seeds.push_back({r.name, rawSeed(r.raw, r.bytes, r.extra)});
}

} // namespace

int main(int argc, char** argv) {
    Seeds seeds;
    std::string error;
    // Without an argument the && skips the building, so made is false for two reasons, and the
    // branch below tells them apart by argc.
    const bool made = argc >= 2 && addManagerSeeds(seeds, error);
    if (!made) {
        std::fprintf(stderr, argc < 2 ? "usage: texmgrseeds <dir>\n" : "texmgrseeds: %s\n", error.c_str());
        return argc < 2 ? 2 : 1;
    }
    addRawSeeds(seeds);
    const std::filesystem::path dir = argv[argc - 1];
    for (const auto& [name, bytes] : seeds) {
        if (writeWholeFile((dir / (name + ".seed")).string(), bytes, &error)) continue;
        std::fprintf(stderr, "texmgrseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
