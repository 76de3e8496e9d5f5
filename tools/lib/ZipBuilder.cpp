/*
 * Builds ZIP archives in memory and packs a folder into one on disk. For each member, one pass
 * appends a local header, the payload and an optional data descriptor to the output, while the
 * matching directory record collects in a second string. That string goes in after the last
 * member, followed by the end record, because its offset and size are known only then. Local
 * header fields can be overridden per member, so the two descriptions of a member may differ on
 * purpose.
 */
#include "ZipBuilder.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

#include <zlib.h>

namespace qxtools {

namespace {

// Low byte first, as ZIP requires; bits above the 16th are dropped. Through put32, 0x04034B50
// comes out as the bytes 50 4B 03 04.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// 1980-01-01 00:00.
constexpr uint16_t kDosDate = (1 << 5) | 1;

} // namespace

std::string deflateRaw(const std::string& data, int level) {
    z_stream s{};
    // Negative window bits give a bare deflate stream without zlib header or checksum, which is
    // the form ZIP members hold.
    deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized by deflateBound after the init, so that a single deflate call with Z_FINISH can
    // complete; the surplus is cut off by total_out.
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

uint32_t crc32Of(const std::string& data) {
    return static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Too many members leaves out untouched; a later failure can leave it holding the entries written
// so far.
bool buildZip(const std::vector<ZipMemberEntry>& members, std::string& out, std::string* error, bool centralDirectory) {
    if (members.size() > 0xFFFF) return fail(error, "more than 65535 members");
    out.clear();
    std::string central;
    for (const ZipMemberEntry& m : members) {
        if (m.name.size() > 0xFFFF) return fail(error, "member name longer than 65535 bytes: " + m.name.substr(0, 40));
        if (m.extra.size() > 0xFFFF) return fail(error, "extra field too long");
        if (m.data.size() > 0xFFFFFFFFull) return fail(error, "member larger than 4 GiB: " + m.name);
        const std::string payload = m.deflate ? deflateRaw(m.data) : m.data;
        const uint32_t crc = crc32Of(m.data);
        // An explicit method changes only the number in both headers; whether the payload is
        // compressed depends on m.deflate alone.
        const uint16_t method = static_cast<uint16_t>(m.method >= 0 ? m.method : (m.deflate ? 8 : 0));
        const uint16_t flags = m.dataDescriptor ? 0x0008 : 0;
        const uint32_t compressed = static_cast<uint32_t>(payload.size());
        const uint32_t uncompressed = static_cast<uint32_t>(m.data.size());
        if (out.size() > 0xFFFFFFFFull) return fail(error, "archive larger than 4 GiB");
        // Start of this local header, repeated in the directory record. A stored first member
        // "a.txt" of 3 bytes, without extra field or descriptor, takes 30 + 5 + 3 = 38 bytes, so
        // the second gets offset 38.
        const uint32_t offset = static_cast<uint32_t>(out.size());

        put32(out, 0x04034B50);
        put16(out, m.deflate ? 20 : 10);
        put16(out, flags);
        put16(out, method);
        put16(out, 0);
        put16(out, kDosDate);
        put32(out, m.dataDescriptor ? 0 : crc);
        // An override of zero or more wins even with a data descriptor; the descriptor and
        // directory keep the real sizes.
        put32(out, m.localCompressedSize >= 0 ? static_cast<uint32_t>(m.localCompressedSize)
                                              : (m.dataDescriptor ? 0 : compressed));
        put32(out, m.localUncompressedSize >= 0 ? static_cast<uint32_t>(m.localUncompressedSize)
                                                : (m.dataDescriptor ? 0 : uncompressed));
        put16(out, static_cast<uint32_t>(m.name.size()));
        put16(out, static_cast<uint32_t>(m.extra.size()));
        out += m.name;
        out += m.extra;
        out += payload;
        if (m.dataDescriptor) {
            if (m.descriptorSignature) put32(out, 0x08074B50);
            put32(out, crc);
            put32(out, compressed);
            put32(out, uncompressed);
        }

        put32(central, 0x02014B50);
        put16(central, m.deflate ? 20 : 10);
        put16(central, m.deflate ? 20 : 10);
        put16(central, flags);
        put16(central, method);
        put16(central, 0);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, compressed);
        put32(central, uncompressed);
        put16(central, static_cast<uint32_t>(m.name.size()));
        // The extra field length is zero here, as m.extra goes only into the local header.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += m.name;
    }
    if (!centralDirectory) return true;
    if (out.size() + central.size() > 0xFFFFFFFFull) return fail(error, "archive larger than 4 GiB");
    // Must be taken before the directory is appended, since it marks where the directory begins.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return true;
}

bool writeZipFromFolder(const std::string& srcDir, const std::string& outFile, bool deflate, std::string* error) {
    std::vector<std::string> names;
    if (!listFolderFiles(srcDir, names, error)) return false;
    std::vector<ZipMemberEntry> members;
    members.reserve(names.size());
    for (const std::string& name : names) {
        ZipMemberEntry m;
        m.name = name;
        m.deflate = deflate;
        // All contents are loaded and the archive is finished before outFile is written, so a read
        // or build failure doesn't touch it.
        if (!readWholeFile(srcDir + "/" + name, m.data, error)) return false;
        members.push_back(std::move(m));
    }
    std::string bytes;
    if (!buildZip(members, bytes, error)) return false;
    return writeWholeFile(outFile, bytes, error);
}

} // namespace qxtools
