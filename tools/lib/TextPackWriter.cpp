/*
 * Turns tab-separated text tables into the binary pack files, one output per language plus one of
 * identifier names. writeTextPacks drives the work: parseTextTable appends the rows of each source
 * to one list, collectPackStrings regroups that list by file, pack and index, and buildBarFile
 * serialises one file at a time. Clashes between rows are looked for only after all sources are
 * read, so two tables cannot claim the same slot. Each stage stops at its first problem and
 * returns false with a message.
 */
#include "TextPackWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace qxtools {

namespace {

// The header row must match these names exactly and in this order, because the parser then finds
// cells by position alone: the cell in column c, from 3 on, becomes texts[c - 2].
constexpr const char* kColumns[] = {"pack", "index", "name", "UK", "FR", "DE", "SP", "IT", "JP", "BR", "SC", "KR"};
constexpr size_t kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

// Keeps empty cells, which the parser needs to tell an empty index or text from a missing column:
// "a", tab, tab, "b" gives three cells with the middle one empty.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

// "\n", "\t" and "\\" in a cell; any other backslash pair is an error.
bool unescape(const std::string& cell, std::string& out, std::string& why) {
    out.clear();
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            out += cell[i];
            continue;
        }
        if (i + 1 >= cell.size()) {
            why = "a cell ends with a lone backslash";
            return false;
        }
        // Stepping over the second character here keeps it from being read again: two backslashes
        // followed by n give one backslash and the letter n, not a line break.
        const char next = cell[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == '\\')
            out += '\\';
        else {
            why = std::string("unknown escape \\") + next;
            return false;
        }
    }
    return true;
}

} // namespace

// Rows are appended to what the caller already holds, so several tables can share one list. On
// failure the rows read before the bad line stay in it.
bool parseTextTable(const std::string& table, std::vector<TextRow>& rows, std::string* error) {
    bool haveHeader = false;
    int lineNumber = 0;
    // Counters start again with each call, so an empty index in a second table counts from 0 and
    // not from where the first table ended. A pack spread over several tables needs an explicit
    // index at the start of its later parts, or collectPackStrings reports a clash.
    int lastIndex[textpacks::kPackCount];
    std::fill(std::begin(lastIndex), std::end(lastIndex), -1);
    size_t start = 0;
    while (start <= table.size()) {
        size_t end = table.find('\n', start);
        // The last line may lack a line break; the end of the table then closes it.
        if (end == std::string::npos) end = table.size();
        std::string line = table.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Drops the carriage return of CRLF files, which would otherwise stick to the last cell
        // and make the header comparison fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') {
            if (end == table.size()) break;
            continue;
        }
        const std::vector<std::string> cells = splitTabs(line);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!haveHeader) {
            if (cells.size() != kColumnCount) return fail(error, where + "the header must name the 12 columns");
            for (size_t c = 0; c < kColumnCount; ++c)
                if (cells[c] != kColumns[c])
                    return fail(error, where + "header column " + std::to_string(c + 1) + " must be " + kColumns[c]);
            haveHeader = true;
            continue;
        }
        // Language cells may be left off at the end of a row, but the English one must be there,
        // even if empty.
        if (cells.size() < 4 || cells.size() > kColumnCount)
            return fail(error, where + "a row holds pack, index, name, the English text and up to eight more texts");
        TextRow row;
        row.line = lineNumber;
        row.pack = -1;
        for (int p = 0; p < textpacks::kPackCount; ++p)
            if (cells[0] == textpacks::kPackNames[p]) row.pack = p;
        if (row.pack < 0) return fail(error, where + "unknown pack '" + cells[0] + "'");
        // An empty index takes the one after the pack's previous row: indexes 5, empty, empty give
        // 5, 6 and 7, even with rows of other packs between them.
        if (cells[1].empty()) {
            row.index = lastIndex[row.pack] + 1;
        } else {
            char* stop = nullptr;
            // Base 0 also accepts hexadecimal and octal, so "0x10" is 16 and "010" is 8. A
            // character left after the number fails through *stop, and a value too large for long
            // is clamped by strtol and then fails the range test.
            const long index = std::strtol(cells[1].c_str(), &stop, 0);
            if (!stop || *stop || index < 0 || index > 0xFFFF)
                return fail(error, where + "the index must be a number from 0 to 65535");
            row.index = static_cast<int>(index);
        }
        lastIndex[row.pack] = row.index;
        row.name = cells[2];
        if (row.name.empty()) return fail(error, where + "a text needs a name");
        std::string why;
        for (size_t c = 3; c < kColumnCount; ++c) {
            // Column 3 (UK) maps to slot 1 and column 11 (KR) to slot 9.
            const int language = static_cast<int>(c) - 2;
            if (c < cells.size() && !cells[c].empty()) {
                if (!unescape(cells[c], row.texts[language], why)) return fail(error, where + why);
            } else {
                // Column 3 is handled first, so texts[1] is already unescaped when a later
                // language copies it.
                row.texts[language] = row.texts[1];
            }
        }
        rows.push_back(std::move(row));
        if (end == table.size()) break;
    }
    if (!haveHeader) return fail(error, "the table has no header row");
    return true;
}

bool collectPackStrings(const std::vector<TextRow>& rows, PackStrings files[textpacks::kFileCount],
                        std::string* error) {
    // Drops old contents and gives each pack an empty list, so a pack that no row mentions ends up
    // with size 0.
    for (int f = 0; f < textpacks::kFileCount; ++f) files[f].assign(textpacks::kPackCount, {});
    std::map<std::pair<int, int>, int> taken;
    std::set<std::pair<int, std::string>> names;
    for (const TextRow& row : rows) {
        const std::string where = "line " + std::to_string(row.line) + ": ";
        // emplace leaves an existing entry alone, so the map still holds the line of the first row
        // and the message can name it.
        if (!taken.emplace(std::make_pair(row.pack, row.index), row.line).second)
            return fail(error, where + "index " + std::to_string(row.index) + " of " +
                                   textpacks::kPackNames[row.pack] + " is taken by line " +
                                   std::to_string(taken[{row.pack, row.index}]));
        // Names must differ only within a pack; the same name in another pack is accepted.
        if (!names.emplace(row.pack, row.name).second)
            return fail(error, where + "the name " + row.name + " is used twice in " + textpacks::kPackNames[row.pack]);
        for (int f = 0; f < textpacks::kFileCount; ++f) {
            std::vector<std::string>& pack = files[f][row.pack];
            // Rows may come in any index order, so the list only ever grows. A pack whose single
            // row has index 3 gets four strings, the first three empty.
            if (pack.size() <= static_cast<size_t>(row.index)) pack.resize(row.index + 1);
            pack[row.index] = f == 0 ? row.name : row.texts[f];
        }
    }
    return true;
}

// Writes the pack count, one 32-bit size per pack, then for each pack with strings its count, its
// 16-bit offsets and its NUL-terminated texts. The size covers the texts only: "A" and "BC" give
// offsets 0 and 2, a size of 5 and a block of 2 + 4 + 5 = 11 bytes.
bool buildBarFile(const PackStrings& packs, std::string& bytes, std::string* error) {
    if (packs.size() != textpacks::kPackCount) return fail(error, "a text file holds 15 packs");
    std::string sizes, blocks;
    for (int p = 0; p < textpacks::kPackCount; ++p) {
        const std::vector<std::string>& strings = packs[p];
        // The count is stored in 16 bits.
        if (strings.size() > 0xFFFF) return fail(error, std::string("too many strings in ") + textpacks::kPackNames[p]);
        std::string data;
        std::string offsets;
        for (const std::string& s : strings) {
            // Texts are ended by a NUL, so one inside a text would cut it short for a reader.
            if (s.find('\0') != std::string::npos)
                return fail(error, std::string("a text of ") + textpacks::kPackNames[p] + " holds a NUL byte");
            if (!textpacks::IsUtf8(s.data(), s.size()))
                return fail(error, std::string("text ") + std::to_string(&s - strings.data()) + " of " +
                                       textpacks::kPackNames[p] + " is not UTF-8");
            // The next text would start beyond what a 16-bit offset can hold. Growing data past
            // the limit makes the test after the loop report it; that test also catches a last
            // text that starts in range but ends too far.
            if (data.size() > 0xFFFF) {
                data.resize(textpacks::kMaxPackData + 1);
                break;
            }
            putU16(offsets, static_cast<uint32_t>(data.size()));
            data += s;
            data += '\0';
        }
        if (data.size() > textpacks::kMaxPackData)
            return fail(error, std::string("the texts of ") + textpacks::kPackNames[p] +
                                   " pass 65536 bytes, which 16-bit offsets cannot reach");
        putU32(sizes, strings.empty() ? 0 : static_cast<uint32_t>(data.size()));
        if (strings.empty()) continue;
        putU16(blocks, static_cast<uint32_t>(strings.size()));
        blocks += offsets;
        blocks += data;
    }
    // The output is replaced only once all packs have passed, so a failed call leaves bytes as it
    // was.
    bytes.clear();
    putU16(bytes, textpacks::kPackCount);
    bytes += sizes;
    bytes += blocks;
    return true;
}

bool writeTextPacks(const std::string& tablePath, const std::string& outDir, std::string* error) {
    std::vector<std::string> sources;
    std::error_code ec;
    // With an error code this call does not throw; a path that cannot be examined counts as a
    // file, and reading it then gives the message.
    if (std::filesystem::is_directory(tablePath, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(tablePath, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".tsv") sources.push_back(entry.path().string());
        // Directory order is unspecified; sorting makes it repeatable which of two clashing rows
        // is reported.
        std::sort(sources.begin(), sources.end());
        if (sources.empty()) return fail(error, tablePath + " holds no .tsv table");
    } else {
        sources.push_back(tablePath);
    }
    std::vector<TextRow> rows;
    for (const std::string& source : sources) {
        std::string table, why;
        if (!readWholeFile(source, table, error)) return false;
        if (!parseTextTable(table, rows, &why)) return fail(error, source + ": " + why);
    }
    PackStrings files[textpacks::kFileCount];
    std::string why;
    if (!collectPackStrings(rows, files, &why)) return fail(error, why);
    // Files are built and written in turn, so a failure at a later one leaves the earlier ones on
    // disk.
    for (int f = 0; f < textpacks::kFileCount; ++f) {
        std::string bytes;
        if (!buildBarFile(files[f], bytes, error)) return false;
        if (!writeWholeFile((std::filesystem::path(outDir) / textpacks::kFileNames[f]).string(), bytes, error))
            return false;
    }
    return true;
}

} // namespace qxtools
