/*
 * Packs the store's two records into length-prefixed byte strings, unpacks them again, and moves
 * such bytes to and from the documents folder. Encoding and file access are separate steps: a
 * caller passes an encoder's bytes to WriteStoreFile, and what ReadStoreFile returns to a decoder.
 * Both decoders walk the input with Reader, whose position moves only past bytes known to exist,
 * and report refusals through fail.
 */
#include "profile/StoreFiles.h"

#include "platform/device/Documents.h"

#include <cstdio>
#include <fstream>

namespace {

// Lowest byte first whatever the machine's own order: 169 becomes A9 00 00 00 (hex). Reader::u32
// is the inverse.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A cursor over bytes it does not own. It keeps at <= size, so size - at never wraps, and a failed
// read leaves the position where it was.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool u32(uint32_t& v) {
        if (size - at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        at += 4;
        return true;
    }
    bool bytes(uint32_t n, const uint8_t*& p) {
        // Compared with what is left instead of adding n to at, so a length such as 0xFFFFFFFF
        // cannot overflow the test.
        if (n > size - at) return false;
        // Points into the caller's buffer without copying, so it is valid only as long as that
        // buffer. A length of 0 succeeds.
        p = data + at;
        at += n;
        return true;
    }
};

// Returns false in every case, so a caller can set the reason and leave in one statement; a null
// error drops the reason.
bool fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

} // namespace

std::vector<uint8_t> EncodeSecurityItems(const std::string& deviceId, const std::vector<uint8_t>& receipt) {
    std::vector<uint8_t> out;
    // The exact final size: two 4-byte lengths plus the contents. A 2-byte id and a 3-byte receipt
    // make 13 bytes.
    out.reserve(8 + deviceId.size() + receipt.size());
    putU32(out, static_cast<uint32_t>(deviceId.size()));
    out.insert(out.end(), deviceId.begin(), deviceId.end());
    putU32(out, static_cast<uint32_t>(receipt.size()));
    out.insert(out.end(), receipt.begin(), receipt.end());
    return out;
}

std::vector<uint8_t> EncodeTransactionInfo(const std::string& deviceId, const std::string& productId) {
    std::vector<uint8_t> out;
    putU32(out, kTransactionRecordTag);
    putU32(out, static_cast<uint32_t>(deviceId.size()));
    out.insert(out.end(), deviceId.begin(), deviceId.end());
    putU32(out, static_cast<uint32_t>(productId.size()));
    out.insert(out.end(), productId.begin(), productId.end());
    return out;
}

bool DecodeSecurityItems(const uint8_t* data, size_t size, SecurityItems& out, std::string* error) {
    // Null with size 0 passes here and is refused below, as the first length is missing.
    if (!data && size) return fail(error, "no data");
    Reader r{data, size};
    uint32_t n = 0, m = 0;
    const uint8_t* device = nullptr;
    const uint8_t* receipt = nullptr;
    if (!r.u32(n)) return fail(error, "the device id length is missing");
    if (!r.bytes(n, device)) return fail(error, "the device id runs past the end of the file");
    if (!r.u32(m)) return fail(error, "the receipt length is missing");
    if (!r.bytes(m, receipt)) return fail(error, "the receipt runs past the end of the file");
    if (r.at != size) return fail(error, "bytes follow the receipt");
    // Assigned only after the last check, which is what leaves out untouched on a refusal.
    out.deviceId.assign(reinterpret_cast<const char*>(device), n);
    out.receipt.assign(receipt, receipt + m);
    return true;
}

bool DecodeTransactionInfo(const uint8_t* data, size_t size, TransactionRecord& out, std::string* error) {
    if (!data && size) return fail(error, "no data");
    Reader r{data, size};
    uint32_t tag = 0, n = 0, m = 0;
    const uint8_t* device = nullptr;
    const uint8_t* product = nullptr;
    // Input shorter than four bytes gets this reason too, since the tag cannot be read.
    if (!r.u32(tag) || tag != kTransactionRecordTag) return fail(error, "the record tag is not 169");
    if (!r.u32(n)) return fail(error, "the device id length is missing");
    if (!r.bytes(n, device)) return fail(error, "the device id runs past the end of the file");
    if (!r.u32(m)) return fail(error, "the product id length is missing");
    if (!r.bytes(m, product)) return fail(error, "the product id runs past the end of the file");
    if (r.at != size) return fail(error, "bytes follow the product id");
    out.deviceId.assign(reinterpret_cast<const char*>(device), n);
    out.productId.assign(reinterpret_cast<const char*>(product), m);
    return true;
}

std::string StoreFilePath(const char* name) { return platform::device::documentFilePath(name); }

bool WriteStoreFile(const char* name, const std::vector<uint8_t>& bytes, std::string* error) {
    // The folder must exist before the write; whichever call fails supplies the reason.
    if (!platform::device::ensureDocumentsFolder(error)) return false;
    return platform::device::writeFileDurably(StoreFilePath(name), bytes.data(), bytes.size(), error);
}

bool ReadStoreFile(const char* name, std::vector<uint8_t>& bytes, std::string* error) {
    // Cleared first, and again after a failed read, so a false result leaves bytes empty.
    bytes.clear();
    const std::string path = StoreFilePath(name);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return fail(error, "the file cannot be opened");
    // The file was opened at its end, so the position is its size, or -1 on failure.
    const std::streamoff size = file.tellg();
    if (size < 0) return fail(error, "the file cannot be read");
    if (static_cast<uint64_t>(size) > kMaxStoreFileBytes) return fail(error, "the file is larger than 4 MiB");
    bytes.resize(static_cast<size_t>(size));
    file.seekg(0);
    // An empty file skips the read and returns true with no bytes; the decoders then refuse it.
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        bytes.clear();
        return fail(error, "the file cannot be read");
    }
    return true;
}
