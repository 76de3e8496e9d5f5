/*
 * Builds the fuzz seeds of one archive kind in memory and then writes them into a folder. The
 * three builders, for zip, pak and file index, fill a shared map from file name to bytes, mixing
 * well-formed archives with deliberately odd ones. writeArchiveSeeds picks the builder by kind and
 * writes files once the builder has finished, so a failed build leaves the folder untouched. Error
 * text comes from the helpers through the error pointer.
 */
#include "ArchiveSeeds.h"

#include "ContentFolder.h"
#include "FileIndexWriter.h"
#include "PakBuilder.h"
#include "ZipBuilder.h"

#include <map>

namespace qxtools {

namespace {

using Seeds = std::map<std::string, std::string>;

// The same arguments give the same bytes on each run. From 'a' the text begins a, h, o, v, c
// (offsets 0, 7, 14, 21, 28 % 26 = 2), and i / 13 shifts the pattern every 13 characters. The
// remainder applies to the offset alone, so a start such as 'k' runs past 'z'.
std::string sampleText(size_t size, char first) {
    std::string s;
    for (size_t i = 0; i < size; ++i) s.push_back(static_cast<char>(first + (i * 7 + i / 13) % 26));
    return s;
}

bool zipSeeds(Seeds& seeds, std::string* error) {
    std::string bytes;
    // Reuses one buffer for each archive; the map keeps its own copy.
    auto add = [&](const std::string& name, const std::vector<ZipMemberEntry>& members, bool central = true) {
        if (!buildZip(members, bytes, error, central)) return false;
        seeds[name] = bytes;
        return true;
    };
    ZipMemberEntry stored{"readme.txt", "stored member\n"};
    ZipMemberEntry inFolder{"Textures/Car_01.PVR", sampleText(300, 'a')};
    ZipMemberEntry deflated{"data/track.bin", sampleText(2000, 'A'), true};
    ZipMemberEntry descriptor{"stream.dat", sampleText(500, 'k'), true, true};
    ZipMemberEntry descriptorNoSig{"plain.dat", "no signature", false, true, false};
    ZipMemberEntry method12{"odd.bz2", "bzip2 stands here", false, false, true, 12};
    ZipMemberEntry wrongSize{"short.bin", sampleText(400, 'c'), true};
    // Disagrees with the 400 characters the member really holds.
    wrongSize.localUncompressedSize = 100;
    ZipMemberEntry hugeSize{"huge.bin", sampleText(50, 'd'), true};
    // Close to the largest signed 32-bit value, for 50 characters of data.
    hugeSize.localUncompressedSize = 0x7FFFFFF0;
    ZipMemberEntry longName{std::string(1500, 'n') + ".txt", "long name"};
    ZipMemberEntry withExtra{"extra.txt", "extra field", false};
    // The length 9 is needed because the literal contains zero bytes; without it the string would
    // end after three.
    withExtra.extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);

    if (!add("stored.zip", {stored, inFolder})) return false;
    if (!add("deflated.zip", {deflated, stored})) return false;
    if (!add("descriptor.zip", {descriptor, descriptorNoSig, stored})) return false;
    if (!add("method12.zip", {method12, stored})) return false;
    if (!add("wrong_sizes.zip", {wrongSize, hugeSize})) return false;
    if (!add("local_only.zip", {inFolder, deflated}, false)) return false;
    if (!add("long_name.zip", {longName, withExtra})) return false;
    if (!add("empty.zip", {})) return false;

    // Built directly, so the inner archive does not become a seed by itself.
    std::string inner;
    if (!buildZip({stored, deflated}, inner, error)) return false;
    if (!add("nested.zip", {{"inner.zip", inner}, {"inner_deflated.zip", inner, true}})) return false;

    std::string truncated;
    if (!buildZip({inFolder, deflated}, truncated, error)) return false;
    // Half the bytes remain, so whatever the builder puts at the end is lost.
    seeds["truncated.zip"] = truncated.substr(0, truncated.size() / 2);
    return true;
}

bool pakSeeds(Seeds& seeds, std::string* error) {
    std::string bytes;
    auto add = [&](const std::string& name, const std::vector<PakMemberEntry>& members,
                   const std::string& identifier = "PACK", int64_t directoryLength = -1) {
        if (!buildPak(members, bytes, error, identifier, directoryLength)) return false;
        seeds[name] = bytes;
        return true;
    };
    PakMemberEntry a{"maps/Track1.bsp", sampleText(200, 'a')};
    PakMemberEntry b{"sound/engine.wav", sampleText(90, 'q')};
    // The name fills the 56-byte field of a PAK directory entry, leaving no room for a terminating
    // zero.
    PakMemberEntry c{std::string(56, 'x'), "fifty-six"};
    PakMemberEntry outside{"outside.bin", "data"};
    // Points far behind the end of this tiny file.
    outside.offset = 0x7FFFFF00;
    if (!add("simple.pak", {a, b, c})) return false;
    if (!add("outside.pak", {a, outside})) return false;
    // PAK directory entries take 64 bytes, so 100 covers one entry and 36 bytes of the next.
    if (!add("directory_100.pak", {a, b}, "PACK", 100)) return false;
    // This identifier and the next each share one letter with "PACK", in its place.
    if (!add("ident_p.pak", {b}, "PZZZ")) return false;
    if (!add("ident_a.pak", {b}, "ZAZZ")) return false;
    if (!add("empty.pak", {})) return false;
    return true;
}

bool fileIndexSeeds(Seeds& seeds, std::string* error) {
    const auto& format = zorvik::io::kDefaultFileIndexFormat;
    std::string bytes;
    auto add = [&](const std::string& name, const std::vector<IndexEntry>& entries) {
        if (!buildFileIndex(entries, format.key, format, bytes, error)) return false;
        seeds[name] = bytes;
        return true;
    };
    if (!add("three.dat", {{"file000001.dat", "data/track.bdae"},
                           {"file000002.dat", "textures/car.pvr"},
                           {"", "empty_stored.bin"}}))
        return false;
    if (!add("only_check.dat", {})) return false;

    // The last line without its line break, and a line without ':'.
    std::string text = "file000003.dat:menu.swf\nno colon here\nfile000004.dat:last.bin";
    text.append(format.checkText, zorvik::io::kFileIndexCheckTextSize);
    // Scrambles in place, so the check text must already be appended.
    scrambleFileIndex(text, format.key);
    seeds["loose_lines.dat"] = text;

    std::string wrongCheck = "file000005.dat:x.bin\nBADCHK";
    scrambleFileIndex(wrongCheck, format.key);
    seeds["wrong_check.dat"] = wrongCheck;
    return true;
}

} // namespace

// These names must match the comparisons in writeArchiveSeeds, which do not read this list.
const std::vector<std::string>& archiveSeedKinds() {
    static const std::vector<std::string> kinds = {"zip", "pak", "file_index"};
    return kinds;
}

bool writeArchiveSeeds(const std::string& kind, const std::string& dir, std::string* error) {
    Seeds seeds;
    bool ok;
    if (kind == "zip")
        ok = zipSeeds(seeds, error);
    else if (kind == "pak")
        ok = pakSeeds(seeds, error);
    else if (kind == "file_index")
        ok = fileIndexSeeds(seeds, error);
    else {
        if (error) *error = "unknown seed kind: " + kind;
        return false;
    }
    if (!ok) return false;
    // Files go out in name order; a failure leaves the earlier ones in place.
    for (const auto& [name, bytes] : seeds)
        if (!writeWholeFile(dir + "/" + name, bytes, error)) return false;
    return true;
}

} // namespace qxtools
