// Pack files held in memory under their catalogue names, served to a catalogue as its files.
#pragma once

#include "race/CarDataManager.h"

#include "IReadFile.h"

#include <map>
#include <string>

class PackFileFixture {
public:
    std::map<std::string, std::string> files;

    // Opens the named file's bytes (they stay owned by the fixture); null for a name not held.
    CarDataManager::FileOpener Opener() {
        return [this](const char* name) -> zorvik::io::IReadFile* {
            const auto it = files.find(name);
            if (it == files.end()) return nullptr;
            return zorvik::io::createMemoryReadFile(it->second.data(), static_cast<zorvik::s32>(it->second.size()),
                                                    name, false);
        };
    }
};
