// A game against a program on its peer broker's port that is no broker: it takes the game's
// connections and then says nothing, never reads, or sends its welcome one byte a second. The
// player hosts a Bluetooth game three times, once against each; every time the game tells the
// player the stand-in is not answering, the menus go on, and no frame waits for the program: the
// game's own verbose log names every frame over 100 ms with its length, and none named from the
// first host press to the last message is longer than kBoundMs.
#include "support/HelperProcess.h"
#include "support/HostileBroker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace hostile_broker_game_test {

// The lines of the run's log from the first line holding `from` to the last line holding `to`.
std::string between(const std::string& out, const std::string& from, const std::string& to) {
    const size_t start = out.find(from);
    const size_t end = out.rfind(to);
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    return out.substr(start, out.find('\n', end) - start);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A frame of the sanitizer build under llvmpipe that changes a menu page takes up to about 110 ms
// on an idle machine, and a loaded CI machine makes that several times longer: the bound is
// generous, yet far below the 3 s the opening may take, which a frame waiting for it would show.
constexpr long kBoundMs = 1000;

TEST(HostileBrokerGame, ASilentDeafOrTricklingBrokerIsToldToThePlayerAndNoFrameWaitsForIt) {
    qxtest::HostileBroker hostile(
        {qxtest::HostileBroker::Silent, qxtest::HostileBroker::NeverReads, qxtest::HostileBroker::Trickle});
    ASSERT_GT(hostile.Port(), 0);
    qxtest::TempDir tmp;
    const std::string outFile = tmp.file("stdout.txt");
    qxtest::HelperOptions io;
    io.out = outFile;
    io.err = outFile;
    // The tablet row without the double resolution, as the other flows of the menus.
    const pid_t game = qxtest::startHelper({qxtest::binaryDir() + "/app/quorvex",
                                            "--headless",
                                            "--verbose",
                                            "--menus",
                                            "--frame-ms",
                                            "33",
                                            "--frames",
                                            "20000",
                                            "--screensize",
                                            "480x320",
                                            "--device-model",
                                            "11",
                                            "--data-dir",
                                            qxtest::binaryDir() + "/content",
                                            "--documents-dir",
                                            tmp.file("docs"),
                                            "--script",
                                            qxtest::sourceDir() + "/tests/app/scripts/hostile-broker.txt",
                                            "--peer-broker-port",
                                            std::to_string(hostile.Port())},
                                           io);
    ASSERT_GT(game, 0);
    const int status = qxtest::waitHelper(game);
    const std::string out = qxtest::readFileBytes(outFile);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("ran out"), std::string::npos) << out;

    // The game took a link to each mode (the reachability probes, which send nothing, aside).
    EXPECT_EQ(hostile.Links(), 3);
    // Multiplayer 290 in Italian, the language the script's first tap picks.
    const std::string shown = "menu_multiplayer Multi_menu.error shows \"Il sostituto del Bluetooth non risponde.\"";
    EXPECT_EQ(count(out, shown), 3u) << out;
    // The script's mark before the first host press: the error panel is hidden yet.
    const std::string mark = "menu_multiplayer Multi_menu.error shows nothing: it is hidden";
    const std::string hostile_time = between(out, mark, shown);
    ASSERT_FALSE(hostile_time.empty()) << out;
    // Every frame of that time: its update (the game, its menus and its network) and the gap from
    // the frame before (drawing included).
    const std::regex slow("slow frame (\\d+): (\\d+) ms since the last, its update (\\d+) ms");
    for (std::sregex_iterator it(hostile_time.begin(), hostile_time.end(), slow), end; it != end; ++it) {
        const long gap = std::stol((*it)[2]);
        const long update = std::stol((*it)[3]);
        EXPECT_LE(std::max(gap, update), kBoundMs) << "frame " << (*it)[1] << ": " << gap << " ms, its update " << update << " ms";
    }
    // The menus went on after the last message: the script's last presses took the player back.
    EXPECT_NE(out.find("state 11 -> 5"), std::string::npos) << out;
}

} // namespace hostile_broker_game_test
