// Song and instrument files of the synthesiser as the content tool uses them: a song file names
// its instrument library ("library", relative to the song), a caller may change its top-level
// values (a variant: another key, tempo, seed, form), and a rendered song is mastered to its
// loudness once and kept, so a song that feeds several members is rendered once per run.
#pragma once

#include "synth/SynthSong.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

namespace qxtools::synth {

bool readJson(const std::string& path, Json::Value& out, std::string* error);

// The song of a file with the given top-level values replaced (null changes nothing).
bool loadSong(const std::string& path, const Json::Value& changes, Song& song, std::string* error);

struct RenderedSong {
    Song song;
    double rate = 22050.0;
    // Interleaved stereo, song.bars bars long (a looping song's tail folded onto its start, an
    // ending one's ring-out appended), at the song's loudness with its peaks limited.
    std::vector<float> samples;
    double loudness = 0.0;
    std::size_t frames() const { return samples.size() / 2; }
};

// Rendered once per file, changes and rate in a run; safe to call from several threads.
bool renderSongFile(const std::string& path, const Json::Value& changes, double rate,
                    std::shared_ptr<const RenderedSong>& out, std::string* error);

// A whole song, mastered (no caching).
void renderMastered(const Song& song, double rate, RenderedSong& out);

} // namespace qxtools::synth
