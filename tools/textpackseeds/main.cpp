// Writes the seed corpus of the text-pack fuzz target: whole ".bar" files written by the content
// tool's writer, and damaged copies (cut short, a wrong pack count, sizes and counts that lie,
// offsets outside the data, strings without their terminator).
// Usage: textpackseeds <dir>
#include "ContentFolder.h"
#include "TextPackWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace qxtools;

namespace {

const char kTable[] =
    "pack\tindex\tname\tUK\tFR\tDE\tSP\tIT\tJP\tBR\tSC\tKR\n"
    "General\t4\tRACE_NORMAL\tNormal race\tCourse normale\tNormales Rennen\tCarrera normal\tGara normale\t"
    "\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x9E\xE3\x83\xAB\n"
    "General\t\tRACE_ELIMINATION\tElimination\n"
    "General\t214\tCURRENCY\t$\n"
    "Credits\t0\tCREDITS_TITLE\tQuorvex\n"
    "Credits\t1\tCREDITS_VERSION\tVersion %v\n"
    "MENU_TEXTS\t0\tSP_UPDATE_NOTES\tNotes\\nof the update\n"
    "Car_Models\t0\tCAR_0\tArvane\n";

void putU16(std::string& bytes, size_t at, uint32_t v) {
    if (at + 1 < bytes.size()) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
}

void putU32(std::string& bytes, size_t at, uint32_t v) {
    for (int b = 0; b < 4 && at + b < bytes.size(); ++b) bytes[at + b] = static_cast<char>(v >> (8 * b));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: textpackseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    std::string error;
    std::vector<TextRow> rows;
    PackStrings files[textpacks::kFileCount];
    if (!parseTextTable(kTable, rows, &error) || !collectPackStrings(rows, files, &error)) {
        std::fprintf(stderr, "textpackseeds: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    auto put = [&](const std::string& name, const std::string& bytes) {
        ok &= writeWholeFile((dir / name).string(), bytes, &error);
    };
    std::string uk, id;
    ok &= buildBarFile(files[1], uk, &error) && buildBarFile(files[0], id, &error);
    put("UK.bar", uk);
    put("ID.bar", id);
    std::string empty;
    ok &= buildBarFile(PackStrings(textpacks::kPackCount), empty, &error);
    put("empty.bar", empty);

    // The first pack with data is MENU_TEXTS (pack 2); its block follows the 62-byte header.
    const size_t header = 2 + 4 * textpacks::kPackCount;
    const size_t firstSizeAt = 2 + 4 * 2;
    std::string b;
    put("short.bar", uk.substr(0, uk.size() / 2));
    put("header_only.bar", uk.substr(0, header));
    b = uk;
    putU16(b, 0, 14);
    put("pack_count.bar", b);
    b = uk;
    putU32(b, firstSizeAt, 0x7FFFFFF0u);
    put("huge_size.bar", b);
    b = uk;
    putU16(b, header, 0xFFFF);
    put("huge_count.bar", b);
    b = uk;
    putU16(b, header + 2, 0xFFF0);
    put("offset_outside.bar", b);
    b = uk;
    // The last byte of the first pack's data is its last terminator.
    const size_t firstData =
        static_cast<unsigned char>(uk[firstSizeAt]) | static_cast<unsigned char>(uk[firstSizeAt + 1]) << 8;
    const size_t firstCount = static_cast<unsigned char>(uk[header]) | static_cast<unsigned char>(uk[header + 1]) << 8;
    const size_t lastByte = header + 2 + 2 * firstCount + firstData - 1;
    if (lastByte < b.size()) b[lastByte] = 'x';
    put("no_terminator.bar", b);
    // A text that is not UTF-8: the first byte of the first pack's data made a stray continuation.
    b = uk;
    const size_t firstText = header + 2 + 2 * firstCount;
    if (firstText < b.size()) b[firstText] = '\x80';
    put("not_utf8.bar", b);
    if (!ok) {
        std::fprintf(stderr, "textpackseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
