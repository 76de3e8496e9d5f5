/*
 * Reads a song file, applies a caller's changes, resolves its instrument library and renders the
 * result to mastered stereo. renderSongFile looks in a process-wide cache first, and on a miss
 * runs loadSong and then renderMastered. Threads share that cache under two levels of lock, so
 * that different songs can render at the same time.
 */
#include "synth/SynthFiles.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace qxtools::synth {

bool readJson(const std::string& path, Json::Value& out, std::string* error) {
    std::string text;
    if (!readWholeFile(path, text, error)) return false;
    std::string parseError;
    if (!platform::json::ParseJson(text, out, &parseError, descriptionJsonRules())) return fail(error, path + ": " + parseError);
    return true;
}

// Changes go into the JSON before readSong parses it, so changed values pass the same checks as
// those in the file.
bool loadSong(const std::string& path, const Json::Value& changes, Song& song, std::string* error) {
    Json::Value source;
    if (!readJson(path, source, error)) return false;
    if (!source.isObject()) return fail(error, path + ": a song is an object");
    if (!changes.isNull()) {
        if (!changes.isObject()) return fail(error, path + ": a variant is an object of song values");
        // A changed key replaces the whole value, lists and objects included; swap is an
        // instruction for this function and stays out of the song.
        for (const std::string& key : changes.getMemberNames())
            if (key != "swap") source[key] = changes[key];
        // "swap": {"track": "instrument"} gives tracks other instruments.
        const Json::Value& swap = changes["swap"];
        if (!swap.isNull()) {
            if (!swap.isObject()) return fail(error, path + ": \"swap\" maps track names to instruments");
            for (const std::string& track : swap.getMemberNames()) {
                bool found = false;
                for (Json::Value& t : source["tracks"])
                    if (t.isObject() && t.get("name", "").asString() == track) {
                        // The loop runs on after a match, so tracks sharing a name all get the new
                        // instrument.
                        t["instrument"] = swap[track];
                        found = true;
                    }
                if (!found) return fail(error, path + ": \"swap\" names no track \"" + track + "\"");
            }
        }
    }
    Json::Value library;
    const Json::Value& libraryName = source["library"];
    if (!libraryName.isNull()) {
        if (!libraryName.isString()) return fail(error, path + ": \"library\" names an instruments file");
        const std::string file = (std::filesystem::path(path).parent_path() / libraryName.asString()).string();
        if (!readJson(file, library, error)) return false;
    }
    std::string inner;
    if (!readSong(source, libraryName.isNull() ? nullptr : &library, song, &inner)) return fail(error, path + ": " + inner);
    return true;
}

// The song's tail and loop settings go to renderSong; loudness receives the level reached, not the
// target.
void renderMastered(const Song& song, double rate, RenderedSong& out) {
    out.song = song;
    out.rate = rate;
    StereoBuffer mix;
    renderSong(song, rate, 0, song.bars, song.tail, song.loop, mix);
    out.loudness = normaliseLoudness(mix.samples, 2, rate, song.loudness, kMasterCeiling);
    out.samples = std::move(mix.samples);
}

bool renderSongFile(const std::string& path, const Json::Value& changes, double rate,
                    std::shared_ptr<const RenderedSong>& out, std::string* error) {
    // Songs are kept only while a caller holds them (a container holds its song over all its
    // segments), so a run does not keep every song it rendered.
    struct Entry {
        // Held while this one song renders, so a second caller for it waits and then takes the
        // finished copy.
        std::mutex mutex;
        std::weak_ptr<const RenderedSong> song;
    };
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Entry>> cache;
    std::error_code ec;
    const std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // Rate and changes are part of the key, so a variant gets its own entry; if the path cannot be
    // resolved, it is used as given.
    const std::string key = (ec ? path : canonical) + "\n" + Json::writeString(writer, changes) + "\n" + std::to_string(rate);
    std::shared_ptr<Entry> entry;
    {
        // The map's lock covers only the lookup; the shared pointer keeps the entry usable after
        // it is released.
        std::lock_guard<std::mutex> lock(mutex);
        std::shared_ptr<Entry>& slot = cache[key];
        if (!slot) slot = std::make_shared<Entry>();
        entry = slot;
    }
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (std::shared_ptr<const RenderedSong> kept = entry->song.lock()) {
        out = std::move(kept);
        return true;
    }
    Song song;
    // A failure leaves the entry's song empty, so the next call tries again.
    if (!loadSong(path, changes, song, error)) return false;
    auto rendered = std::make_shared<RenderedSong>();
    renderMastered(song, rate, *rendered);
    entry->song = rendered;
    out = std::move(rendered);
    return true;
}

} // namespace qxtools::synth
