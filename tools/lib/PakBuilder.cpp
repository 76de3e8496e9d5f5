/*
 * Packs a folder into one PAK archive: a 12-byte header, the members' data end to end, then a
 * directory of 64 bytes per member. The data goes first, so the header is reserved at the start
 * and filled in once the directory's place is known.
 */
#include "PakBuilder.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

namespace qxtools {

namespace {

// Low byte first, whatever the byte order of the machine.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

bool buildPak(const std::vector<PakMemberEntry>& members, std::string& out, std::string* error,
              const std::string& identifier, int64_t directoryLength) {
    out.assign(12, '\0');
    // A shorter identifier leaves zero bytes behind it, a longer one is cut to four.
    for (size_t i = 0; i < 4 && i < identifier.size(); ++i) out[i] = identifier[i];

    std::string directory;
    for (const PakMemberEntry& m : members) {
        if (m.name.size() > 56) return fail(error, "PAK name longer than 56 bytes: " + m.name);
        // Checked before the append, so the offsets below fit into 32 bits.
        if (out.size() + m.data.size() > 0xFFFFFFFFull) return fail(error, "PAK archive larger than 4 GiB");
        const uint32_t offset = static_cast<uint32_t>(out.size());
        out += m.data;
        std::string name = m.name;
        // Pads with zeros; a name of exactly 56 bytes has no zero at its end.
        name.resize(56, '\0');
        directory += name;
        // An offset or length of 0 or more replaces the real value in the directory only; the data
        // stays where it was put.
        put32(directory, m.offset >= 0 ? static_cast<uint32_t>(m.offset) : offset);
        put32(directory, m.length >= 0 ? static_cast<uint32_t>(m.length) : static_cast<uint32_t>(m.data.size()));
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    std::string header;
    put32(header, directoryOffset);
    put32(header, directoryLength >= 0 ? static_cast<uint32_t>(directoryLength)
                                       : static_cast<uint32_t>(directory.size()));
    // Fills bytes 4 to 11 without moving anything. One member of 5 bytes lies at 12, so the
    // directory offset is 17 and its length 64.
    out.replace(4, 8, header);
    return true;
}

bool writePakFromFolder(const std::string& srcDir, const std::string& outFile, std::string* error) {
    std::vector<std::string> names;
    if (!listFolderFiles(srcDir, names, error)) return false;
    std::vector<PakMemberEntry> members;
    for (const std::string& name : names) {
        PakMemberEntry m;
        m.name = name;
        if (!readWholeFile(srcDir + "/" + name, m.data, error)) return false;
        members.push_back(std::move(m));
    }
    std::string bytes;
    if (!buildPak(members, bytes, error)) return false;
    return writeWholeFile(outFile, bytes, error);
}

} // namespace qxtools
