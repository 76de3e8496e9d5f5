// Text packs built in memory from a text table and served to the text manager by file name.
#pragma once

#include "menus/TextManager.h"
#include "menus/TextPackNames.h"

#include "TextPackWriter.h"

#include "IReadFile.h"

#include <map>
#include <string>
#include <vector>

namespace qxtest {

// Builds every pack file of the table into files (kept by the caller for the manager's lifetime)
// and points the manager's file opener at them. Empty on success, else the tool's error.
inline std::string ServeTextPacks(const char* table, std::map<std::string, std::string>& files, TextManager* texts) {
    std::vector<qxtools::TextRow> rows;
    std::string error;
    if (!qxtools::parseTextTable(table, rows, &error)) return error;
    qxtools::PackStrings strings[textpacks::kFileCount];
    if (!qxtools::collectPackStrings(rows, strings, &error)) return error;
    for (int f = 0; f < textpacks::kFileCount; ++f)
        if (!qxtools::buildBarFile(strings[f], files[textpacks::kFileNames[f]], &error)) return error;
    texts->SetFileOpener([&files](const char* name) -> zorvik::io::IReadFile* {
        auto it = files.find(name);
        if (it == files.end()) return nullptr;
        return zorvik::io::createMemoryReadFile(it->second.data(), static_cast<zorvik::s32>(it->second.size()), name,
                                                false);
    });
    return {};
}

}  // namespace qxtest
