// The texture preload's name rules through a probe that logs every request and answers from a set
// of files present, and the string cutter.
#include "track/TrackTextureNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace track_texture_names_test {

struct Request {
    std::string file, key;
    bool operator==(const Request& o) const { return file == o.file && key == o.key; }
};
std::ostream& operator<<(std::ostream& out, const Request& r) { return out << r.file << " as " << r.key; }

// The callback is both the request and the test for presence: its answer decides whether the
// preload goes on to another name. Returning the log in call order lets a row check the probes,
// their order and the key each file was asked for under.
std::vector<Request> run(const std::string& listed, const TrackTextureFlags& flags, const std::set<std::string>& present) {
    std::vector<Request> log;
    PreloadTrackTextureName(listed, flags, [&](const std::string& file, const std::string& key) {
        log.push_back({file, key});
        return present.count(file) != 0;
    });
    return log;
}

TrackTextureFlags flagsOf(bool twoBit, bool tv, bool small, int model, int track) {
    TrackTextureFlags f;
    f.twoBit = twoBit;
    f.television = tv;
    f.smallScreen = small;
    f.deviceModel = model;
    f.trackIndex = track;
    return f;
}

TEST(TrackTextureNames, EveryProbeAndTheFinalRequestInOrder) {
    struct Row {
        const char* what;
        std::string listed;
        TrackTextureFlags flags;
        std::set<std::string> present;
        std::vector<Request> requests;
    };
    const TrackTextureFlags none;
    // On a small screen the marker goes together with the character after it: wall_NOMIPMAP_a.tga
    // becomes wall_a.tga. A marker at position 0 does not count. With 2-bit as well, the lowRes_
    // names are tried first, and the first file present ends the requests. Model 12 differs: a
    // present sky_x2.tga is requested a second time under the plain key SKY.TGA. The television
    // prefix applies to track indices below 2, -1 included.
    const std::vector<Row> rows = {
        {"plain", "road.tga", none, {"road.tga"}, {{"road.tga", "ROAD.TGA"}}},
        {"2-bit upper marker", "road_PVRTC4.pvr", flagsOf(true, false, false, 0, 0), {}, {{"road_PVRTC2.pvr", "ROAD_PVRTC2.PVR"}}},
        {"2-bit marker at 0", "pvrtc4_sky.pvr", flagsOf(true, false, false, 0, 0), {}, {{"pvrtc2_sky.pvr", "PVRTC2_SKY.PVR"}}},
        {"2-bit lower wins, first only", "a_PVRTC4_pvrtc4_pvrtc4.pvr", flagsOf(true, false, false, 0, 0), {},
         {{"a_PVRTC4_pvrtc2_pvrtc4.pvr", "A_PVRTC4_PVRTC2_PVRTC4.PVR"}}},
        {"2-bit name under 6 characters", "PVRTC", flagsOf(true, false, false, 0, 0), {}, {{"PVRTC", "PVRTC"}}},
        {"2-bit flag off", "road_PVRTC4.pvr", none, {}, {{"road_PVRTC4.pvr", "ROAD_PVRTC4.PVR"}}},
        {"television track 0", "road.tga", flagsOf(false, true, false, 0, 0), {}, {{"tv_road.tga", "ROAD.TGA"}}},
        {"television track 1", "road.tga", flagsOf(false, true, false, 0, 1), {}, {{"tv_road.tga", "ROAD.TGA"}}},
        {"television track 2", "road.tga", flagsOf(false, true, false, 0, 2), {}, {{"road.tga", "ROAD.TGA"}}},
        {"television track -1", "road.tga", flagsOf(false, true, false, 0, -1), {}, {{"tv_road.tga", "ROAD.TGA"}}},
        {"double resolution present", "sky.tga", flagsOf(false, false, false, 12, 3), {"sky_x2.tga"},
         {{"sky_x2.tga", "SKY_X2.TGA"}, {"sky_x2.tga", "SKY.TGA"}}},
        {"double resolution absent", "sky.tga", flagsOf(false, false, false, 12, 3), {},
         {{"sky_x2.tga", "SKY_X2.TGA"}, {"sky.tga", "SKY.TGA"}}},
        {"other model", "sky.tga", flagsOf(false, false, false, 11, 3), {"sky_x2.tga"}, {{"sky.tga", "SKY.TGA"}}},
        {"small screen, marker-free file", "wall_NOMIPMAP_a.tga", flagsOf(false, false, true, 0, 3), {"wall_a.tga"},
         {{"wall_a.tga", "WALL_A.TGA"}}},
        {"small screen, no variant: listed file under the marker-free key", "wall_NOMIPMAP_a.tga",
         flagsOf(false, false, true, 0, 3), {}, {{"wall_a.tga", "WALL_A.TGA"}, {"wall_NOMIPMAP_a.tga", "WALL_A.TGA"}}},
        {"small screen without 2-bit tries no lowRes_", "tree.tga", flagsOf(false, false, true, 0, 3), {"lowRes_tree.tga"},
         {{"tree.tga", "TREE.TGA"}}},
        {"small screen and 2-bit, low resolution present", "tree.tga", flagsOf(true, false, true, 0, 3),
         {"lowRes_tree.tga"}, {{"lowRes_tree.tga", "LOWRES_TREE.TGA"}}},
        {"small screen and 2-bit, nothing present: key of the last try", "tree.tga", flagsOf(true, false, true, 0, 3), {},
         {{"lowRes_tree.tga", "LOWRES_TREE.TGA"}, {"tree.tga", "LOWRES_TREE.TGA"}}},
        {"small screen and 2-bit with a marker", "w_nomipmap_b.tga", flagsOf(true, false, true, 0, 3), {"w_b.tga"},
         {{"lowRes_w_nomipmap_b.tga", "LOWRES_W_NOMIPMAP_B.TGA"}, {"lowRes_w_b.tga", "LOWRES_W_B.TGA"}, {"w_b.tga", "W_B.TGA"}}},
        {"NOMIPMAP at 0 is no marker, nomipmap searched", "NOMIPMAPxy_nomipmap_c.tga", flagsOf(false, false, true, 0, 3),
         {}, {{"NOMIPMAPxy_c.tga", "NOMIPMAPXY_C.TGA"}, {"NOMIPMAPxy_nomipmap_c.tga", "NOMIPMAPXY_C.TGA"}}},
        {"nomipmap at 0 only: no marker", "nomipmap_d.tga", flagsOf(false, false, true, 0, 3), {},
         {{"nomipmap_d.tga", "NOMIPMAP_D.TGA"}}},
        {"marker at the very end goes alone", "edgeNOMIPMAP", flagsOf(false, false, true, 0, 3), {},
         {{"edge", "EDGE"}, {"edgeNOMIPMAP", "EDGE"}}},
        {"television with small screen keeps the prefix on the file", "w_NOMIPMAP_a.tga", flagsOf(false, true, true, 0, 0),
         {"tv_w_a.tga"}, {{"tv_w_a.tga", "TV_W_A.TGA"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(run(row.listed, row.flags, row.present), row.requests);
    }
}

// Digits, punctuation and the byte e9 pass unchanged, so the key does not depend on a character
// set. The x after the escape is no hex digit, so it is a letter of its own and becomes X.
TEST(TrackTextureNames, KeyUpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(TrackTextureKey("a-z_09.\xe9x"), "A-Z_09.\xe9X");
}

// A separator closes a piece even when the piece is empty, so ".a" gives an empty piece and then
// "a". What follows the last separator is added only if it is not empty: "a." gives one piece and
// an empty text gives none.
TEST(TrackTextureNames, SplitStringKeepsInnerEmptyPiecesAndDropsATrailingOne) {
    struct Row {
        std::string text;
        std::vector<std::string> pieces;
    };
    const std::vector<Row> rows = {
        {"a.b.c", {"a", "b", "c"}}, {"a..b", {"a", "", "b"}}, {"a.", {"a"}}, {".a", {"", "a"}}, {"", {}}, {"abc", {"abc"}},
    };
    for (const Row& row : rows) {
        // The entry put in beforehand shows that SplitString appends to the list and does not
        // clear it, so a caller that wants only the new pieces must pass an empty one.
        std::vector<std::string> out = {"kept"};
        SplitString(out, row.text, '.');
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), row.pieces.begin(), row.pieces.end());
        EXPECT_EQ(out, expected) << row.text;
    }
}

} // namespace track_texture_names_test
