// Writer of the sound bank file00a.bin: every member of the bank's name table generated from
// short recipes (tones, chords, noise, sweeps, loopable engine layers, interactive-music
// containers) and packed as stored members of the sound engine's archive format. The
// description format is docs/sound-bank.md.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxtools::soundbank {

struct Member {
    std::string name;
    std::string bytes;
};

// Every member named by the bank's tables, in sound-id order (a member two ids share comes
// once); false with a message when an id has no recipe, two recipes claim one id, or a recipe
// is wrong. Container descriptions are read relative to baseDir.
// maxSeconds caps the sound generated in all (a recipe asking for more fails).
bool readSoundBank(const Json::Value& description, const std::string& baseDir, std::vector<Member>& members,
                   std::string* error, double maxSeconds = 3600.0);
// The archive: stored local records, the engine's own signature on every other member, then a
// directory end record.
std::string soundBankArchive(const std::vector<Member>& members);
bool writeSoundBankFromDescription(const std::string& descriptionPath, const std::string& outPath, std::string* error);

// One song description rendered as the bank renders it, as a 16-bit stereo WAV file at 22050 Hz.
bool writeSongWav(const std::string& songPath, const std::string& outPath, std::string* error);

// The fuzz corpus of bank descriptions: a small valid one of every recipe kind and damaged ones.
bool writeSoundBankSeeds(const std::string& dir, std::string* error);

} // namespace qxtools::soundbank
