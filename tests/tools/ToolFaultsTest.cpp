// The tools end with a status that says they failed, and a message naming the fault, on the
// inputs that once made them abort or report success: JSON nested past the readers' limit,
// movies that are no movies, descriptions without their header.
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tool_faults_test {

std::string tool(const std::string& name) { return qxtest::binaryDir() + "/tools/" + name; }

struct ToolRun {
    std::string name;
    std::vector<std::string> argv;
    int status;
    std::string message; // part of what the tool prints
};

void expectRuns(const std::vector<ToolRun>& runs) {
    for (const ToolRun& r : runs) {
        SCOPED_TRACE(r.name);
        const qxtest::HelperRun run = qxtest::runHelper(r.argv);
        EXPECT_EQ(run.status, r.status) << run.output;
        EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
    }
}

// Every command of the content tool that reads a JSON description refuses one nested 100,000
// levels deep with exit status 1 (none aborts).
TEST(ToolFaults, TheContentToolRefusesJsonNestedPastItsLimit) {
    qxtest::TempDir tmp;
    const std::string deep = tmp.file("deep.json");
    qxtest::writeFileBytes(deep, std::string(100000, '[') + std::string(100000, ']'));
    qxtest::writeFileBytes(tmp.file("open.json"), std::string(1005, '['));
    const std::string out = tmp.file("out");
    const std::string qxcontent = tool("qxcontent");
    const std::string limit = "deeper than 1000 levels";
    std::vector<ToolRun> runs;
    const std::string tracks = qxtest::sourceDir() + "/content/tracks";
    for (const char* command : {"effects", "scene", "heightmap", "batches", "zdn", "track", "cars", "texture",
                                "bitmapfont", "soundbank", "enginesounds", "song", "onlineconf", "menu"})
        runs.push_back({command, {qxcontent, command, deep, out}, 1, limit});
    runs.push_back({"xmlscene", {qxcontent, "xmlscene", deep, tmp.path().string(), out}, 1, limit});
    runs.push_back({"career", {qxcontent, "career", deep, out, "--tracks", tracks}, 1, limit});
    runs.push_back({"bitmapfont, brackets left open", {qxcontent, "bitmapfont", tmp.file("open.json"), out}, 1, limit});
    runs.push_back({"career, brackets left open", {qxcontent, "career", tmp.file("open.json"), out, "--tracks", tracks},
                    1, limit});
    // A track description of the career's track folder nested past the limit.
    std::filesystem::create_directories(tmp.file("tracks"));
    qxtest::writeFileBytes(tmp.file("tracks") + "/Alps.json", std::string(5000, '['));
    runs.push_back({"career, a track nested deep",
                    {qxcontent, "career", tmp.file("open.json"), out, "--tracks", tmp.file("tracks")}, 1, limit});
    expectRuns(runs);
}

// A compressed movie whose data is junk has no frame size to play; a plain one cut inside it
// neither; a description without its movie line builds nothing.
TEST(ToolFaults, TheMovieToolsFailOnWhatIsNoMovie) {
    qxtest::TempDir tmp;
    const std::string junk = tmp.file("junk.swf"), cut = tmp.file("cut.swf"), headless = tmp.file("headless.txt");
    std::string bytes = "CWS\x0A";
    bytes += std::string("\xE8\x03\x00\x00", 4); // 1000 bytes declared
    for (int i = 0; i < 64; ++i) bytes += static_cast<char>(0x5A ^ (i * 37));
    qxtest::writeFileBytes(junk, bytes);
    qxtest::writeFileBytes(cut, std::string("FWS\x08\x20\x00\x00\x00\x78\x00", 10));
    qxtest::writeFileBytes(headless, "background 102030\nframe\n");
    const std::string notAMovie = "its frame size, rate and count cannot be read";
    expectRuns({
        {"swfplay, junk inside", {tool("swfplay"), junk}, 1, notAMovie + " (the compressed data is damaged"},
        {"swfrun, junk inside", {tool("swfrun"), junk}, 1, notAMovie},
        {"swfplay, cut in the frame size", {tool("swfplay"), cut}, 1, notAMovie},
        {"swfcache, junk inside", {tool("swfcache"), "write", junk}, 1, "is not a movie"},
        {"swfrun, no movie line", {tool("swfrun"), headless}, 1, "line 1: the description must begin with its movie line"},
        {"swfmake, no movie line", {tool("swfmake"), "build", headless, tmp.file("x.swf")}, 1,
         "line 1: the description must begin with its movie line"},
    });
}

} // namespace tool_faults_test
