// Writes seed inputs for the career table fuzz targets into the folder given last:
//   careerseeds cups <description.json> <tracks dir> <folder>    cup tables
//   careerseeds events <description.json> <tracks dir> <folder>  event tables
// Each kind gets the description's table, a table of every race type and list shape, and damaged
// copies: cut inside every word, counts of -1 and 2^31 - 1, and an empty file.
#include "CareerTableWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string word(int32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i) & 0xFF);
    return out;
}

// Every race type once, with lists of several lengths.
std::vector<EventRecord> wideEvents() {
    std::vector<EventRecord> events;
    for (int32_t type = 0; type < 10; ++type) {
        EventRecord e;
        e.m_id = type;
        e.m_state = type % 5;
        e.m_track = 1 + type;
        e.m_raceType = type;
        e.m_threshold3 = 3000;
        e.m_threshold2 = type % 2 ? -1 : 2000;
        e.m_threshold1 = 1000;
        e.m_goals[type % 4] = 5 * type;
        e.m_nextEvent = type + 1 < 10 ? type + 1 : -1;
        e.m_firstIntroText = 13 << 16;
        e.m_lastIntroText = (13 << 16) + type % 3;
        for (int32_t k = 0; k < type % 4; ++k) e.m_cars.push_back(k ? 3 * k : type % 4);
        if (type % 3 == 0) e.m_raceParameters = {4, 1, 2, 3, 4};
        if (type == 4) e.m_listA = {2, 7, 8};
        if (type == 6) e.m_tuningKits = {1, 29};
        if (type == 7) e.m_decals = {3, 0, 1, 23};
        events.push_back(e);
    }
    return events;
}

std::vector<std::string> damaged(const std::string& table) {
    std::vector<std::string> out{std::string()};
    for (std::size_t cut = 2; cut < table.size(); cut += 4) out.push_back(table.substr(0, cut));
    std::string negative = table, huge = table;
    negative.replace(0, 4, word(-1));
    huge.replace(0, 4, word(0x7FFFFFFF));
    out.push_back(negative);
    out.push_back(huge);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: careerseeds <cups|events> <description.json> <tracks dir> <folder>\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::string error;
    qxtools::career::CareerTables tables;
    if (!qxtools::career::readCareerDescription(argv[2], argv[3], tables, &error)) {
        std::fprintf(stderr, "careerseeds: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> seeds;
    if (kind == "cups") {
        seeds.push_back(career::WriteCupTable(tables.cups));
        std::vector<CupRecord> cups = tables.cups;
        cups.push_back(CupRecord{7, 3 << 16, {0}, 0, 40});
        cups.push_back(CupRecord{0, 3 << 16, {3, 9, 0, 1}, 2, 0});
        seeds.push_back(career::WriteCupTable(cups));
    } else if (kind == "events") {
        seeds.push_back(career::WriteEventTable(tables.events));
        seeds.push_back(career::WriteEventTable(wideEvents()));
    } else {
        std::fprintf(stderr, "careerseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    const std::vector<std::string> broken = damaged(seeds.front());
    seeds.insert(seeds.end(), broken.begin(), broken.end());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[4]) + "/seed_" + kind + "_" + std::to_string(i) + ".bin";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
        if (!out) {
            std::fprintf(stderr, "careerseeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
