/*
 * Turns a JSON career description into the binary cup and event tables. Data moves in stages: the
 * track ids are gathered from the track descriptions, the JSON is parsed into records, the records
 * are checked against each other and the track ids, and then both tables are serialised and
 * written. Parsing settles the shape and number type of each field, while rules that span records
 * wait until all of them are loaded. The first problem found ends the run with a message that
 * names the place. Lists inside the records keep their own length in element 0, which the parsing
 * and checking code must both respect.
 */
#include "CareerTableWriter.h"

#include "ToolSupport.h"
#include "track/TrackHeader.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qxtools::career {

namespace {

// What the game's item lists hold: sponsors, tuning kits, decals (game/core/ItemManagers.h).
constexpr int32_t kSponsorCount = 7;
constexpr int32_t kTuningKitCount = 30;
constexpr int32_t kDecalCount = 24;

// Returns false only when the file cannot be opened, and then leaves out as it was. An empty file
// counts as read and gives an empty string. Binary mode keeps the bytes free of line-end
// translation.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return true;
}

bool parseJson(const std::string& text, Json::Value& root, std::string& errors) {
    platform::json::ReadRules rules = descriptionJsonRules();
    // Text left over after the root value becomes an error, so a stray second object or bracket is
    // not silently ignored.
    rules.failIfExtra = true;
    return platform::json::ParseJson(text, root, &errors, rules);
}

// Typed access to one JSON object, with where as the prefix of its error messages. It keeps a
// reference to the object, so the JSON tree must outlive it. Call keys() first: the other methods
// look fields up by name and rely on the value being an object that has them.
class Reader {
public:
    Reader(const Json::Value& object, std::string where, std::string* error)
        : m_object(object), m_where(std::move(where)), m_error(error) {}

    // Demands exactly the allowed fields, so no field is optional and none gets a default. The
    // object test comes first because getMemberNames() may not be called on a number, string or
    // array.
    bool keys(std::initializer_list<const char*> allowed) {
        if (!m_object.isObject()) return fail(m_error, m_where + " must be an object");
        // Unknown names are looked for before missing ones, so a misspelt field is reported under
        // the spelling the author typed.
        for (const std::string& name : m_object.getMemberNames()) {
            bool known = false;
            for (const char* k : allowed) known = known || name == k;
            if (!known) return fail(m_error, m_where + ": unknown field \"" + name + "\"");
        }
        for (const char* k : allowed)
            if (!m_object.isMember(k)) return fail(m_error, m_where + ": \"" + k + "\" is missing");
        return true;
    }

    bool integer(const char* key, int32_t& out) {
        const Json::Value& v = m_object[key];
        // JsonCpp's isInt() goes by value: 3.0 passes, while 3.5 or a number beyond 32 bits is
        // refused.
        if (!v.isInt()) return fail(m_error, m_where + ": \"" + key + "\" must be a whole number");
        out = v.asInt();
        return true;
    }

    // A text id: a whole number, or [pack, index].
    bool textId(const Json::Value& v, const std::string& what, int32_t& out) {
        if (v.isInt()) {
            out = v.asInt();
            return true;
        }
        // The limits keep the two halves apart: an index above 0xFFFF would spill into the pack
        // bits. For example [2, 5] becomes 2 << 16 | 5 = 131077. A plain number, handled above, is
        // taken as it stands without these limits.
        if (v.isArray() && v.size() == 2 && v[0].isInt() && v[1].isInt() && v[0].asInt() >= 0 && v[0].asInt() < 15 &&
            v[1].asInt() >= 0 && v[1].asInt() <= 0xFFFF) {
            out = v[0].asInt() << 16 | v[1].asInt();
            return true;
        }
        return fail(m_error, m_where + ": " + what + " must be a text id or [pack, index]");
    }

    // Exactly count whole numbers (count -1: any number of them).
    bool integers(const char* key, int count, std::vector<int32_t>& out) {
        const Json::Value& v = m_object[key];
        if (!v.isArray() || (count >= 0 && static_cast<int>(v.size()) != count))
            return fail(m_error, m_where + ": \"" + key + "\" must be " +
                                     (count >= 0 ? std::to_string(count) + " whole numbers" : "a list of whole numbers"));
        // Cleared only once the length is right. A bad element further on returns false with out
        // partly filled, so callers must not use it after a failure.
        out.clear();
        for (const Json::Value& e : v) {
            if (!e.isInt()) return fail(m_error, m_where + ": \"" + key + "\" must hold whole numbers");
            out.push_back(e.asInt());
        }
        return true;
    }

    // A counted list as the tables hold it: the count first, nothing for an empty list.
    bool countedList(const char* key, std::vector<int32_t>& out) {
        std::vector<int32_t> values;
        if (!integers(key, -1, values)) return false;
        out.clear();
        // An empty list stays completely empty instead of becoming a single 0, while [4, 7]
        // becomes {2, 4, 7}. Readers of such a list must test empty() before they look at element
        // 0.
        if (values.empty()) return true;
        out.push_back(static_cast<int32_t>(values.size()));
        out.insert(out.end(), values.begin(), values.end());
        return true;
    }

    const Json::Value& operator[](const char* key) const { return m_object[key]; }
    const std::string& where() const { return m_where; }

private:
    const Json::Value& m_object;
    std::string m_where;
    std::string* m_error;
};

// Messages name the event by its place in the list, since its id may be the very field that is
// wrong. The record is filled in place and may be half set when this returns false.
bool parseEvent(const Json::Value& v, int position, EventRecord& e, std::string* error) {
    Reader r(v, "event " + std::to_string(position), error);
    if (!r.keys({"id", "state", "opponentClasses", "introTexts", "moneyPercent", "track", "raceType",
                 "raceParameters", "thresholds", "goals", "listA", "cars", "tuningKits", "decals", "sponsor",
                 "nextEvent", "value"}))
        return false;
    // integers() is called with a fixed count for these three, which is what makes the constant
    // indexes further down valid.
    std::vector<int32_t> pair, thresholds, goals;
    int32_t money = 0;
    if (!r.integer("id", e.m_id) || !r.integer("state", e.m_state) || !r.integers("opponentClasses", 2, pair))
        return false;
    // Both state fields start out equal, from the one "state" value in the description.
    e.m_tableState = e.m_state;
    e.m_opponentClassMin = pair[0];
    e.m_opponentClassMax = pair[1];
    const Json::Value& intro = r["introTexts"];
    if (!intro.isArray() || intro.size() != 2) return fail(error, r.where() + ": \"introTexts\" must be [first, last]");
    if (!r.textId(intro[0], "the first intro text", e.m_firstIntroText) ||
        !r.textId(intro[1], "the last intro text", e.m_lastIntroText))
        return false;
    if (!r.integer("moneyPercent", money) || !r.integer("track", e.m_track) || !r.integer("raceType", e.m_raceType) ||
        !r.countedList("raceParameters", e.m_raceParameters) || !r.integers("thresholds", 3, thresholds) ||
        !r.integers("goals", 4, goals) || !r.countedList("listA", e.m_listA) || !r.countedList("cars", e.m_cars) ||
        !r.countedList("tuningKits", e.m_tuningKits) || !r.countedList("decals", e.m_decals) ||
        !r.integer("sponsor", e.m_sponsor) || !r.integer("nextEvent", e.m_nextEvent) || !r.integer("value", e.m_value))
        return false;
    // The description holds whole percent and the record a factor: 150 becomes 1.5.
    e.m_moneyMultiplier = static_cast<float>(money) / 100.f;
    // The list runs from threshold 3 down to threshold 1, so its first number lands in
    // m_threshold3.
    e.m_threshold3 = thresholds[0];
    e.m_threshold2 = thresholds[1];
    e.m_threshold1 = thresholds[2];
    for (int g = 0; g < 4; ++g) e.m_goals[g] = goals[static_cast<std::size_t>(g)];
    if (money < 0) return fail(error, r.where() + ": \"moneyPercent\" must not be negative");
    // Packed ids compare by pack first and then by index, because the pack sits in the high bits.
    // Equal ids are allowed and give a range of one text.
    if (e.m_firstIntroText > e.m_lastIntroText)
        return fail(error, r.where() + ": the first intro text comes after the last");
    return true;
}

bool parseCup(const Json::Value& v, int position, CupRecord& cup, std::string* error) {
    Reader r(v, "cup " + std::to_string(position), error);
    if (!r.keys({"id", "state", "name", "starsNeeded", "events"})) return false;
    std::vector<int32_t> events;
    if (!r.integer("id", cup.m_id) || !r.integer("state", cup.m_state) ||
        !r.textId(r["name"], "\"name\"", cup.m_nameText) || !r.integer("starsNeeded", cup.m_starsNeeded) ||
        !r.integers("events", -1, events))
        return false;
    // Unlike countedList(), the count is stored even for a cup without events, which gives {0}.
    // Element 0 therefore exists in every parsed cup.
    cup.m_events.assign(1, static_cast<int32_t>(events.size()));
    cup.m_events.insert(cup.m_events.end(), events.begin(), events.end());
    return true;
}

// Expects a list in counted form, so the loop starts at 1 to step over the count. An empty list
// passes.
bool checkItems(const std::vector<int32_t>& list, int32_t count, const std::string& what, std::string* error) {
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i] < 0 || list[i] >= count)
            return fail(error, what + " " + std::to_string(list[i]) + " is none of the game's " + std::to_string(count));
    return true;
}

// Checks what a single record cannot show. It runs after all events and cups are parsed, because
// an event may name a later one as its next event.
bool check(const CareerTables& t, const std::set<int32_t>& trackIds, std::string* error) {
    const int32_t eventCount = static_cast<int32_t>(t.events.size());
    std::vector<bool> seen(t.events.size(), false);
    for (const EventRecord& e : t.events) {
        const std::string where = "event " + std::to_string(e.m_id);
        // With n events, ids that all lie in 0..n-1 and never repeat must cover the whole range,
        // so no separate search for gaps is needed. The events may be listed in any order. The
        // range tests stand before the lookup in seen, which would otherwise be indexed out of
        // bounds.
        if (e.m_id < 0 || e.m_id >= eventCount || seen[static_cast<std::size_t>(e.m_id)])
            return fail(error, "the event ids must run from 0 to " + std::to_string(eventCount - 1) +
                                   " without gaps or repeats (" + where + ")");
        seen[static_cast<std::size_t>(e.m_id)] = true;
        if (e.m_state < 0 || e.m_state > 4) return fail(error, where + ": state " + std::to_string(e.m_state) + " is not 0..4");
        // -1 is accepted and means that no next event is named.
        if (e.m_nextEvent != -1 && (e.m_nextEvent < 0 || e.m_nextEvent >= eventCount))
            return fail(error, where + ": its next event " + std::to_string(e.m_nextEvent) + " does not exist");
        if (!trackIds.count(e.m_track))
            return fail(error, where + ": no track of the track list has the id " + std::to_string(e.m_track));
        if (e.m_raceType < 0 || e.m_raceType >= ::career::kRaceTypeCount)
            return fail(error, where + ": race type " + std::to_string(e.m_raceType) + " is not 0..9");
        // Element 0 is the number of parameters, and an empty list counts as none. More parameters
        // than the race type reads are accepted, fewer are not.
        const int32_t given = e.m_raceParameters.empty() ? 0 : e.m_raceParameters[0];
        const int32_t needed = ::career::RaceParametersRead(e.m_raceType);
        if (given < needed)
            return fail(error, where + ": race type " + std::to_string(e.m_raceType) + " reads " +
                                   std::to_string(needed) + " race parameters, the list has " + std::to_string(given));
        if (e.m_sponsor != -1 && (e.m_sponsor < 0 || e.m_sponsor >= kSponsorCount))
            return fail(error, where + ": sponsor " + std::to_string(e.m_sponsor) + " is none of the game's " +
                                   std::to_string(kSponsorCount));
        if (!checkItems(e.m_tuningKits, kTuningKitCount, where + ": tuning kit", error) ||
            !checkItems(e.m_decals, kDecalCount, where + ": decal", error))
            return false;
    }
    // Only emptiness needs testing here: the loop below forces each id to equal its position, so
    // any non-empty list has a cup 0.
    if (t.cups.empty()) return fail(error, "no cup has the id 0 (the career opens with it)");
    for (std::size_t i = 0; i < t.cups.size(); ++i) {
        const CupRecord& cup = t.cups[i];
        const std::string where = "cup " + std::to_string(i);
        // Stricter than for events: cups must also be listed in id order.
        if (cup.m_id != static_cast<int32_t>(i))
            return fail(error, where + ": its id " + std::to_string(cup.m_id) + " differs from its position");
        if (cup.m_state < 0 || cup.m_state > 2) return fail(error, where + ": state " + std::to_string(cup.m_state) + " is not 0..2");
        for (std::size_t n = 1; n < cup.m_events.size(); ++n)
            if (cup.m_events[n] < 0 || cup.m_events[n] >= eventCount)
                return fail(error, where + ": its event " + std::to_string(cup.m_events[n]) + " does not exist");
    }
    return true;
}

} // namespace

bool parseCareerDescription(const std::string& json, const std::set<int32_t>& trackIds, CareerTables& out,
                            std::string* error) {
    Json::Value root;
    std::string errors;
    if (!parseJson(json, root, errors)) return fail(error, "the description is not JSON: " + errors);
    Reader r(root, "the description", error);
    if (!r.keys({"cups", "events"})) return false;
    if (!root["cups"].isArray() || !root["events"].isArray())
        return fail(error, "\"cups\" and \"events\" must be lists");
    // Everything is built in a local and moved to out at the end, so a failed parse or check
    // leaves the caller's tables unchanged.
    CareerTables tables;
    for (Json::ArrayIndex i = 0; i < root["events"].size(); ++i) {
        tables.events.emplace_back();
        if (!parseEvent(root["events"][i], static_cast<int>(i), tables.events.back(), error)) return false;
    }
    for (Json::ArrayIndex i = 0; i < root["cups"].size(); ++i) {
        tables.cups.emplace_back();
        if (!parseCup(root["cups"][i], static_cast<int>(i), tables.cups.back(), error)) return false;
    }
    if (!check(tables, trackIds, error)) return false;
    out = std::move(tables);
    return true;
}

// Collects the ids that events may refer to. A listed track without a readable description is
// skipped, but one that is there and broken ends the search with an error. Finding no description
// at all is also an error.
bool readTrackIds(const std::string& folder, std::set<int32_t>& out, std::string* error) {
    out.clear();
    for (const char* fileName : ::track::kTrackFileNames) {
        // stem() drops the extension of the listed name, and ".json" takes its place.
        const std::string path = (std::filesystem::path(folder) / std::filesystem::path(fileName).stem()).string() + ".json";
        std::string text;
        if (!readText(path, text)) continue;
        Json::Value root;
        std::string errors;
        if (!parseJson(text, root, errors)) return fail(error, path + " is not JSON: " + errors);
        // On an object, the non-const operator[] adds a missing member as null, so an absent
        // header or trackId ends up at the isInt() test below.
        const Json::Value& id = root["header"]["trackId"];
        if (!id.isInt()) return fail(error, path + ": \"header\".\"trackId\" is missing");
        out.insert(id.asInt());
    }
    if (out.empty()) return fail(error, "no track description of the track list in " + folder);
    return true;
}

bool readCareerDescription(const std::string& descriptionPath, const std::string& tracksDir, CareerTables& out,
                           std::string* error) {
    std::string json;
    if (!readText(descriptionPath, json)) return fail(error, "cannot read " + descriptionPath);
    // Without a tracks folder, the one beside the description's own folder is used:
    // "data/career/career.json" leads to "data/tracks".
    const std::string folder = !tracksDir.empty()
                                   ? tracksDir
                                   : (std::filesystem::path(descriptionPath).parent_path().parent_path() / "tracks").string();
    std::set<int32_t> trackIds;
    if (!readTrackIds(folder, trackIds, error)) return false;
    // Parse errors go into a local string first, so that the description's path can be put in
    // front of them.
    std::string reason;
    if (!parseCareerDescription(json, trackIds, out, &reason)) return fail(error, descriptionPath + ": " + reason);
    return true;
}

bool writeCareerTables(const std::string& descriptionPath, const std::string& outDir, const std::string& tracksDir,
                       std::string* error) {
    CareerTables tables;
    if (!readCareerDescription(descriptionPath, tracksDir, tables, error)) return false;
    // Both tables are serialised in memory before any output is opened, and a rejected description
    // returns even earlier, so it leaves existing files alone.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{::career::kCupFileName, ::career::WriteCupTable(tables.cups)},
                 {::career::kEventFileName, ::career::WriteEventTable(tables.events)}};
    // The error code overload keeps create_directories() from throwing. Its result is not looked
    // at: if the folder is absent, opening the file below fails and that is reported.
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    for (const auto& f : files) {
        const std::string path = (std::filesystem::path(outDir) / f.name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) return fail(error, "cannot write " + path);
    }
    return true;
}

} // namespace qxtools::career
