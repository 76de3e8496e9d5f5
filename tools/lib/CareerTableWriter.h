// The career tables from one description: cups with their events and events with every field of
// "file01e.bin" (docs/career-tables.md). Refuses what the game cannot use.
#pragma once

#include "profile/CareerTables.h"

#include <set>
#include <string>
#include <vector>

namespace qxtools::career {

struct CareerTables {
    std::vector<CupRecord> cups;
    std::vector<EventRecord> events;
};

// Parses and checks a description text; trackIds are the ids of the track list's tracks.
bool parseCareerDescription(const std::string& json, const std::set<int32_t>& trackIds, CareerTables& out,
                            std::string* error);
// The track ids of the track list: header.trackId of <folder>/<name>.json for every track file
// name of the list that has a description there.
bool readTrackIds(const std::string& folder, std::set<int32_t>& out, std::string* error);
// Reads and checks the description file against the tracks of tracksDir (empty: the folder
// "tracks" beside the description's folder).
bool readCareerDescription(const std::string& descriptionPath, const std::string& tracksDir, CareerTables& out,
                           std::string* error);
// Writes "file01c.bin" and "file01e.bin" into outDir. tracksDir empty: the folder "tracks" beside
// the description's folder.
bool writeCareerTables(const std::string& descriptionPath, const std::string& outDir, const std::string& tracksDir,
                       std::string* error);

} // namespace qxtools::career
