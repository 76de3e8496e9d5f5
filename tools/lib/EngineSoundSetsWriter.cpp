/*
 * Turns a JSON description of engine sound sets into the binary sets file, and makes small whole
 * and broken samples of that file. readEngineSoundSets checks the values and fills the sets, with
 * readLayers taking one layer list at a time. engineSoundSetsFile then lays them out without
 * checking again, so its input must already keep those limits. The samples come from the same
 * layout function and are cut or patched at fixed byte positions, so a change of the layout must
 * be carried into those positions.
 */
#include "EngineSoundSetsWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"
#include "scene/EffectCompiler.h"
#include "sound/SoundBankTable.h"

#include <filesystem>
#include <memory>

namespace qxtools::enginesounds {

namespace {

// Appends as it goes, so after a failure the layers before the wrong one stay in out. A missing or
// null list counts as no layers, which lets a set give only "a" or only "b".
bool readLayers(const Json::Value& list, const std::string& where, std::vector<Layer>& out, std::string* error) {
    if (list.isNull()) return true;
    if (!list.isArray()) return fail(error, where + " is a list of layers");
    if (list.size() > kMaxLayers) return fail(error, where + " has more than 10 layers");
    for (Json::ArrayIndex k = 0; k < list.size(); ++k) {
        const Json::Value& v = list[k];
        const std::string at = where + " layer " + std::to_string(k);
        if (!v.isArray() || v.size() != 4) return fail(error, at + " is [sound id, pitch revs, low revs, high revs]");
        // isInt also turns down numbers beyond the int range, which asInt below could not convert.
        for (Json::ArrayIndex i = 0; i < 4; ++i)
            if (!v[i].isInt()) return fail(error, at + " holds a value that is not a whole number");
        Layer layer;
        const int id = v[0].asInt();
        if (id < 0 || id >= ::soundbank::kSoundCount) return fail(error, at + " names sound " + std::to_string(id) +
                                                                            ", outside the bank's 0..634");
        layer.soundId = static_cast<std::uint32_t>(id);
        layer.pitchRevs = v[1].asInt();
        layer.lowRevs = v[2].asInt();
        layer.highRevs = v[3].asInt();
        if (layer.pitchRevs <= 0) return fail(error, at + " has a pitch reference of 0 or less");
        if (layer.lowRevs > layer.highRevs) return fail(error, at + " has its low revs above its high revs");
        out.push_back(layer);
    }
    return true;
}

} // namespace

bool readEngineSoundSets(const Json::Value& description, std::vector<Set>& sets, std::string* error) {
    sets.clear();
    // Must come before the lookup of "sets", since a member can't be looked up by name in an array
    // or a number.
    if (!description.isObject()) return fail(error, "the description is an object with \"sets\"");
    const Json::Value& list = description["sets"];
    if (!list.isArray() || list.empty()) return fail(error, "\"sets\" is a list of at least one set");
    // The file stores the count in 16 bits.
    if (list.size() > 0xFFFF) return fail(error, "more than 65535 sets");
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& s = list[i];
        const std::string where = "set " + std::to_string(i);
        if (!s.isObject()) return fail(error, where + " is an object with \"a\" and \"b\"");
        Set set;
        if (!readLayers(s["a"], where + " \"a\"", set.a, error) || !readLayers(s["b"], where + " \"b\"", set.b, error))
            return false;
        sets.push_back(std::move(set));
    }
    return true;
}

// Builds directory and body side by side: the body's size before a set is added is that set's
// offset, counted from the end of the directory. A set takes 8 bytes for its two counts and 16 per
// layer, so with 3 layers in set 0, set 1 starts at 8 + 3 * 16 = 56.
std::string engineSoundSetsFile(const std::vector<Set>& sets) {
    std::string directory, body;
    for (const Set& set : sets) {
        putU32(directory, static_cast<std::uint32_t>(body.size()));
        putU16(directory, 0);
        putU32(body, static_cast<std::uint32_t>(set.a.size()));
        putU32(body, static_cast<std::uint32_t>(set.b.size()));
        // Same order as the two counts: all layers of a, then all of b.
        for (const std::vector<Layer>* layers : {&set.a, &set.b})
            for (const Layer& l : *layers) {
                putU32(body, l.soundId);
                putU32(body, static_cast<std::uint32_t>(l.pitchRevs));
                putU32(body, static_cast<std::uint32_t>(l.lowRevs));
                putU32(body, static_cast<std::uint32_t>(l.highRevs));
            }
    }
    std::string out;
    putU16(out, static_cast<std::uint32_t>(sets.size()));
    return out + directory + body;
}

bool writeEngineSoundSetsFromDescription(const std::string& descriptionPath, const std::string& outPath,
                                         std::string* error) {
    Json::Value description;
    if (!scene::readJsonFile(descriptionPath, description, error)) return false;
    std::vector<Set> sets;
    if (!readEngineSoundSets(description, sets, error)) {
        // The messages of readEngineSoundSets name only places in the list, so the file is added
        // here.
        if (error) *error = descriptionPath + ": " + *error;
        return false;
    }
    return writeWholeFile(outPath, engineSoundSetsFile(sets), error);
}

bool writeEngineSoundSetsSeeds(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const Layer low{256, 1500, 800, 3000}, high{262, 6000, 2800, 8000}, off{259, 2000, 800, 8000};
    const std::vector<Set> sets = {{{low, high}, {off}}, {{high}, {}}, {{}, {off, off}}};
    const std::string whole = engineSoundSetsFile(sets);
    struct Seed {
        const char* name;
        std::string bytes;
    };
    // Directory entries have 6 bytes: the first cut keeps 11 bytes and ends inside the second
    // offset, the next one drops 9 of the last layer's 16 bytes.
    std::vector<Seed> seeds = {
        {"three_sets.bin", whole},
        {"one_set.bin", engineSoundSetsFile({sets[0]})},
        {"empty_sets.bin", engineSoundSetsFile({Set{}, Set{}})},
        {"directory_cut.bin", whole.substr(0, 2 + 6 + 3)},
        {"layers_cut.bin", whole.substr(0, whole.size() - 9)},
        {"count_only.bin", whole.substr(0, 2)},
    };
    // A directory offset far past the end, and layer counts that overflow 32 bits when multiplied.
    std::string far = whole;
    // Byte 11 is the last of the second entry's four offset bytes.
    far[2 + 6 + 3] = static_cast<char>(0x7F);
    seeds.push_back({"offset_past_end.bin", far});
    std::string huge = engineSoundSetsFile({sets[0]});
    // With one set the body starts at byte 8, so these two loops fill both layer counts with 0xFF.
    for (int i = 0; i < 4; ++i) huge[2 + 6 + i] = static_cast<char>(0xFF);
    for (int i = 0; i < 4; ++i) huge[2 + 6 + 4 + i] = static_cast<char>(0xFF);
    seeds.push_back({"huge_counts.bin", huge});
    std::string more = whole;
    // Changes the count alone; the directory keeps its three entries.
    more[0] = static_cast<char>(0x40);
    seeds.push_back({"count_past_directory.bin", more});
    for (const Seed& seed : seeds)
        if (!writeWholeFile((std::filesystem::path(dir) / seed.name).string(), seed.bytes, error)) return false;
    return true;
}

} // namespace qxtools::enginesounds
