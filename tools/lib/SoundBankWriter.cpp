/*
 * Renders a JSON bank description into named WAV or music members and packs them into one archive.
 * The rules are spread over the sound ids, each distinct member name becomes one job, the jobs run
 * on several threads, and the results are gathered in id order. The jobs hold references into the
 * parsed JSON and the instrument, voice and engine tables, so these must stay unchanged until the
 * threads are joined. Random seeds come from the id or the index in the range, which keeps the
 * result independent of thread timing. A failure in any sound fails the bank, and nothing is
 * written.
 */
#include "SoundBankWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"
#include "scene/EffectCompiler.h"
#include "ZdnWriter.h"
#include "ZudFileWriters.h"
#include "sound/SoundBankTable.h"
#include "synth/EngineModel.h"
#include "synth/SynthFiles.h"
#include "synth/SynthInstrument.h"
#include "synth/SynthVoice.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace qxtools::soundbank {

namespace {

// Together with kMaxSeconds this bounds one tone or effect: 96000 x 120 is 11,520,000 frames,
// which fits the 32-bit frame counts used below.
constexpr std::int32_t kMaxRate = 96000;
constexpr double kMaxSeconds = 120.0;
// The silence after a spoken line.
constexpr double kVoiceTail = 0.08;

// One entry of "sounds" and the ids it covers, both ends included. The value points into the
// parsed description and is not a copy; null marks an id without a recipe.
struct Rule {
    const Json::Value* value = nullptr;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// With one element, first and last read the same entry, so [5] means 5..5 while [5, 9] covers five
// ids. Ranges that run backwards are refused, so last - first + 1 is at least 1 for everyone who
// uses the rule.
bool idRange(const Json::Value& rule, Rule& out, std::string* error) {
    const Json::Value& ids = rule["ids"];
    if (!ids.isArray() || ids.size() < 1 || ids.size() > 2 || !ids[0].isInt() || !ids[ids.size() - 1].isInt())
        return fail(error, "a sound's \"ids\" is [id] or [first, last]");
    out.first = ids[0].asInt();
    out.last = ids[ids.size() - 1].asInt();
    if (out.first < 0 || out.last >= ::soundbank::kSoundCount || out.first > out.last)
        return fail(error, "ids " + std::to_string(out.first) + ".." + std::to_string(out.last) + " are outside 0..634");
    return true;
}

// Null counts the same as a missing key and gives the fallback. On failure out is left alone,
// which readRules relies on when it ignores the result. The fallback is passed by value, so the
// same variable may serve as both fallback and out.
bool numberOf(const Json::Value& v, const char* key, double fallback, double& out, std::string* error) {
    const Json::Value& x = v[key];
    if (x.isNull()) {
        out = fallback;
        return true;
    }
    if (!x.isNumeric() || !std::isfinite(x.asDouble())) return fail(error, std::string(key) + " must be a number");
    out = x.asDouble();
    return true;
}

// A value of the sound's own rule, else of the rule it copies, else the fallback.
const Json::Value& setting(const Json::Value& own, const Json::Value* base, const char* key) {
    // The test is for presence, not for a usable value: "rate": null in the copying rule hides the
    // copied rule's rate and leads to the built-in default.
    if (own.isMember(key) || !base) return own[key];
    return (*base)[key];
}

// The WAV file of one sound: the tones of the recipe for index k of its range.
bool synthesise(const Json::Value& own, const Json::Value* base, std::int32_t k, std::string& bytes, double& budget,
                std::string* error) {
    // A rule with "sameAs" brings rate, channels and format of its own; length, transpose, loop
    // and tones come from the copied rule.
    const Json::Value& recipe = base ? *base : own;
    double seconds, transpose, rateValue, channelsValue;
    if (!numberOf(recipe, "seconds", 0.5, seconds, error) || !numberOf(recipe, "transpose", 0.0, transpose, error))
        return false;
    const Json::Value& rateJson = setting(own, base, "rate");
    const Json::Value& channelsJson = setting(own, base, "channels");
    // A value of the wrong kind becomes -1, which the range checks below refuse, so text in "rate"
    // gives the ordinary error message rather than an exception.
    rateValue = rateJson.isNull() ? 22050.0 : (rateJson.isNumeric() ? rateJson.asDouble() : -1.0);
    channelsValue = channelsJson.isNull() ? 1.0 : (channelsJson.isNumeric() ? channelsJson.asDouble() : -1.0);
    if (!(rateValue >= 4000.0 && rateValue <= kMaxRate)) return fail(error, "rate must be 4000 to 96000");
    if (channelsValue != 1.0 && channelsValue != 2.0) return fail(error, "channels must be 1 or 2");
    if (!(seconds > 0.0 && seconds <= kMaxSeconds)) return fail(error, "seconds must be above 0 and at most 120");
    const auto rate = static_cast<std::int32_t>(rateValue);
    const auto channels = static_cast<std::int32_t>(channelsValue);
    const bool loop = recipe.get("loop", false).asBool();
    const std::string format = setting(own, base, "format").isNull() ? "pcm" : setting(own, base, "format").asString();
    if (format != "pcm" && format != "adpcm") return fail(error, "format is \"pcm\" or \"adpcm\"");
    // The budget is shared by the whole bank and is charged before any samples are made, so a
    // description asking for too much stops before it costs time and memory.
    if (seconds > budget) return fail(error, "the bank asks for more sound than the limit");
    budget -= seconds;
    const auto frames = static_cast<std::int32_t>(std::lround(seconds * rate));
    // Very short sounds can round to nothing: 0.0001 s at 4000 Hz is 0.4 frames.
    if (frames < 1) return fail(error, "a sound needs at least one frame");
    // The transpose is in semitones per step of the range. With "transpose" 1, id first + 12
    // sounds an octave higher, and the first id is unchanged.
    const double factor = std::pow(2.0, k * transpose / 12.0);
    const Json::Value& tones = recipe["tones"];
    if (!tones.isArray() || tones.empty()) return fail(error, "a sound needs \"tones\"");
    // Interleaved samples are summed as doubles, so tones that together exceed 16 bits are limited
    // once at the end instead of after each tone.
    std::vector<double> mix(static_cast<std::size_t>(frames) * channels, 0.0);
    for (const Json::Value& t : tones) {
        if (!t.isObject()) return fail(error, "a tone is an object");
        // A copy, because pitch and envelope are rewritten below while the rule itself serves the
        // other ids of its range.
        Json::Value tone = t;
        double frequency, to;
        // Without "to" the tone ends at the pitch it starts with. The first call must come first,
        // as its result is the second one's fallback.
        if (!numberOf(t, "frequency", 440.0, frequency, error) || !numberOf(t, "to", frequency, to, error)) return false;
        frequency *= factor;
        to *= factor;
        if (loop) {
            // Whole cycles in the sound, so the loop point joins without a click.
            const double length = static_cast<double>(frames) / rate;
            // At 0.01 s, 230 Hz would make 2.3 cycles, so 2 are kept and the tone becomes 200 Hz.
            // A 30 Hz tone would round to none, and the lower limit of one cycle makes it 100 Hz.
            // The sweep is dropped too, since a loop must end at the pitch it starts with.
            frequency = std::max(1.0, std::round(frequency * length)) / length;
            to = frequency;
            // A fade at either end would be heard as a dip at each repeat, so loops have none
            // unless the tone asks for it.
            if (!t.isMember("attack")) tone["attack"] = 0.0;
            if (!t.isMember("release")) tone["release"] = 0.0;
        }
        tone["frequency"] = frequency;
        tone["to"] = to;
        if (!zdn::mixTone(tone, rate, channels, mix, frames, error)) return false;
    }
    std::vector<std::int16_t> samples(mix.size());
    // Rounded and limited before the cast, so a mix that is too loud flattens at the peak instead
    // of wrapping to the opposite sign.
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(mix[i]), -32768, 32767));
    if (format == "pcm") {
        bytes = zudfiles::wavPcm16(channels, static_cast<std::uint32_t>(rate), samples);
    } else {
        // The block size grows with the channels so that each channel keeps 256 bytes per block.
        // The frame count is passed separately because encoded data comes in whole blocks and its
        // size alone does not give the exact length.
        const int blockAlign = 256 * channels;
        bytes = zudfiles::wavImaAdpcm(channels, static_cast<std::uint32_t>(rate), blockAlign,
                                      zudfiles::ImaAdpcmEncoder::encode(samples, channels, blockAlign),
                                      static_cast<std::uint32_t>(frames));
    }
    return true;
}

bool container(const Json::Value& rule, const std::string& baseDir, std::string& bytes, std::string* error) {
    const Json::Value& path = rule["zdn"];
    if (!path.isString() || path.asString().empty()) return fail(error, "\"zdn\" names a music description");
    // The music description is found relative to the bank's folder, while its own folder is passed
    // on for the files it names in turn.
    const std::string file = (std::filesystem::path(baseDir) / path.asString()).string();
    Json::Value source;
    if (!synth::readJson(file, source, error)) return false;
    zdn::Music music;
    std::string inner;
    if (!zdn::readZdnDescription(source, std::filesystem::path(file).parent_path().string(), music, &inner) ||
        !zdn::writeZdn(music, bytes, &inner))
        return fail(error, file + ": " + inner);
    return true;
}

// Float samples to the member's WAV file in its format.
std::string wavOf(const std::vector<float>& samples, std::int32_t channels, std::int32_t rate, bool adpcm) {
    // Samples are interleaved when there are two channels, so the frame count given to the ADPCM
    // writer is the sample count divided by the channels.
    const std::vector<std::int16_t> pcm = synth::toPcm16(samples);
    if (!adpcm) return zudfiles::wavPcm16(channels, static_cast<std::uint32_t>(rate), pcm);
    const int blockAlign = 256 * channels;
    return zudfiles::wavImaAdpcm(channels, static_cast<std::uint32_t>(rate), blockAlign,
                                 zudfiles::ImaAdpcmEncoder::encode(pcm, channels, blockAlign),
                                 static_cast<std::uint32_t>(pcm.size() / static_cast<std::size_t>(channels)));
}

// Rate and format of a generated member: the rule's own, else those of the rule it copies.
bool memberFormat(const Json::Value& own, const Json::Value* base, const char* defaultFormat, std::int32_t& rate,
                  bool& adpcm, std::string* error) {
    // Shared by the song, engine, effect and voice members, which differ in the default format
    // they pass. The rate is checked before the cast, and its fraction is dropped.
    const Json::Value& rateJson = setting(own, base, "rate");
    const double rateValue = rateJson.isNull() ? 22050.0 : (rateJson.isNumeric() ? rateJson.asDouble() : -1.0);
    if (!(rateValue >= 4000.0 && rateValue <= kMaxRate)) return fail(error, "rate must be 4000 to 96000");
    rate = static_cast<std::int32_t>(rateValue);
    const Json::Value& formatJson = setting(own, base, "format");
    const std::string format = formatJson.isNull() ? defaultFormat : formatJson.asString();
    if (format != "pcm" && format != "adpcm") return fail(error, "format is \"pcm\" or \"adpcm\"");
    adpcm = format == "adpcm";
    return true;
}

// A song member: the whole song (a variant of it for id first + k) in stereo, ADPCM by default.
bool songMember(const Json::Value& own, const std::string& baseDir, std::int32_t k, std::string& bytes, std::string* error) {
    const Json::Value& path = own["song"];
    if (!path.isString() || path.asString().empty()) return fail(error, "\"song\" names a song description");
    std::int32_t rate;
    bool adpcm;
    // No copied rule is passed, because readRules refuses a "sameAs" that leads to a song.
    if (!memberFormat(own, nullptr, "adpcm", rate, adpcm, error)) return false;
    Json::Value changes;
    const Json::Value& variants = own["variants"];
    if (!variants.isNull()) {
        if (!variants.isArray() || variants.empty()) return fail(error, "\"variants\" is a list of song values");
        // Variants repeat when the range is longer than the list: with three of them, k = 0..4
        // takes 0, 1, 2, 0, 1. The empty list is refused above because the remainder would divide
        // by zero. Without "variants" the changes stay null.
        changes = variants[static_cast<Json::ArrayIndex>(k) % variants.size()];
    }
    std::shared_ptr<const synth::RenderedSong> song;
    if (!synth::renderSongFile((std::filesystem::path(baseDir) / path.asString()).string(), changes, rate, song, error))
        return false;
    bytes = wavOf(song->samples, 2, rate, adpcm);
    return true;
}

// The engine layer a symbolic name stands for: "SFX_NPC_V8_Z06_ONLOWMID_LOWFI" gives "ONLOWMID".
std::string layerOf(const std::string& symbolic) {
    std::string name = symbolic;
    const std::string lowfi = "_LOWFI";
    // The suffix has to go first, or the search for the last underscore would return "LOWFI" for
    // each reduced copy.
    if (name.size() > lowfi.size() && name.compare(name.size() - lowfi.size(), lowfi.size(), lowfi) == 0)
        name.resize(name.size() - lowfi.size());
    const std::size_t underscore = name.rfind('_');
    return underscore == std::string::npos ? name : name.substr(underscore + 1);
}

// Filled before the jobs are made and then only read, so the worker threads share it without a
// lock.
struct EngineContext {
    Json::Value engines;
    // Pitch reference revs of every layer the engine-sound sets name.
    std::map<std::int32_t, std::int32_t> referenceRevs;
};

// Both files are optional here. Without "engines" the table stays null and holds no names, so the
// first engine rule is what reports the problem.
bool loadEngineContext(const Json::Value& description, const std::string& baseDir, EngineContext& out, std::string* error) {
    const Json::Value& engines = description["engines"];
    if (!engines.isNull()) {
        if (!engines.isString()) return fail(error, "\"engines\" names the engine descriptions");
        if (!synth::readJson((std::filesystem::path(baseDir) / engines.asString()).string(), out.engines, error)) return false;
        if (!out.engines.isObject()) return fail(error, "the engine descriptions are an object of named engines");
    }
    const Json::Value& sets = description["engineSets"];
    if (!sets.isNull()) {
        Json::Value table;
        if (!sets.isString()) return fail(error, "\"engineSets\" names the engine-sound sets");
        if (!synth::readJson((std::filesystem::path(baseDir) / sets.asString()).string(), table, error)) return false;
        // Each layer is a list that starts with its sound id and its revs. Entries of another
        // shape are skipped without an error, and if an id occurs twice the later entry counts.
        for (const Json::Value& set : table["sets"])
            for (const char* bank : {"a", "b"})
                for (const Json::Value& layer : set[bank])
                    if (layer.isArray() && layer.size() >= 2 && layer[0].isInt() && layer[1].isInt())
                        out.referenceRevs[layer[0].asInt()] = layer[1].asInt();
    }
    return true;
}

// What a layer name asks of the engine: its load and the revs it is taken at (when the sets do
// not say), as a fraction of the way from idle to redline.
struct LayerTake {
    const char* name;
    // A negative load means that the ON or OFF at the start of the layer's name decides.
    double load;
    // From 0 at idle to 1 at redline; -1 leaves the take at idle and -2 uses the voice's own
    // rumble revs.
    double revs;
};
constexpr LayerTake kLayerTakes[] = {
    {"IDLE", 0.15, -1.0},     {"ONIDLE", 0.6, -1.0},   {"OFFIDLE", 0.0, -1.0},   {"VERYLOW", -1.0, 0.12},
    {"LOW", -1.0, 0.35},      {"LOWMID", -1.0, 0.48},  {"MID", -1.0, 0.6},       {"HIGH", -1.0, 0.85},
    {"VERYHIGH", -1.0, 0.95}, {"LIMITER", 1.0, 1.0},   {"RUMBLE", 0.0, -2.0}};

// One engine member: a steady loop of the layer its name gives (or the rule's revs and load),
// a rev curve when the rule gives "revs", or one take of the "rpms" list per id.
bool engineMember(const Json::Value& own, const Json::Value* base, const EngineContext& engines, std::int32_t id,
                  std::int32_t k, std::string& bytes, std::string* error) {
    // The revs are settled in steps, each overriding the one before: idle, the layer table, the
    // engine-sound sets, the "rpms" list. A "revs" curve is added beside them. The load goes from
    // the name's prefix to the table to the rule's "load".
    const Json::Value& recipe = base ? *base : own;
    const Json::Value& name = recipe["engine"];
    if (!name.isString() || !engines.engines.isMember(name.asString()))
        return fail(error, "\"engine\" names no engine of the engine descriptions");
    synth::EngineVoice voice;
    if (!synth::readEngineVoice(engines.engines[name.asString()], voice, error)) return false;
    std::int32_t rate;
    bool adpcm;
    if (!memberFormat(own, base, "pcm", rate, adpcm, error)) return false;
    synth::EngineTake take;
    double seconds = 0.5, crackle = 0.0;
    if (!numberOf(recipe, "seconds", 0.5, seconds, error) || !numberOf(recipe, "crackle", 0.0, crackle, error)) return false;
    // This is where a bad length is refused. The budget step in readRules lets such values
    // through.
    if (!(seconds > 0.0 && seconds <= 30.0)) return fail(error, "an engine take lasts above 0 to 30 seconds");
    take.seconds = seconds;
    take.crackle = std::clamp(crackle, 0.0, 1.0);
    // The id passed in is that of the copied rule when "sameAs" is used, so a reduced copy gets
    // the same random detail as the sound it copies.
    take.seed = static_cast<std::uint32_t>(id + 1);
    take.loop = recipe.get("loop", true).asBool();
    // The layer of the symbolic name (for ids that are layers), else the rule's values.
    const std::string layer = layerOf(::soundbank::SymbolicNames()[static_cast<std::size_t>(id)]);
    std::string stem = layer;
    double load = 1.0;
    // Splits the prefix from the layer: "ONLOWMID" gives the stem "LOWMID" at full load,
    // "OFFLOWMID" the same stem at load 0. A name without a prefix starts at full load.
    if (stem.rfind("ON", 0) == 0) stem = stem.substr(2);
    else if (stem.rfind("OFF", 0) == 0) stem = stem.substr(3), load = 0.0;
    double revs = voice.idle;
    bool known = false;
    // The loop does not stop at the first match, because "ONIDLE" matches both "IDLE" by its stem
    // and its own entry.
    for (const LayerTake& t : kLayerTakes) {
        if (layer != t.name && stem != t.name) continue;
        known = true;
        // The table's load counts only for the full name, so the 0.15 of "IDLE" does not replace
        // the load of "ONIDLE" or "OFFIDLE".
        if (t.load >= 0.0 && layer == t.name) load = t.load;
        if (t.revs == -2.0) revs = voice.rumble;
        else if (t.revs >= 0.0) revs = voice.idle + t.revs * (voice.redline - voice.idle);
        take.limiter = std::string(t.name) == "LIMITER";
        if (take.limiter) revs = voice.redline;
        if (std::string(t.name) == "RUMBLE") take.crackle = std::max(take.crackle, 0.5);
    }
    // The revs the engine-sound sets play the layer at (the reduced copies share their layer's).
    const std::int32_t layerId = id >= 376 && id <= 495 ? id - 120 : id;
    // Replaces the table's estimate, but does not set known: an id whose name is in no table entry
    // still needs "rpms" or "revs" in its rule.
    if (const auto found = engines.referenceRevs.find(layerId); found != engines.referenceRevs.end()) revs = found->second;
    const Json::Value& rpms = recipe["rpms"];
    if (rpms.isArray() && !rpms.empty()) {
        // The list repeats when the range is longer than it is, one take per id.
        const Json::Value& r = rpms[static_cast<Json::ArrayIndex>(k) % rpms.size()];
        if (!r.isNumeric()) return fail(error, "rpms are numbers");
        revs = r.asDouble();
        known = true;
    }
    if (!numberOf(recipe, "load", load, load, error)) return false;
    const Json::Value& curve = recipe["revs"];
    if (!curve.isNull()) {
        if (!curve.isArray() || curve.size() < 2) return fail(error, "revs is a list of [seconds, rpm] points");
        for (const Json::Value& point : curve) {
            if (!point.isArray() || point.size() != 2 || !point[0].isNumeric() || !point[1].isNumeric() || point[1].asDouble() < 60.0)
                return fail(error, "revs is a list of [seconds, rpm] points");
            // The transpose bends the curve's revs, not its times. With "transpose" 2 and k = 6
            // the factor is 2, so [0, 1000] becomes [0, 2000]. Steady takes do not use it.
            const double factor = std::pow(2.0, k * recipe.get("transpose", 0.0).asDouble() / 12.0);
            take.revs.emplace_back(point[0].asDouble(), point[1].asDouble() * factor);
        }
        // A curve may end at other revs than it starts with, so it cannot join onto itself; it is
        // made as a single take and gets the closing fade below.
        take.loop = false;
        known = true;
    }
    if (!known) return fail(error, "no layer name or revs say how to take the engine (" + layer + ")");
    // Applies to the steady value even when a curve is given, since that value is still stored in
    // the take.
    if (!(revs >= 60.0 && revs <= 30000.0)) return fail(error, "revs must be 60 to 30000");
    take.rpm = revs;
    take.load = std::clamp(load, 0.0, 1.0);
    std::vector<float> mono = synth::renderEngine(voice, take, rate);
    double level = 0.5;
    if (!numberOf(recipe, "level", 0.5, level, error)) return false;
    // Every layer at the same peak, so crossfades between neighbours keep the level.
    float peak = 0.0f;
    for (float v : mono) peak = std::max(peak, std::fabs(v));
    // A silent take has no peak to divide by and is left as it is. Otherwise a peak of 0.2 at
    // level 0.5 multiplies every sample by 2.5.
    if (peak > 0.0f)
        for (float& v : mono) v *= static_cast<float>(level) / peak;
    if (!take.loop) {
        // A take that ends fades out over its last 30 ms.
        const std::size_t fade = std::min<std::size_t>(mono.size(), static_cast<std::size_t>(0.03 * rate));
        // Runs backwards from the last sample, which is multiplied by 0. At 22050 Hz the fade
        // covers 661 samples; a shorter take is faded over its whole length, which keeps the index
        // inside the vector.
        for (std::size_t i = 0; i < fade; ++i) mono[mono.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    bytes = wavOf(mono, 1, rate, adpcm);
    return true;
}

// An effect: notes of the library's instruments (or one of its own) laid out in time, mono
// unless it pans, with the range's transpose and strength applied per id.
bool effectMember(const Json::Value& own, const Json::Value* base, const Json::Value& library, std::int32_t k,
                  std::int32_t count, std::string& bytes, std::string* error) {
    // Length, notes, strength and transpose belong to the copied rule when there is one; the
    // copying rule may change rate, format and channels.
    const Json::Value& recipe = base ? *base : own;
    std::int32_t rate;
    bool adpcm;
    if (!memberFormat(own, base, "pcm", rate, adpcm, error)) return false;
    double seconds, transpose;
    if (!numberOf(recipe, "seconds", 0.5, seconds, error) || !numberOf(recipe, "transpose", 0.0, transpose, error)) return false;
    if (!(seconds > 0.0 && seconds <= kMaxSeconds)) return fail(error, "seconds must be above 0 and at most 120");
    double strength = 1.0;
    const Json::Value& range = recipe["strength"];
    if (!range.isNull()) {
        if (!range.isArray() || range.size() != 2 || !range[0].isNumeric() || !range[1].isNumeric())
            return fail(error, "strength is [first, last]");
        // Spreads the strength evenly over the range: [0.5, 1] over three ids gives 0.5, 0.75 and
        // 1. A range of one id takes the first value, which also avoids dividing by zero.
        const double t = count > 1 ? static_cast<double>(k) / (count - 1) : 0.0;
        strength = range[0].asDouble() + t * (range[1].asDouble() - range[0].asDouble());
    }
    // Any value other than 2, including none, gives mono here.
    const std::int32_t channels = setting(own, base, "channels").asInt() == 2 ? 2 : 1;
    const Json::Value& notes = recipe["effect"];
    if (!notes.isArray() || notes.empty() || notes.size() > 64) return fail(error, "an effect is a list of 1 to 64 notes");
    const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
    // A loop is rendered a little longer and its overhang crossfaded onto its start, so it joins
    // without a seam; its notes hold through the overhang unless they say otherwise.
    const bool loop = recipe.get("loop", false).asBool();
    // A quarter of the length but at most 0.2 s: a 0.5 s loop at 22050 Hz gets 2756 extra frames,
    // a 2 s loop 4410. Being shorter than the loop itself, the overhang fits onto its start.
    const std::size_t overhang = loop ? static_cast<std::size_t>(std::min(0.25 * seconds, 0.2) * rate) : 0;
    synth::StereoBuffer mix;
    mix.resize(frames + overhang);
    const double factor = std::pow(2.0, k * transpose / 12.0);
    // Each note takes the next seed. A step of 131 per id exceeds the limit of 64 notes, so
    // neighbouring ids share none: k = 0 uses 18 to 81 at most, k = 1 starts at 149.
    std::uint32_t seed = static_cast<std::uint32_t>(k * 131 + 17);
    for (const Json::Value& n : notes) {
        if (!n.isObject()) return fail(error, "a note of an effect is an object");
        synth::Instrument instrument;
        const Json::Value& ins = n["instrument"];
        std::string inner;
        // Text names an instrument of the library; anything else is read as an instrument written
        // out in the note.
        if (ins.isString()) {
            if (!library.isMember(ins.asString())) return fail(error, "no instrument \"" + ins.asString() + "\"");
            if (!synth::readInstrument(library[ins.asString()], &library, instrument, &inner)) return fail(error, inner);
        } else if (!synth::readInstrument(ins, &library, instrument, &inner)) {
            return fail(error, inner);
        }
        double at = 0.0, length = 0.1, velocity = 1.0, frequency = 0.0, note = -1.0;
        // In a loop a note without a length sounds through the overhang as well, so the crossfade
        // has sound on both sides.
        const double held = loop ? static_cast<double>(frames + overhang) / rate : 0.1;
        if (!numberOf(n, "at", 0.0, at, error) || !numberOf(n, "length", held, length, error) ||
            !numberOf(n, "velocity", 1.0, velocity, error) || !numberOf(n, "frequency", 0.0, frequency, error) ||
            !numberOf(n, "note", -1.0, note, error))
            return false;
        // The start must lie inside the effect proper, not in the overhang. The length has no
        // upper limit here.
        if (at < 0.0 || at >= seconds || length < 0.0) return fail(error, "a note starts inside the effect and lasts 0 or more");
        // A note number wins over "frequency"; -1 stands for no note given. The range's transpose
        // is applied to either.
        if (note >= 0.0) frequency = synth::noteFrequency(note);
        renderNote(instrument, frequency * factor, std::clamp(velocity * strength, 0.0, 2.0), length, rate, ++seed, 1.0, mix,
                   static_cast<std::size_t>(std::lround(at * rate)));
    }
    // At i = 0 the head has weight 0 and the overhang weight 1, so the loop begins with the frame
    // that would have followed its last one. From there the weights move along a quarter sine and
    // cosine, whose squares add up to 1, which holds the loudness of unlike sounds roughly steady.
    for (std::size_t i = 0; i < overhang; ++i) {
        const double w = 0.5 * synth::kPi * static_cast<double>(i) / static_cast<double>(overhang);
        for (int c = 0; c < 2; ++c) {
            float& head = mix.samples[2 * i + c];
            head = static_cast<float>(head * std::sin(w) + mix.samples[2 * (frames + i) + c] * std::cos(w));
        }
    }
    // The overhang has been folded into the start by now and must go before the peak is measured
    // and the samples are written.
    mix.samples.resize(2 * frames);
    double peak = 0.0;
    if (!numberOf(recipe, "peak", 0.7, peak, error)) return false;
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    float highest = 0.0f;
    // Measured over both channels. The mono mix below is their average and so cannot exceed this
    // peak.
    for (float v : mix.samples) highest = std::max(highest, std::fabs(v));
    // Every effect of a range at its strength's share of the peak; the fade keeps the end clean.
    const float scale = highest > 0.0f ? static_cast<float>(peak * std::min(strength, 1.0)) / highest : 0.0f;
    const std::size_t fade = loop ? 0 : std::min(frames, static_cast<std::size_t>(0.005 * rate));
    for (std::size_t i = 0; i < frames; ++i) {
        // With 110 fade frames the factor falls from 110/111 to 1/111 at the last frame. In a loop
        // the fade is 0 and the condition is never met, which leaves the seam alone.
        const float tail = i + fade >= frames ? static_cast<float>(frames - i) / static_cast<float>(fade + 1) : 1.0f;
        if (channels == 2) {
            out[2 * i] = mix.samples[2 * i] * scale * tail;
            out[2 * i + 1] = mix.samples[2 * i + 1] * scale * tail;
        } else {
            out[i] = 0.5f * (mix.samples[2 * i] + mix.samples[2 * i + 1]) * scale * tail;
        }
    }
    bytes = wavOf(out, channels, rate, adpcm);
    return true;
}

// A spoken line: line k of the rule's "say" in its voice of the voices file, a little higher or
// lower for each line of a range, brought to the rule's loudness. Its length is the line's own.
bool voiceMember(const Json::Value& own, const Json::Value* base, const Json::Value& voices, std::int32_t k,
                 std::string& bytes, std::string* error) {
    const Json::Value& recipe = base ? *base : own;
    std::int32_t rate;
    bool adpcm;
    if (!memberFormat(own, base, "pcm", rate, adpcm, error)) return false;
    const Json::Value& name = recipe["voice"];
    if (!name.isString() || !voices["voices"].isObject() || !voices["voices"].isMember(name.asString()))
        return fail(error, "\"voice\" names a voice of the voices file");
    synth::VoiceSettings voice;
    if (!synth::readVoiceSettings(voices["voices"][name.asString()], voice, error)) return false;
    const Json::Value& lines = recipe["say"];
    // The index is that of the range, or of the copied range under "sameAs". A list that is too
    // short fails at the first id without a line.
    if (!lines.isArray() || k < 0 || static_cast<Json::ArrayIndex>(k) >= lines.size() || !lines[k].isString())
        return fail(error, "\"say\" holds one line for every id of the range");
    double loudness, spread;
    if (!numberOf(recipe, "loudness", -18.0, loudness, error) || !numberOf(recipe, "spread", 0.04, spread, error))
        return false;
    if (!(loudness >= -40.0 && loudness <= -6.0)) return fail(error, "loudness must be -40 to -6");
    synth::VoiceLine line;
    if (!synth::lineOf(lines[k].asString(), voices["words"], line, error)) return false;
    // Estimated from the words before any sound is made, so an overlong text is refused cheaply.
    // The budget cannot do this, as it counts each line at a fixed 3 s.
    if (synth::lineSeconds(line, voice) > 12.0) return fail(error, "a line lasts at most 12 s");
    // The lines of a range take turns a little above and below the voice's pitch.
    voice.pitch *= 1.0 + std::clamp(spread, 0.0, 0.3) * static_cast<double>((k * 5) % 7 - 3) / 3.0;
    std::vector<float> mono = synth::speak(line, voice, rate, static_cast<std::uint32_t>(k * 977 + 31), kVoiceTail);
    // Loudness is set after the whole line is made, so voices of different strength come out
    // alike.
    synth::normaliseLoudness(mono, 1, rate, loudness, 0.89f);
    bytes = wavOf(mono, 1, rate, adpcm);
    return true;
}

// The cores this process may run on (a CI runner's share, not the machine's).
unsigned usableCores() {
    // If the affinity cannot be read, the hardware's count is used. That count may be 0 when
    // unknown, hence the lower limit of 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Tells which rules "sameAs" may point at. Music, songs and rules that hold nothing but another
// "sameAs" have none of these keys, so a chain of such copies is refused.
bool isGenerated(const Json::Value& rule) {
    return rule.isMember("tones") || rule.isMember("engine") || rule.isMember("effect") || rule.isMember("voice");
}

// Works in three passes: give each id its rule, turn ids into checked jobs, run the jobs. On
// failure members may be partly filled; readSoundBank empties it.
bool readRules(const Json::Value& description, const std::string& baseDir, std::vector<Member>& members,
               std::string* error, double maxSeconds) {
    double budget = maxSeconds;
    members.clear();
    if (!description.isObject() || !description["sounds"].isArray())
        return fail(error, "the bank description is an object with a \"sounds\" array");
    // Starts as an empty object rather than null, so without the file a named instrument is simply
    // not found.
    Json::Value library(Json::objectValue);
    if (const Json::Value& name = description["library"]; !name.isNull()) {
        if (!name.isString()) return fail(error, "\"library\" names an instruments file");
        if (!synth::readJson((std::filesystem::path(baseDir) / name.asString()).string(), library, error)) return false;
        if (!library.isObject()) return fail(error, "the instruments file is an object of named instruments");
    }
    Json::Value voices(Json::objectValue);
    if (const Json::Value& name = description["voices"]; !name.isNull()) {
        if (!name.isString()) return fail(error, "\"voices\" names a voices file");
        if (!synth::readJson((std::filesystem::path(baseDir) / name.asString()).string(), voices, error)) return false;
        if (!voices.isObject()) return fail(error, "the voices file is an object of \"voices\" and \"words\"");
    }
    EngineContext engines;
    if (!loadEngineContext(description, baseDir, engines, error)) return false;
    const std::vector<std::string>& names = ::soundbank::MemberNames();
    std::vector<Rule> ruleOf(::soundbank::kSoundCount);
    for (const Json::Value& r : description["sounds"]) {
        if (!r.isObject()) return fail(error, "a sound is an object");
        Rule rule;
        rule.value = &r;
        if (!idRange(r, rule, error)) return false;
        for (std::int32_t id = rule.first; id <= rule.last; ++id) {
            // Overlapping ranges are refused rather than letting the later one win, so the order
            // of the rules does not matter.
            if (ruleOf[id].value) return fail(error, "two recipes for sound " + std::to_string(id));
            ruleOf[id] = rule;
        }
    }
    // Every member's job first (checked in order), then the jobs run on every core.
    struct Job {
        std::int32_t id;
        std::function<bool(std::string&, std::string*)> make;
    };
    std::vector<Job> jobs;
    std::set<std::string> written;
    for (std::int32_t id = 0; id < ::soundbank::kSoundCount; ++id) {
        // Several ids may share one member name. The first of them makes the member; the others
        // are skipped before their rule is looked at, so they may go without a recipe.
        if (written.count(names[id])) continue;
        const Rule& rule = ruleOf[id];
        if (!rule.value) return fail(error, "no recipe for sound " + std::to_string(id) + " (" + names[id] + ")");
        const Json::Value& own = *rule.value;
        const Json::Value* base = nullptr;
        std::int32_t k = id - rule.first, count = rule.last - rule.first + 1;
        if (own.isMember("sameAs")) {
            // Another id's recipe (its index in its own range), with this rule's rate and format.
            const Json::Value& offset = own["sameAs"];
            // With "sameAs" -120, id 380 copies id 260; if that rule covers 256..375, k becomes 4
            // and count 120. Pitch and strength then match the copied sound and not the position
            // in this rule's range. A value that is not a whole number becomes -1 and is refused.
            const std::int32_t other = offset.isInt() ? id + offset.asInt() : -1;
            if (other < 0 || other >= ::soundbank::kSoundCount || !ruleOf[other].value || !isGenerated(*ruleOf[other].value))
                return fail(error, "sound " + std::to_string(id) + ": \"sameAs\" names no tone, engine or effect recipe");
            base = ruleOf[other].value;
            k = other - ruleOf[other].first;
            count = ruleOf[other].last - ruleOf[other].first + 1;
        }
        const Json::Value& recipe = base ? *base : own;
        std::function<bool(std::string&, std::string*)> make;
        // An engine copy takes its layer name and seed from the id it copies.
        const std::int32_t layerId = base ? id + own["sameAs"].asInt() : id;
        if (recipe.isMember("zdn")) {
            // The references caught here lead to the description and the caller's path, not to
            // locals of this loop, so they hold while the jobs run. Values that belong to one
            // pass, such as k, count and base, are caught by copy in the jobs below.
            make = [&own, &baseDir](std::string& bytes, std::string* e) { return container(own, baseDir, bytes, e); };
        } else if (recipe.isMember("song")) {
            if (base) return fail(error, "sound " + std::to_string(id) + ": \"sameAs\" names no tone, engine or effect recipe");
            make = [&own, &baseDir, k](std::string& bytes, std::string* e) { return songMember(own, baseDir, k, bytes, e); };
        } else if (recipe.isMember("engine")) {
            double seconds = 0.5;
            // The result is ignored on purpose: a bad length counts as 0.5 s here and is reported
            // by the job itself with the sound's name. A negative length is charged as 0, so it
            // cannot add to the budget.
            numberOf(recipe, "seconds", 0.5, seconds, nullptr);
            if (seconds > budget) return fail(error, "the bank asks for more sound than the limit");
            budget -= std::max(seconds, 0.0);
            make = [&own, base, &engines, layerId, k](std::string& bytes, std::string* e) {
                return engineMember(own, base, engines, layerId, k, bytes, e);
            };
        } else if (recipe.isMember("effect")) {
            double seconds = 0.5;
            numberOf(recipe, "seconds", 0.5, seconds, nullptr);
            if (seconds > budget) return fail(error, "the bank asks for more sound than the limit");
            budget -= std::max(seconds, 0.0);
            make = [&own, base, &library, k, count](std::string& bytes, std::string* e) {
                return effectMember(own, base, library, k, count, bytes, e);
            };
        } else if (recipe.isMember("voice")) {
            // A line's length is not known until its words are looked up, so each is charged a
            // flat 3 s.
            if (budget < 3.0) return fail(error, "the bank asks for more sound than the limit");
            budget -= 3.0;
            make = [&own, base, &voices, k](std::string& bytes, std::string* e) {
                return voiceMember(own, base, voices, k, bytes, e);
            };
        } else {
            // Tone recipes are quick: made here, in order, against the budget.
            std::string bytes, inner;
            // This call reads and lowers the shared budget, which would need a lock and depend on
            // timing if it ran in the workers.
            if (!synthesise(own, base, k, bytes, budget, &inner))
                return fail(error, "sound " + std::to_string(id) + " (" + names[id] + "): " + inner);
            // The finished bytes sit behind a shared pointer because std::function copies its
            // callable, and this keeps such copies small.
            make = [shared = std::make_shared<std::string>(std::move(bytes))](std::string& out, std::string*) {
                out = *shared;
                return true;
            };
        }
        written.insert(names[id]);
        jobs.push_back(Job{id, std::move(make)});
    }
    std::vector<std::string> bytes(jobs.size()), errors(jobs.size());
    // Each worker writes only to the slots of its own jobs, so no lock is needed. The flags are
    // chars because vector<bool> packs several into one byte, and neighbouring writes would then
    // collide.
    std::vector<char> ok(jobs.size(), 0);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic counter gives each index to exactly one worker. A worker stops when it draws
        // an index past the end, so slow jobs do not hold back the others.
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            try {
                // An exception that left a thread would end the program. Caught here, it becomes
                // the job's error, and its flag stays 0.
                ok[j] = jobs[j].make(bytes[j], &errors[j]) ? 1 : 0;
            } catch (const std::exception& e) {
                errors[j] = std::string("a value of the wrong kind: ") + e.what();
            }
        }
    };
    const unsigned threads = std::clamp(usableCores(), 1u, 8u);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: with four cores, three threads are added.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    // No result may be read, and nothing the jobs refer to may go away, before every thread is
    // joined.
    for (std::thread& t : pool) t.join();
    // Going through the jobs in id order fixes the order of the members and makes the lowest
    // failing id the one reported, whichever thread finished first.
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const std::int32_t id = jobs[j].id;
        if (!ok[j]) return fail(error, "sound " + std::to_string(id) + " (" + names[id] + "): " + errors[j]);
        members.push_back(Member{names[id], std::move(bytes[j])});
    }
    return true;
}

} // namespace

// Either fills members completely or leaves it empty. Exceptions are turned into an error here
// because the checks in readRules and synthesise do not cover every wrong kind, for example text
// in "loop".
bool readSoundBank(const Json::Value& description, const std::string& baseDir, std::vector<Member>& members,
                   std::string* error, double maxSeconds) {
    // A value of the wrong kind (an object where a name belongs, ...) throws in the JSON reader.
    try {
        if (readRules(description, baseDir, members, error, maxSeconds)) return true;
    } catch (const std::exception& e) {
        fail(error, std::string("the bank description has a value of the wrong kind: ") + e.what());
    }
    members.clear();
    return false;
}

// Writes the members one after another as stored zip entries: a 30-byte header, the name, then the
// bytes unchanged. A member of 100 bytes with an 8-letter name takes 138 bytes.
std::string soundBankArchive(const std::vector<Member>& members) {
    using zudfiles::le16;
    using zudfiles::le32;
    std::string out;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const auto size = static_cast<std::uint32_t>(m.bytes.size());
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(m.bytes.data()), static_cast<uInt>(m.bytes.size())));
        // The signature depends on the position: members 0, 2, 4 carry the zip one and 1, 3, 5 the
        // other. Inserting or removing a member therefore changes the headers of those after it.
        out += le32(i % 2 ? 0x05044C51u : 0x04034B50u);
        out += le16(10) + le16(0) + le16(0) + le16(0) + le16(0);
        // Compressed and full size are the same number, since the method field above is 0, meaning
        // stored.
        out += le32(crc) + le32(size) + le32(size);
        out += le16(static_cast<std::uint16_t>(m.name.size())) + le16(0);
        out += m.name;
        out += m.bytes;
    }
    // The end record is all zeros after its signature and lists no directory, so the members can
    // be found only by walking the headers from the start.
    out += le32(0x06054B50) + std::string(18, '\0');
    return out;
}

bool writeSoundBankFromDescription(const std::string& descriptionPath, const std::string& outPath, std::string* error) {
    Json::Value description;
    if (!scene::readJsonFile(descriptionPath, description, error)) return false;
    std::vector<Member> members;
    const std::string base = std::filesystem::path(descriptionPath).parent_path().string();
    // A bare file name has no parent folder, and the empty result is replaced by the current one
    // so that paths in the description still resolve.
    if (!readSoundBank(description, base.empty() ? "." : base, members, error)) return false;
    return writeWholeFile(outPath, soundBankArchive(members), error);
}

bool writeSongWav(const std::string& songPath, const std::string& outPath, std::string* error) {
    std::shared_ptr<const synth::RenderedSong> song;
    // The null value asks for no changes, as for a song rule without variants. The rate must match
    // the one given to wavOf, or the song plays at the wrong speed.
    if (!synth::renderSongFile(songPath, Json::Value(), 22050.0, song, error)) return false;
    return writeWholeFile(outPath, wavOf(song->samples, 2, 22050, false), error);
}

bool writeSoundBankSeeds(const std::string& dir, std::string* error) {
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the first file cannot be written
    // and reports it.
    std::filesystem::create_directories(dir, ec);
    // Pairs of file name and text. Several are meant to be refused, each for its own reason:
    // "gap.json" leaves ids without a recipe, "twice.json" gives id 7 two, and in "bad_same.json"
    // a copy leads to another copy.
    const char* const kSeeds[][2] = {
        {"all_one_recipe.json",
         R"({"sounds": [{"ids": [0, 634], "seconds": 0.002, "tones": [{"wave": "sine", "frequency": 440}]}]})"},
        {"kinds.json",
         R"({"sounds": [{"ids": [0, 255], "seconds": 0.002, "format": "adpcm", "transpose": 1,
             "tones": [{"wave": "square", "frequency": 200, "to": 400, "start": 0.001}, {"wave": "noise", "seed": 5}]},
            {"ids": [256, 375], "seconds": 0.002, "loop": true, "transpose": 0.2, "tones": [{"wave": "saw", "frequency": 60}]},
            {"ids": [376, 495], "sameAs": -120, "rate": 16000},
            {"ids": [496, 634], "seconds": 0.002, "channels": 2, "tones": [{"wave": "triangle", "pan": 0.5}]}]})"},
        {"container.json", R"({"sounds": [{"ids": [0, 603], "seconds": 0.001, "tones": [{}]},
            {"ids": [604], "zdn": "missing.json"}, {"ids": [605, 634], "seconds": 0.001, "tones": [{}]}]})"},
        {"gap.json", R"({"sounds": [{"ids": [0, 100], "seconds": 0.001, "tones": [{}]}]})"},
        {"twice.json", R"({"sounds": [{"ids": [0, 634], "seconds": 0.001, "tones": [{}]}, {"ids": [7], "tones": [{}]}]})"},
        {"bad_values.json", R"({"sounds": [{"ids": [0, 634], "seconds": -1, "rate": 1e9, "tones": [{"wave": "hum"}]}]})"},
        {"bad_same.json", R"({"sounds": [{"ids": [0, 634], "sameAs": 5}]})"},
        {"effects.json", R"({"sounds": [{"ids": [0, 300], "seconds": 0.002, "tones": [{}]},
            {"ids": [301, 634], "seconds": 0.004, "strength": [0.5, 1], "transpose": 1, "loop": true,
             "effect": [{"instrument": {"type": "kick"}}, {"instrument": {"osc": [{"wave": "saw", "unison": 2}], "filter": {"cutoff": 900, "env": 2}}, "note": 60, "at": 0.001},
                        {"instrument": {"type": "modal", "modes": [[1, 0.1, 1]]}, "frequency": 800}]}]})"},
        {"bad_effects.json", R"({"sounds": [{"ids": [0, 634], "effect": [{"instrument": "missing"}], "engine": "V8"}], "engines": 3})"},
        {"not_object.json", R"([1, 2, 3])"},
        {"wrong_kinds.json", R"({"sounds": [{"ids": [0, 634], "loop": "yes", "format": [1], "tones": [{"wave": {}}]}]})"},
    };
    for (const auto& seed : kSeeds)
        if (!writeWholeFile((std::filesystem::path(dir) / seed[0]).string(), seed[1], error)) return false;
    // Brackets nested past the description reader's limit, closed and left open.
    return writeWholeFile((std::filesystem::path(dir) / "nested_deep.json").string(),
                          std::string(20000, '[') + std::string(20000, ']'), error) &&
           writeWholeFile((std::filesystem::path(dir) / "left_open.json").string(), std::string(1005, '['), error);
}

} // namespace qxtools::soundbank
