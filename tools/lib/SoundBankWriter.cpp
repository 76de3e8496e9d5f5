#include "SoundBankWriter.h"

#include "ContentFolder.h"
#include "ToolSupport.h"
#include "scene/EffectCompiler.h"
#include "ZdnWriter.h"
#include "ZudFileWriters.h"
#include "sound/SoundBankTable.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace qxtools::soundbank {

namespace {

constexpr std::int32_t kMaxRate = 96000;
constexpr double kMaxSeconds = 120.0;

struct Rule {
    const Json::Value* value = nullptr;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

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
    if (own.isMember(key) || !base) return own[key];
    return (*base)[key];
}

// The WAV file of one sound: the tones of the recipe for index k of its range.
bool synthesise(const Json::Value& own, const Json::Value* base, std::int32_t k, std::string& bytes, double& budget,
                std::string* error) {
    const Json::Value& recipe = base ? *base : own;
    double seconds, transpose, rateValue, channelsValue;
    if (!numberOf(recipe, "seconds", 0.5, seconds, error) || !numberOf(recipe, "transpose", 0.0, transpose, error))
        return false;
    const Json::Value& rateJson = setting(own, base, "rate");
    const Json::Value& channelsJson = setting(own, base, "channels");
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
    if (seconds > budget) return fail(error, "the bank asks for more sound than the limit");
    budget -= seconds;
    const auto frames = static_cast<std::int32_t>(std::lround(seconds * rate));
    if (frames < 1) return fail(error, "a sound needs at least one frame");
    const double factor = std::pow(2.0, k * transpose / 12.0);
    const Json::Value& tones = recipe["tones"];
    if (!tones.isArray() || tones.empty()) return fail(error, "a sound needs \"tones\"");
    std::vector<double> mix(static_cast<std::size_t>(frames) * channels, 0.0);
    for (const Json::Value& t : tones) {
        if (!t.isObject()) return fail(error, "a tone is an object");
        Json::Value tone = t;
        double frequency, to;
        if (!numberOf(t, "frequency", 440.0, frequency, error) || !numberOf(t, "to", frequency, to, error)) return false;
        frequency *= factor;
        to *= factor;
        if (loop) {
            // Whole cycles in the sound, so the loop point joins without a click.
            const double length = static_cast<double>(frames) / rate;
            frequency = std::max(1.0, std::round(frequency * length)) / length;
            to = frequency;
            if (!t.isMember("attack")) tone["attack"] = 0.0;
            if (!t.isMember("release")) tone["release"] = 0.0;
        }
        tone["frequency"] = frequency;
        tone["to"] = to;
        if (!zdn::mixTone(tone, rate, channels, mix, frames, error)) return false;
    }
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(mix[i]), -32768, 32767));
    if (format == "pcm") {
        bytes = zudfiles::wavPcm16(channels, static_cast<std::uint32_t>(rate), samples);
    } else {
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
    const std::string file = (std::filesystem::path(baseDir) / path.asString()).string();
    std::string text;
    if (!readWholeFile(file, text, error)) return false;
    Json::Value source;
    Json::CharReaderBuilder builder;
    std::string parseError;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &source, &parseError);
    } catch (const std::exception& e) {
        parseError = e.what();
    }
    if (!parsed) return fail(error, file + ": " + parseError);
    zdn::Music music;
    std::string inner;
    if (!zdn::readZdnDescription(source, std::filesystem::path(file).parent_path().string(), music, &inner) ||
        !zdn::writeZdn(music, bytes, &inner))
        return fail(error, file + ": " + inner);
    return true;
}

bool readRules(const Json::Value& description, const std::string& baseDir, std::vector<Member>& members,
               std::string* error, double maxSeconds) {
    double budget = maxSeconds;
    members.clear();
    if (!description.isObject() || !description["sounds"].isArray())
        return fail(error, "the bank description is an object with a \"sounds\" array");
    const std::vector<std::string>& names = ::soundbank::MemberNames();
    std::vector<Rule> ruleOf(::soundbank::kSoundCount);
    for (const Json::Value& r : description["sounds"]) {
        if (!r.isObject()) return fail(error, "a sound is an object");
        Rule rule;
        rule.value = &r;
        if (!idRange(r, rule, error)) return false;
        for (std::int32_t id = rule.first; id <= rule.last; ++id) {
            if (ruleOf[id].value) return fail(error, "two recipes for sound " + std::to_string(id));
            ruleOf[id] = rule;
        }
    }
    std::set<std::string> written;
    for (std::int32_t id = 0; id < ::soundbank::kSoundCount; ++id) {
        if (written.count(names[id])) continue;
        const Rule& rule = ruleOf[id];
        if (!rule.value) return fail(error, "no recipe for sound " + std::to_string(id) + " (" + names[id] + ")");
        const Json::Value& own = *rule.value;
        std::string bytes, inner;
        bool ok;
        if (own.isMember("zdn")) {
            ok = container(own, baseDir, bytes, &inner);
        } else if (own.isMember("sameAs")) {
            // Another id's recipe (its index in its own range), with this rule's rate and format.
            const Json::Value& offset = own["sameAs"];
            const std::int32_t other = offset.isInt() ? id + offset.asInt() : -1;
            if (other < 0 || other >= ::soundbank::kSoundCount || !ruleOf[other].value ||
                ruleOf[other].value->isMember("sameAs") || ruleOf[other].value->isMember("zdn"))
                return fail(error, "sound " + std::to_string(id) + ": \"sameAs\" names no tone recipe");
            ok = synthesise(own, ruleOf[other].value, other - ruleOf[other].first, bytes, budget, &inner);
        } else {
            ok = synthesise(own, nullptr, id - rule.first, bytes, budget, &inner);
        }
        if (!ok) return fail(error, "sound " + std::to_string(id) + " (" + names[id] + "): " + inner);
        written.insert(names[id]);
        members.push_back(Member{names[id], std::move(bytes)});
    }
    return true;
}

} // namespace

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

std::string soundBankArchive(const std::vector<Member>& members) {
    using zudfiles::le16;
    using zudfiles::le32;
    std::string out;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const auto size = static_cast<std::uint32_t>(m.bytes.size());
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(m.bytes.data()), static_cast<uInt>(m.bytes.size())));
        out += le32(i % 2 ? 0x05044C51u : 0x04034B50u);
        out += le16(10) + le16(0) + le16(0) + le16(0) + le16(0);
        out += le32(crc) + le32(size) + le32(size);
        out += le16(static_cast<std::uint16_t>(m.name.size())) + le16(0);
        out += m.name;
        out += m.bytes;
    }
    out += le32(0x06054B50) + std::string(18, '\0');
    return out;
}

bool writeSoundBankFromDescription(const std::string& descriptionPath, const std::string& outPath, std::string* error) {
    Json::Value description;
    if (!scene::readJsonFile(descriptionPath, description, error)) return false;
    std::vector<Member> members;
    const std::string base = std::filesystem::path(descriptionPath).parent_path().string();
    if (!readSoundBank(description, base.empty() ? "." : base, members, error)) return false;
    return writeWholeFile(outPath, soundBankArchive(members), error);
}

bool writeSoundBankSeeds(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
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
        {"not_object.json", R"([1, 2, 3])"},
        {"wrong_kinds.json", R"({"sounds": [{"ids": [0, 634], "loop": "yes", "format": [1], "tones": [{"wave": {}}]}]})"},
    };
    for (const auto& seed : kSeeds)
        if (!writeWholeFile((std::filesystem::path(dir) / seed[0]).string(), seed[1], error)) return false;
    return true;
}

} // namespace qxtools::soundbank
