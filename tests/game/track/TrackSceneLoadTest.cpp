// The track scene's loading rules that need no loaded track: the dependency list of the track
// archive, the texture step's count, the track model's file name.
#include "support/TestSupport.h"

#include "track/TrackScene.h"

#include "IReadFile.h"
#include "ZipBuilder.h"

#include <boost/intrusive_ptr.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace track_scene_load_test {

using namespace zorvik;

std::vector<std::string> readArchive(const std::vector<qxtools::ZipMemberEntry>& members) {
    std::string bytes;
    std::string error;
    EXPECT_TRUE(qxtools::buildZip(members, bytes, &error)) << error;
    boost::intrusive_ptr<io::IReadFile> file(
        io::createMemoryReadFile(bytes.data(), static_cast<s32>(bytes.size()), "Alps.bdae", false), false);
    return ReadTrackDependencies(file.get());
}

TEST(TrackSceneLoad, DependencyListKeepsTgaLinesOfAtMost511Characters) {
    const std::string exact = std::string(507, 'a') + ".tga";
    const std::string longer = std::string(600, 'b') + ".tga";
    struct Row {
        const char* what;
        std::string text;
        bool deflate;
        std::vector<std::string> names;
    };
    const std::vector<Row> rows = {
        {"crlf lines", "road.tga\r\nreadme\r\nsky.PVRTC4.tga\r\n", false, {"road.tga", "sky.PVRTC4.tga"}},
        {"deflated, no final newline", "a.tga\nb.tga", true, {"a.tga", "b.tga"}},
        {"exactly 511", exact + "\n" + exact, false, {exact, exact}},
        // The 512th character starts the next line; only the piece holding ".tga" is kept.
        {"longer", longer + "\nz.tga", false, {std::string(89, 'b') + ".tga", "z.tga"}},
        {"empty", "", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        qxtools::ZipMemberEntry member{"dependancies.txt", row.text};
        member.deflate = row.deflate;
        EXPECT_EQ(readArchive({{"scene.bin", "x"}, member}), row.names);
    }
    // No member, or no archive at all: an empty list.
    EXPECT_TRUE(readArchive({{"other.txt", "a.tga"}}).empty());
    const std::string plain = "a.tga\n";
    boost::intrusive_ptr<io::IReadFile> file(
        io::createMemoryReadFile(plain.data(), static_cast<s32>(plain.size()), "Alps.bdae", false), false);
    EXPECT_TRUE(ReadTrackDependencies(file.get()).empty());
    EXPECT_TRUE(ReadTrackDependencies(static_cast<io::IReadFile*>(nullptr)).empty());
}

TEST(TrackSceneLoad, TextureStepTakesOneCallPerNamePlusOne) {
    for (int n : {0, 1, 4}) {
        SCOPED_TRACE(n);
        TrackScene scene(0);
        for (int i = 0; i < n; ++i) scene.m_dependencyNames.emplace_back(("t" + std::to_string(i) + ".tga").c_str());
        int calls = 1;
        while (!scene.PreloadNextTexture()) ++calls;
        EXPECT_EQ(calls, n + 1);
        EXPECT_EQ(scene.m_nextDependency, n);
    }
}

TEST(TrackSceneLoad, HighResolutionModelNameExceptOnTrackSix) {
    struct Row {
        std::string base;
        bool highRes;
        int track;
        std::string name;
    };
    const Row rows[] = {
        {"Alps", false, 0, "Alps.bdae"},
        {"Alps", true, 0, "IPAD2a_Alps.bdae"},
        {"tracks/Havana", true, 3, "tracks/IPAD2a_Havana.bdae"},
        {"tracks/Monaco", true, 6, "tracks/Monaco.bdae"},
    };
    for (const Row& row : rows) EXPECT_EQ(TrackScene::TrackModelFileName(row.base, row.highRes, row.track), row.name);
}

} // namespace track_scene_load_test
