// The content tool's track generator: the same description gives the same bytes, its size
// parameters give the triangle and point counts they promise, broken descriptions are refused
// with a clear reason, the object list reads back through the track-object reader, and the
// textures are images the engine reads.
#include "game/track/TrackTestSupport.h"

#include "CMemoryWriteFile.h"
#include "IReadFile.h"
#include "track/TrackLayout.h"
#include "track/TrackObject.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"

#include <algorithm>
#include <cmath>

// Everything below stays inside this file when unity builds join test files.
namespace track_generator_test {

using namespace tracktest;

namespace {

// A plain loop without optional features: the counts follow from the size parameters alone.
Json::Value plain(uint32_t points, uint32_t road, uint32_t verge, uint32_t wall) {
    Json::Value d = parseJson(R"json({"seed": 3, "shape": {"radius": 30000, "controlPoints": 8, "irregularity": 0.1}})json");
    d["points"] = points;
    // Indexing an absent member creates it, so road, verge and wall come to hold nothing but their
    // segment count, and their other fields are left to the tool's defaults.
    d["road"]["segments"] = road;
    d["verge"]["segments"] = verge;
    d["wall"]["segments"] = wall;
    return d;
}

// The object section of a ".track" file: after the section table and section 0.
std::string objectSection(const std::string& file) {
    // The file opens with a two-byte section count, low byte first, followed by table entries of
    // six bytes.
    const uint32_t count = static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8;
    uint32_t offset = 0;
    // Skipping the count and entry 0 lands on entry 1, whose first four bytes are its offset. The
    // file therefore needs at least two sections.
    std::memcpy(&offset, file.data() + 2 + 6, 4);
    // Offsets count from the end of the table: with 3 sections the table ends at byte 20, so an
    // offset of 100 means byte 120. The result runs to the end of the file, so it equals the
    // object section alone only while that section comes last.
    return file.substr(2 + 6 * count + offset);
}

} // namespace

// Generates twice from one source and compares file by file, then changes only the seed to show
// which files depend on it.
TEST(TrackGenerator, SameDescriptionGivesTheSameBytes) {
    const Json::Value source = smallTrack();
    const qxtools::track::GeneratedTrack first = generate(source), second = generate(source);
    // Fatal, because the loop indexes both lists by the same k.
    ASSERT_EQ(first.Files.size(), second.Files.size());
    std::vector<std::string> names;
    for (size_t k = 0; k < first.Files.size(); ++k) {
        names.push_back(first.Files[k].first);
        EXPECT_EQ(first.Files[k].first, second.Files[k].first);
        // Comparing inside EXPECT_TRUE keeps whole binary files out of a failure message; the file
        // name is printed instead.
        EXPECT_TRUE(first.Files[k].second == second.Files[k].second) << first.Files[k].first;
    }
    // The order of the files is checked too, not just the set of names.
    EXPECT_EQ(names, (std::vector<std::string>{"Small.bdae", "SmallCol.bdae", "SmallNitroLine.bdae", "SmallExtra.bdae",
                                               "Small.track", "LA_road01.tga", "TrackBarrier.tga", "TrackGravel.tga",
                                               "TrackRoadDetail.tga", "TrackSand.tga"}));
    // A copy, so the source behind the first two runs stays as it was.
    Json::Value other = source;
    other["seed"] = 6;
    const qxtools::track::GeneratedTrack moved = generate(other);
    for (const char* name : {"Small.bdae", "SmallCol.bdae", "SmallExtra.bdae", "Small.track"})
        EXPECT_FALSE(*moved.file(name) == *first.file(name)) << name;
    // the textures do not depend on the seed
    EXPECT_TRUE(*moved.file("LA_road01.tga") == *first.file("LA_road01.tga"));
}

// Checks the statistics against closed formulas, over cases that vary the point count and each
// segment count.
TEST(TrackGenerator, SizeParametersGiveTheirCounts) {
    const struct {
        uint32_t Points, Road, Verge, Wall;
    } cases[] = {{64, 1, 1, 1}, {200, 3, 2, 1}, {640, 3, 2, 2}, {1000, 5, 3, 3}, {300, 15, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Points) + " points, road " + std::to_string(c.Road) + ", verge " +
                     std::to_string(c.Verge) + ", wall " + std::to_string(c.Wall));
        const qxtools::track::TrackStats s = generate(plain(c.Points, c.Road, c.Verge, c.Wall)).Stats;
        EXPECT_EQ(s.CentrePoints, c.Points);
        // The loop is closed, so N points make N strips, not N - 1. Each strip has two triangles
        // per segment, across the road and the verge on both sides: 200 points, road 3 and verge 2
        // give 2 * 200 * 7 = 2800.
        EXPECT_EQ(s.FloorTriangles, 2 * c.Points * (c.Road + 2 * c.Verge));
        // One factor of two is for the triangles of a quad, the other for the walls on both sides:
        // 200 points with one wall segment give 800.
        EXPECT_EQ(s.WallTriangles, 2 * 2 * c.Points * c.Wall);
        EXPECT_EQ(s.RoadTriangles, 2 * c.Points * c.Road);
        // centre route, camera line, six start lines and two traffic lines
        EXPECT_EQ(s.NavLines, 10u);
        // Only a lower bound, since the scene also holds geometry besides the road.
        EXPECT_GT(s.SceneTriangles, s.RoadTriangles);
    }
}

// The sizes are held to ranges rather than exact values, so small changes to a sample description
// don't break the test, while a sample that grows or shrinks out of its class does.
TEST(TrackGenerator, SampleAndBenchmarkSizes) {
    const qxtools::track::TrackStats sample = generateSample("Alps").Stats;
    EXPECT_GE(sample.SceneTriangles, 15000u);
    EXPECT_LE(sample.SceneTriangles, 30000u);
    // One more than the ten lines of a plain loop.
    EXPECT_EQ(sample.NavLines, 11u);
    const qxtools::track::TrackStats bench = generateSample("Benchmark").Stats;
    EXPECT_GE(bench.FloorTriangles, 200000u);
    EXPECT_LE(bench.FloorTriangles, 210000u);
    EXPECT_GE(bench.WallTriangles, 45000u);
    EXPECT_LE(bench.WallTriangles, 55000u);
}

// Each description is passed through both stages, reading and generating, and must fail in one of
// them with a message that contains the expected fragment. A new rule of the generator is covered
// by adding a row.
TEST(TrackGenerator, BrokenDescriptionsAreRefusedWithTheirReason) {
    const struct {
        // Fields a row leaves out are left to the tool's defaults, so the refusal comes from what
        // the row spells out.
        const char* Json;
        // A fragment of the message, not all of it, so the surrounding wording may change.
        const char* Reason;
    } cases[] = {
        {R"({"colour": 1})", "unknown field \"colour\""},
        {R"({"road": {"texture": "asphalt"}})", "not a name of the road texture table"},
        {R"({"road": {"segments": 4}})", "road segments must be odd"},
        {R"({"points": 8})", "\"points\" must lie in"},
        {R"({"verge": {"surface": "lava"}})", "\"lava\" is not a surface"},
        {R"({"verge": {"surface": "killzone"}})", "is not a surface"},
        {R"({"verge": {"segments": 2, "kerb": 600, "width": 500}})", "kerb must be narrower"},
        {R"({"killzone": {"from": 0.5, "to": 0.4}})", "\"to\" must come after \"from\""},
        {R"({"elevation": [[0.5, 1], [0.2, 3]]})", "rising fractions"},
        {R"({"shape": {"radius": 3000, "controlPoints": 12, "irregularity": 0.6}, "points": 400})", "bends tighter"},
        {R"({"shape": {"points": [[0, 0], [20000, 0], [20000, 1500], [0, 1500]]}})", "tighter"},
        {R"({"shape": {"radius": 30000, "controlPoints": 8, "irregularity": 0.0}, "shortcut": {"from": 0.2, "to": 0.25}})",
         "the shortcut from 0.200 to 0.250 does not fit"},
        {R"({"objects": [{"type": 18, "at": "jump"}]})", "stands at the jump, which the track lacks"},
        {R"({"objects": [{"type": 1, "at": 0.5, "position": [0, 0, 0]}]})", "either \"position\" or \"at\""},
        {R"({"objects": [{"type": 10, "at": 0.5, "route": "shortcut"}]})", "stands on the side route, which the track lacks"},
        {R"({"objects": [{"type": 10, "at": "start", "route": "shortcut"}]})", "needs a fraction \"at\""},
        {R"({"objects": [{"type": 10, "at": 0.5, "route": "pit"}]})", "\"route\" names the side route"},
        {R"({"objects": [{"type": 1, "at": 0.5, "attributes": [["int", 1.5]]}]})", "attribute 0: kinds are"},
        {R"({"objects": [{"type": 300, "at": 0.5}]})", "\"type\" of 0 to 255"},
        {R"({"header": {"fog": "blue"}})", "a colour is"},
        {R"({"header": {"farDistances": [1, 2]}})", "must hold 12 values"},
        {R"({"effects": "missing.json"})", "missing.json"},
        {R"({"minimap": {"name": "map", "backdrop": [1, 2, 3]}})", "\"backdrop\" must be four numbers"},
        {R"({"minimap": {"name": "map", "backdrop": [1, 2, 3, 256]}})", "\"backdrop\" must be four numbers"},
        {R"({"minimap": {"name": "map", "backdrop": [1, 2.5, 3, 4]}})", "\"backdrop\" must be four numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        qxtools::track::TrackDescription description;
        qxtools::track::GeneratedTrack track;
        std::string error;
        const bool described = describe(parseJson(c.Json), "Broken", description, &error);
        // Generation is skipped once reading has failed, so error still holds the message of the
        // stage that refused.
        const bool made = described && qxtools::track::generateTrack(description, track, &error);
        EXPECT_FALSE(made);
        // An empty message fails here too, so a refusal without a reason isn't enough.
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
}

// Places objects at the start, middle and end of the side route and compares them with points
// computed directly from the layout's ribbon.
TEST(TrackGenerator, ObjectsOnTheSideRouteStandOnItsRibbon) {
    Json::Value source = parseJson(
        R"({"seed": 11, "shape": {"radius": 38000, "controlPoints": 12, "irregularity": 0.4}, "points": 640,
            "shortcut": {"halfWidth": 450}})");
    // The three rows cover both ends of the fraction range, the sideways and upward offsets, and
    // the turn towards the track's direction.
    source["objects"] = parseJson(R"([{"type": 10, "at": 0.0, "route": "shortcut"},
                                     {"type": 10, "at": 0.5, "route": "shortcut", "lateral": 200, "lift": 60},
                                     {"type": 10, "at": 1.0, "route": "shortcut", "faceTrack": true}])");
    qxtools::track::TrackDescription description;
    qxtools::track::TrackLayout layout;
    std::string error;
    ASSERT_TRUE(describe(source, "Side", description, &error)) << error;
    ASSERT_TRUE(qxtools::track::buildTrackLayout(description, layout, &error)) << error;
    // Must hold before the ribbon's points are indexed below; a layout without a side route gives
    // nothing to compare with.
    ASSERT_TRUE(layout.Shortcut.Present);
    TrackObjectList placed;
    ASSERT_TRUE(qxtools::track::placeTrackObjects(description, layout, placed, &error)) << error;
    ASSERT_EQ(placed.size(), 3u);
    const auto& ribbon = layout.Shortcut;
    const size_t n = ribbon.Points.size();
    // Sideways offset follows the ribbon's own side vector at that point, while lift is added to
    // the height alone. The tolerance of 0.01 leaves room for rounding to float: at coordinates
    // around 38000, neighbouring floats are about 0.004 apart.
    auto expectAt = [&](const TrackObject& o, size_t k, double lateral, double lift) {
        const qxtools::track::Vec3 p = ribbon.point(k, 0) + ribbon.Sides[k] * lateral;
        EXPECT_NEAR(o.m_position.X, p.x, 0.01);
        EXPECT_NEAR(o.m_position.Y, p.y + lift, 0.01);
        EXPECT_NEAR(o.m_position.Z, p.z, 0.01);
    };
    expectAt(*placed[0], 0, 0, 0);
    // A fraction selects the nearest ribbon point, counted over n - 1 steps: 41 points give index
    // 20, and 42 points give 20.5, which lround takes to 21.
    expectAt(*placed[1], static_cast<size_t>(std::lround(0.5 * static_cast<double>(n - 1))), 200, 60);
    expectAt(*placed[2], n - 1, 0, 0);
    // The last point has no successor, so its direction comes from the step that leads up to it.
    const qxtools::track::Vec3 d = ribbon.Points[n - 1] - ribbon.Points[n - 2];
    // The heading is in degrees, 0 along +Z and 90 along +X, which is why x comes first in atan2.
    // A step of (1, 0, 1) gives 45.
    EXPECT_NEAR(placed[2]->m_rotation.Y, std::atan2(d.x, d.z) * 180.0 / 3.14159265358979, 1e-3);
}

// Compares two routes to the same objects: placed directly from the layout, and read back from the
// bytes of the generated file. Writing the read list again must then reproduce those bytes.
TEST(TrackGenerator, ObjectListReadsBackThroughTheRecordReader) {
    const Json::Value source = smallTrack();
    const qxtools::track::GeneratedTrack track = generate(source);
    qxtools::track::TrackDescription description;
    qxtools::track::TrackLayout layout;
    std::string error;
    ASSERT_TRUE(describe(source, "Small", description, &error)) << error;
    ASSERT_TRUE(qxtools::track::buildTrackLayout(description, layout, &error)) << error;
    TrackObjectList placed;
    ASSERT_TRUE(qxtools::track::placeTrackObjects(description, layout, placed, &error)) << error;

    const std::string section = objectSection(*track.file("Small.track"));
    // The reader works on the bytes of section, which is declared first and so outlives it.
    auto file = qxtest::adopt(zorvik::io::createMemoryReadFile(section.data(), static_cast<s32>(section.size()), "s", false));
    TrackObjectList read;
    ASSERT_TRUE(ReadTrackObjects(file.get(), read));
    ASSERT_EQ(read.size(), placed.size());
    // With the count fixed, two empty lists cannot pass as equal.
    ASSERT_EQ(read.size(), 3u);
    for (size_t k = 0; k < read.size(); ++k) {
        SCOPED_TRACE(k);
        const TrackObject &a = *placed[k], &b = *read[k];
        EXPECT_EQ(a.m_type, b.m_type);
        EXPECT_EQ(a.m_name, b.m_name);
        // Compared exactly, without a tolerance: storing and reading must not change a single
        // float.
        EXPECT_EQ(a.m_position, b.m_position);
        EXPECT_EQ(a.m_rotation, b.m_rotation);
        EXPECT_EQ(a.m_scale, b.m_scale);
        EXPECT_EQ(a.m_orientation, b.m_orientation);
        // Fatal, because the inner loop uses one index for both attribute lists.
        ASSERT_EQ(a.m_attributes.size(), b.m_attributes.size());
        for (size_t i = 0; i < a.m_attributes.size(); ++i) {
            // Only kind and id are compared here; a few values are checked by hand below, and the
            // byte comparison at the end covers the attributes as written.
            EXPECT_EQ(a.m_attributes[i]->GetKind(), b.m_attributes[i]->GetKind());
            EXPECT_EQ(a.m_attributes[i]->m_id, b.m_attributes[i]->m_id);
        }
    }
    // the jump trigger stands on the ramp's lip; the boost keeps its given place, turn and id
    EXPECT_NEAR(read[1]->m_position.Y, layout.surfacePoint(layout.JumpLip * layout.Spacing, 0).y, 0.01);
    EXPECT_EQ(read[2]->m_position, zorvik::core::vector3df(1.f, 2.f, 3.f));
    // A quarter turn about Y: the quaternion's Y is the sine of half the angle, sin 45° =
    // 0.7071068.
    EXPECT_NEAR(read[2]->m_orientation.Y, 0.7071068f, 1e-6f);
    EXPECT_EQ(read[2]->GetAttribute(0)->m_id, 9);
    // The cast does not check the kind, so this line relies on the sample giving object 2 a float
    // as its first attribute; likewise the next line needs a string at index 2 of object 0.
    EXPECT_EQ(static_cast<const AttributeFloat*>(read[2]->GetAttribute(0))->m_value, 2.5f);
    EXPECT_EQ(static_cast<const AttributeString*>(read[0]->GetAttribute(2))->m_value, "AMB");
    // write -> read -> write is byte-equal
    zorvik::io::CMemoryWriteFile again;
    ASSERT_TRUE(WriteTrackObjects(&again, read));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.getData()), static_cast<size_t>(again.getSize())), section);
}

using TrackTextures = EngineFixture;

// Passes the generated textures to the engine's own image loader from memory, so no file has to be
// written.
TEST_F(TrackTextures, TexturesAreImagesTheEngineReads) {
    const qxtools::track::GeneratedTrack track = generate(smallTrack());
    for (const auto& f : track.Files) {
        // The length test comes first because size() - 4 would wrap around for a shorter name and
        // substr would throw.
        if (f.first.size() < 4 || f.first.substr(f.first.size() - 4) != ".tga") continue;
        SCOPED_TRACE(f.first);
        auto file = qxtest::adopt(zorvik::io::createMemoryReadFile(f.second.data(), static_cast<s32>(f.second.size()),
                                                                   f.first.c_str(), false));
        auto image = qxtest::adopt(Driver->getTextureManager()->createImageFromFile(file.get()));
        // Fatal, since the size checks below dereference the image.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getDimension().Width, 128u);
        EXPECT_EQ(image->getDimension().Height, 128u);
    }
}

// Alpha counts as well, so transparent black and opaque black are different colours here.
bool same(const zorvik::video::SColor& a, const zorvik::video::SColor& b) {
    return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue() &&
           a.getAlpha() == b.getAlpha();
}

// The second screen's map: the road's light band on the backdrop colour, transparent black
// without one.
TEST_F(TrackTextures, TheMapsRoadLiesOnItsBackdrop) {
    // Backdrop is a piece of JSON that starts with its own comma, so it can be spliced in before
    // the closing brace; Off is the colour expected away from the road.
    const struct {
        const char* Backdrop;
        zorvik::video::SColor Off;
    } rows[] = {{"", zorvik::video::SColor(0, 0, 0, 0)},
                {R"(, "backdrop": [16, 24, 40, 150])", zorvik::video::SColor(16, 24, 40, 150)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Backdrop);
        Json::Value source = smallTrack();
        source["minimap"] = parseJson(std::string(R"({"name": "map", "scale": 60000)") + row.Backdrop + "}");
        const qxtools::track::GeneratedTrack track = generate(source);
        // The map's file name is the description's map name with "_hr.tga" added.
        const auto found = std::find_if(track.Files.begin(), track.Files.end(),
                                        [](const auto& f) { return f.first == "map_hr.tga"; });
        // Must stop the test, since the end iterator may not be dereferenced.
        ASSERT_NE(found, track.Files.end());
        auto file = qxtest::adopt(zorvik::io::createMemoryReadFile(found->second.data(),
                                                                   static_cast<s32>(found->second.size()), "map_hr.tga", false));
        auto image = qxtest::adopt(Driver->getTextureManager()->createImageFromFile(file.get()));
        ASSERT_TRUE(image);
        // The scan below runs over 256 columns, so a narrower image must not get that far.
        ASSERT_EQ(image->getDimension().Width, 256u);
        const zorvik::video::SColor corner = image->getPixel(0, 0);
        EXPECT_TRUE(same(corner, row.Off)) << "a corner is off the road: " << corner.getRed() << " "
                                              << corner.getGreen() << " " << corner.getBlue() << " " << corner.getAlpha();
        // Counts pixels that match the band's colour exactly, so blended edge pixels are left out.
        // The limit of 200 is about 0.3 percent of the 65536 pixels: enough to show that a band
        // was drawn, without fixing its shape.
        int road = 0;
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x) road += same(image->getPixel(x, y), zorvik::video::SColor(235, 235, 225, 255));
        EXPECT_GT(road, 200) << "the road's band";
    }
}

} // namespace track_generator_test
