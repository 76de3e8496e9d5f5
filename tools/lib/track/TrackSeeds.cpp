/*
 * Generates one small track from fixed JSON text, then writes its bytes into a folder, whole and
 * in many damaged copies. The damage is done by byte position, so the arithmetic follows the
 * file's layout: a two-byte section count, two section entries, one more byte and the header, then
 * the object section. Damage is made on the full file, and the object kinds cut away what lies
 * before the object section just before writing. A change to that layout or to the first placed
 * object has to be carried into the offsets.
 */
#include "track/TrackSeeds.h"

#include "ContentFolder.h"
#include "scene/EffectCompiler.h"
#include "track/TrackGenerator.h"
#include "track/TrackHeader.h"

#include <filesystem>
#include <vector>

namespace qxtools::track {

namespace {

// The level record has to stay the first object and begin with an int attribute followed by a
// string one, because writeTrackSeeds works out the bytes for bad_kind and long_string from that
// shape. Two objects are placed by name, at the start and at the jump, and the boost by plain
// coordinates.
const char kSmallTrack[] = R"json({
  "seed": 5, "shape": {"radius": 14000, "controlPoints": 9, "irregularity": 0.45}, "points": 120,
  "road": {"halfWidth": 500, "segments": 3, "texture": "LA_road01"},
  "verge": {"width": 300, "segments": 2, "kerb": 100, "surface": "sand"},
  "wall": {"height": 120, "segments": 1},
  "elevation": [[0, 0], [0.5, 300]], "banking": 5,
  "jump": {"at": 0.3, "rise": 120, "up": 900, "down": 1500},
  "surfaceSection": {"from": 0.6, "to": 0.66, "surface": "gravel"},
  "killzone": {"from": 0.12, "to": 0.18, "width": 900},
  "shortcut": {"halfWidth": 300},
  "look": {"trees": 5},
  "header": {"trackId": 7},
  "objects": [
    {"type": 0, "name": "level", "at": "start", "attributes": [["int", 0], ["string", ""], ["string", "AMB"], ["int", 0], ["bool", true]]},
    {"type": 18, "name": "jump", "at": "jump", "attributes": [["string", ""], ["string", ""], ["string", ""], ["int", 80], ["int", 5000], ["int", 700], ["int", 1]]},
    {"type": 4, "name": "boost", "position": [1, 2, 3], "rotation": [0, 90, 0], "attributes": [["float", 2.5, 9]]}
  ]
})json";

// The placed objects the track-object manager's corpus adds to the small track: pickups with
// models and clips, a shortcut trigger with a radius zone and a turned box zone, menu-driven
// scenery, a second level record, gates, slots on both routes (one on a line the track lacks),
// obstacles met by radius and by body, line settings of both kinds, a jump trigger with its
// camera, sound, ambience and weather zones and grouped scenery.
const char kManagerObjects[] = R"json([
  {"type": 1, "name": "nitro", "at": 0.02, "lift": 60, "attributes": [["int", 25], ["bool", true], ["int", 8000],
    ["string", "qx_pickup_nitro.bdae"], ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", "gone"],
    ["string", "SFX_PICKUP_NITRO_BLUE"]]},
  {"type": 2, "name": "mp_nitro", "at": 0.05, "attributes": [["int", 10], ["bool", false], ["int", -1],
    ["string", "qx_pickup_nitro.bdae"], ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", ""]]},
  {"type": 4, "name": "boost", "at": 0.08, "attributes": [["int", 3000], ["bool", true], ["int", 10000],
    ["string", "qx_pickup_boost.bdae"], ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", "gone"],
    ["string", "SFX_INSTANT_BOOST"]]},
  {"type": 5, "name": "meter", "at": 0.1, "attributes": [["int", 20], ["bool", true], ["int", 0],
    ["string", "qx_pickup_meter.bdae"], ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", "gone"]]},
  {"type": 6, "name": "bonus", "at": 0.11, "attributes": [["int", 0], ["bool", false], ["int", 500], ["string", "x\\Y.BDAE"]]},
  {"type": 7, "name": "fixed", "at": 0.13, "attributes": [["int", 0], ["bool", true], ["int", 8000],
    ["string", "qx_pickup_fixed.bdae"], ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", "gone"]]},
  {"type": 14, "name": "zone_near", "at": "shortcut", "attributes": [["int", 1], ["int", 900], ["int", 1400], ["int", 0],
    ["int", 1400], ["int", 60], ["int", 20], ["int", -1]]},
  {"type": 14, "name": "zone_box", "at": "shortcut", "faceTrack": true, "attributes": [["int", 1], ["int", -1], ["int", 1400],
    ["int", 0], ["int", 2000], ["int", 100], ["int", 0], ["int", 3]]},
  {"type": 11, "name": "shortcut", "at": "shortcut", "faceTrack": true, "attributes": [["int", 1], ["bool", true],
    ["string", "qx_shortcut_sign.bdae"], ["string", "idle"], ["string", "armed"], ["string", "reveal"], ["string", "open"],
    ["string", "SFX_WHOOSH_01"], ["bool", false], ["string", "shortcut_cam"], ["string", "shortcut_anim"],
    ["string", "CollisionWall_shortcut_gate"], ["bool", false], ["bool", false]]},
  {"type": 17, "name": "windmill", "at": 0.03, "lateral": 2200, "attributes": [["string", "qx_windmill.bdae"], ["bool", true],
    ["int", 0], ["string", "turn"], ["string", "spin"]]},
  {"type": 0, "name": "second_level", "at": "start", "attributes": [["int", 0], ["string", "other.tga"]]},
  {"type": 8, "name": "gate_1", "at": 0.3, "faceTrack": true, "attributes": [["int", 0], ["bool", true], ["int", -1],
    ["string", "qx_gate.bdae"], ["string", "idle"], ["string", "pass"], ["string", ""], ["string", ""], ["string", "SFX_SCORE_STAR"], ["int", 1]]},
  {"type": 8, "name": "gate_3", "at": 0.9, "attributes": [["int", 0], ["bool", true], ["int", 2000],
    ["string", "qx_gate.bdae"], ["string", "idle"], ["string", "pass"], ["string", ""], ["string", ""], ["string", ""], ["int", 3]]},
  {"type": 8, "name": "gate_bad", "at": 0.6, "attributes": [["int", 0], ["bool", false], ["int", -1], ["string", "qx_gate.bdae"],
    ["string", "idle"], ["string", "pass"], ["string", ""], ["string", ""], ["string", ""], ["int", 7]]},
  {"type": 10, "name": "slot", "at": 0.02, "attributes": [["int", 0], ["bool", true], ["int", -1], ["string", "qx_slot.bdae"],
    ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", "gone"], ["string", ""], ["string", "SFX_PICKUP_DOLLAR_YELLOW"],
    ["string", ""]]},
  {"type": 10, "name": "slot_side", "at": 0.5, "route": "shortcut", "attributes": [["int", 0], ["bool", true], ["int", 1000],
    ["string", "qx_slot.bdae"], ["string", "idle"], ["string", "idle"], ["string", "collect"], ["string", "gone"], ["string", ""],
    ["string", ""], ["string", "shortcut_customspline"]]},
  {"type": 10, "name": "slot_lost", "at": 0.4, "attributes": [["int", 0], ["bool", false], ["int", -1], ["string", "qx_slot.bdae"],
    ["string", ""], ["string", ""], ["string", ""], ["string", ""], ["string", ""], ["string", ""], ["string", "no_line"]]},
  {"type": 12, "name": "barrier_body", "at": 0.02, "faceTrack": true, "attributes": [["bool", true], ["string", "qx_barrier.bdae"],
    ["string", "stand"], ["string", "hit"], ["string", "down"], ["string", "SFX_HIT_SHORT_METAL_POLE_1"], ["int", 3], ["int", -1],
    ["int", 300], ["int", 0], ["int", -5], ["int", 200]]},
  {"type": 12, "name": "barrier_radius", "at": 0.25, "attributes": [["bool", false], ["string", "qx_barrier.bdae"], ["string", "stand"],
    ["string", "hit"], ["string", "down"], ["string", "SFX_PLASTIC_CONES"], ["int", 0], ["int", 180]]},
  {"type": 15, "name": "branch", "at": "shortcut", "attributes": [["string", "shortcut_customspline"], ["int", 40], ["string", "gate"],
    ["bool", false]]},
  {"type": 15, "name": "branch_bools", "at": "shortcut", "attributes": [["string", "shortcut_customspline"], ["bool", true],
    ["bool", true], ["bool", true]]},
  {"type": 16, "name": "traffic", "at": "start", "attributes": [["string", "traffic_1"], ["int", 0], ["int", -1], ["bool", true]]},
  {"type": 16, "name": "traffic_lost", "at": "start", "attributes": [["string", "no_line"], ["int", 2]]},
  {"type": 18, "name": "jump_marked", "at": "jump", "attributes": [["string", "qx_marker.bdae"], ["string", ""], ["string", ""],
    ["int", 0], ["int", 100], ["int", 900], ["int", 1]]},
  {"type": 19, "name": "jump_camera", "at": "jump", "lateral": 900, "lift": 400, "attributes": [["string", ""], ["int", 1]]},
  {"type": 9, "name": "flyby", "at": 0.02, "attributes": [["int", 0], ["bool", true], ["int", 0], ["string", "qx_flag.bdae"],
    ["int", 1600], ["string", "SFX_PLANE"]]},
  {"type": 13, "name": "flag", "at": 0.02, "lateral": 900, "attributes": [["bool", true], ["string", "qx_flag.bdae"], ["string", "wave"],
    ["int", 1], ["int", 150], ["bool", true]]},
  {"type": 21, "name": "loop_zone", "at": 0.02, "scale": [200, 1, 1], "attributes": [["string", "qx_marker.bdae"], ["string", "AMB_CITY"],
    ["int", 1], ["int", -1], ["int", 3000], ["bool", true]]},
  {"type": 21, "name": "whoosh_zone", "at": 0.02, "scale": [-50, 1, 1], "attributes": [["string", "qx_marker.bdae"],
    ["string", "SFX_WHOOSH_01"], ["int", -3], ["int", 100], ["int", 0], ["bool", false]]},
  {"type": 22, "name": "ambience", "at": 0.02, "scale": [150, 1, 1], "attributes": [["string", "qx_marker.bdae"], ["string", "AMB_TUNNEL"],
    ["int", 0], ["int", 0], ["int", 5000], ["bool", true]]},
  {"type": 23, "name": "weather", "at": 0.02, "attributes": [["string", "qx_marker.bdae"], ["int", 2], ["int", 50], ["int", 1000],
    ["int", 90], ["int", 3], ["int", -1], ["int", 1500], ["int", 0]]}
])json";

// Overwrites four bytes in place, lowest byte first, so 5 becomes 05 00 00 00. Bytes that would
// fall past the end are dropped, so the string never grows.
void putWord(std::string& bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

} // namespace

const Json::Value& smallTrackSource() {
    // Parsed once, on the first call, and kept until the program ends, so callers share one value.
    // Whoever wants to change it must copy it first, as writeTrackSeeds does.
    static const Json::Value source = [] {
        Json::Value v;
        scene::parseJsonText(kSmallTrack, v, nullptr);
        return v;
    }();
    return source;
}

// Stops at the first failure and returns false; seeds already written stay in the folder. Nothing
// is written until the track is generated and the damaged copies are ready in memory.
bool writeTrackSeeds(const std::string& kind, const std::string& folder, std::string* error) {
    // An unknown kind has to be refused here, because the later tests compare with just "placed"
    // and "files": a misspelt kind would otherwise pass as "objects".
    if (kind != "files" && kind != "objects" && kind != "placed") {
        if (error) *error = "seed kinds are files, objects and placed";
        return false;
    }
    // A copy, since the extra objects are appended to it and the shared value must keep its three.
    Json::Value source = smallTrackSource();
    if (kind == "placed") {
        Json::Value extra;
        scene::parseJsonText(kManagerObjects, extra, nullptr);
        // Appending leaves the small track's own objects in front, so the level record is still
        // the first and the offsets below hold for this kind too.
        for (const Json::Value& object : extra) source["objects"].append(object);
    }
    TrackDescription description;
    GeneratedTrack track;
    if (!parseTrackDescription(source, "Alps", ".", description, error) ||
        !generateTrack(description, track, error))
        return false;
    // Every damaged seed starts again from this string, so damage never adds up from one seed to
    // the next.
    const std::string file = *track.file("Alps.track");
    const size_t objects = 2 + 2 * ::track::kSectionEntryBytes + 1 + ::track::kHeaderBytes;
    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.push_back({"whole", file});
    // The cut at objects drops the whole object section, and objects + 3 splits the two-byte
    // record count after its low byte. objects + 20 ends inside the first record's transform: with
    // the name "level" that starts at objects + 11, so nine of its 36 bytes remain.
    for (size_t cut : {size_t(1), size_t(2), size_t(8), size_t(14), size_t(40), objects, objects + 3, objects + 20,
                       file.size() - 3})
        seeds.push_back({"cut_" + std::to_string(cut), file.substr(0, cut)});
    std::string bytes = file;
    // Clearing the low byte is enough to make the count zero: with two sections the high byte is
    // zero already.
    bytes[0] = 0;
    seeds.push_back({"no_sections", bytes});
    bytes = file;
    bytes[0] = static_cast<char>(0xFF);
    bytes[1] = static_cast<char>(0xFF);
    seeds.push_back({"many_sections", bytes});
    // Each value replaces the first word of the second section entry: the largest 32-bit number,
    // the position just past the last byte, and 5, which lies inside the section table itself.
    for (uint32_t offset : {0xFFFFFFFFu, static_cast<uint32_t>(file.size()), 5u}) {
        bytes = file;
        putWord(bytes, 2 + ::track::kSectionEntryBytes, offset);
        seeds.push_back({"offset_" + std::to_string(offset), bytes});
    }
    // 32767 and 32768 lie on either side of the sign bit of a 16-bit count, 0 denies the records
    // that follow, and 4 is one more than the small track's three objects. With the placed objects
    // added, 4 is too few instead.
    for (uint16_t count : {uint16_t(0x7FFF), uint16_t(0x8000), uint16_t(0), uint16_t(4)}) {
        bytes = file;
        bytes[objects + 2] = static_cast<char>(count & 0xFF);
        bytes[objects + 3] = static_cast<char>(count >> 8);
        seeds.push_back({"count_" + std::to_string(count), bytes});
    }
    // the first record's first attribute kind (after type, name, transform and count) made 9,
    // and its string length made 255
    bytes = file;
    const size_t record = objects + 4;
    // Read as unsigned, because a length above 127 in a signed char would turn into a huge size_t.
    const size_t nameLength = static_cast<uint8_t>(bytes[record + 1]);
    // Skips the type byte, the length byte, the name, the transform and the attribute count. For
    // "level" that is 2 + 5 + 36 + 1, so the kind lies at record + 44.
    const size_t firstKind = record + 2 + nameLength + 36 + 1;
    bytes[firstKind] = 9;
    seeds.push_back({"bad_kind", bytes});
    bytes = file;
    // Steps over the first attribute: its kind, one more byte and a four-byte int. For the level
    // record the second kind is then at objects + 54 and its string length at objects + 56.
    const size_t secondKind = firstKind + 1 + 1 + 4;
    if (secondKind + 2 < bytes.size()) bytes[secondKind + 2] = static_cast<char>(0xFF);
    seeds.push_back({"long_string", bytes});

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& seed : seeds) {
        std::string out = seed.second;
        // This also removes any damage in front of the object section: for the object kinds,
        // no_sections, many_sections and the offset seeds equal "whole", and cuts that end at or
        // before objects become empty files. The size test is needed because substr throws when
        // its start lies past the end.
        if (kind != "files") out = out.size() > objects ? out.substr(objects) : std::string();
        if (!writeWholeFile((std::filesystem::path(folder) / (seed.first + ".bin")).string(), out, error)) return false;
    }
    return true;
}

} // namespace qxtools::track
