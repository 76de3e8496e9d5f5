// Text packs: the text table of content/text (one row per text: pack, index, text name and the
// text in each of the nine languages) and the writer of the ten ".bar" files made from it.
// docs/text-packs.md describes both.
#pragma once

#include "menus/TextPackNames.h"

#include <string>
#include <vector>

namespace qxtools {

struct TextRow {
    int pack = 0;
    int index = 0;
    std::string name;
    // [0] unused; [1..9] the languages in file order (UK, FR, DE, SP, IT, JP, BR, SC, KR).
    std::string texts[textpacks::kFileCount];
    int line = 0;
};

// The strings of the fifteen packs of one file, by pack and index.
using PackStrings = std::vector<std::vector<std::string>>;

// Parses a table: tab-separated, '#' comment lines, a header row naming the columns
// pack, index, name, UK, FR, DE, SP, IT, JP, BR, SC, KR. An empty index follows the row before in
// the same pack; an empty language cell takes the English text. False with the line and reason.
bool parseTextTable(const std::string& table, std::vector<TextRow>& rows, std::string* error);

// The strings of each file (0: the identifier names, 1..9: the languages); indexes no row names
// read as empty strings. False for two rows at one index or one name twice in a pack.
bool collectPackStrings(const std::vector<TextRow>& rows, PackStrings files[textpacks::kFileCount],
                        std::string* error);

// One ".bar" file of fifteen packs; a pack without strings has size 0 and no block. False when
// a pack's string data passes the 64 KiB its 16-bit offsets reach.
bool buildBarFile(const PackStrings& packs, std::string& bytes, std::string* error);

// The table (a file, or a folder whose *.tsv files are read in name order) turned into the ten
// ".bar" files in outDir.
bool writeTextPacks(const std::string& tablePath, const std::string& outDir, std::string* error);

} // namespace qxtools
