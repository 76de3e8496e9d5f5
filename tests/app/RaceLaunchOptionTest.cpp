// The launcher's race options: the track a --race value names, the fixed frame step, the race's
// opponents and seed, and the developers' keys.
#include "app/LaunchArgs.h"
#include "core/DebugKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace race_launch_option_test {

// A row without --race and a row with a bare --race differ: the first leaves raceTrack at -1, the
// second sets it to 0. Index 11 is accepted and 12 refused, which pins the upper end of the range.
TEST(RaceLaunchOption, RaceNamesATrackByIndexOrName) {
    struct Row {
        std::vector<std::string> words;
        bool ok;
        int track;
    };
    const Row rows[] = {
        {{"--race", "0"}, true, 0},
        {{"--race", "11"}, true, 11},
        {{"--race", "alps"}, true, 0},
        {{"--race", "NewYork"}, true, 9},
        // No value: the first sample track; the next option is read as an option.
        {{"--race"}, true, 0},
        {{"--race", "--headless"}, true, 0},
        {{"--race", "12"}, false, -1},
        {{"--race", "Atlantis"}, false, -1},
        {{"--race", "-1"}, false, -1},
        {{}, true, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.empty() ? std::string("none") : row.words.back());
        // Fresh options for each row keep a track read from one row from passing for the result of
        // the next.
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(row.words, options), row.ok);
        // The track column counts for accepted words alone; the -1 in the refused rows is a filler
        // that is not compared.
        if (row.ok) EXPECT_EQ(options.raceTrack, row.track);
    }
}

TEST(RaceLaunchOption, FrameStepTakesOneToAThousandMs) {
    struct Row {
        const char* value;
        bool ok;
        int ms;
    };
    // Both ends of the range are inclusive: 1 and 1000 pass, while their neighbours 0 and 1001 are
    // refused, as is text that is no number.
    const Row rows[] = {{"33", true, 33}, {"1", true, 1}, {"1000", true, 1000}, {"0", false, 0}, {"1001", false, 0},
                        {"x", false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords({"--frame-ms", row.value}, options), row.ok);
        if (row.ok) EXPECT_EQ(options.frameMs, row.ms);
    }
}

TEST(RaceLaunchOption, OpponentsSeedDigestFileAndMenus) {
    struct Row {
        std::vector<std::string> words;
        bool ok;
        int opponents;
        long long seed;
        int track; // the race the run starts
    };
    // In accepted rows -1 under opponents or seed means the option was not given, so 0 stays a
    // real value for both. The seed spans the unsigned 32-bit range: 4294967295 passes and
    // 4294967296 is refused, so the field has to be wider than 32 bits. Refused rows carry zeros
    // that are not compared.
    const Row rows[] = {
        // The plain run races on the first sample track against five opponents.
        {{}, true, -1, -1, 0},
        {{"--opponents", "0"}, true, 0, -1, 0},
        {{"--opponents", "5", "--race", "3"}, true, 5, -1, 3},
        {{"--opponents", "6"}, false, 0, 0, 0},
        {{"--opponents", "-1"}, false, 0, 0, 0},
        {{"--opponents"}, false, 0, 0, 0},
        {{"--seed", "0"}, true, -1, 0, 0},
        {{"--seed", "4294967295"}, true, -1, 4294967295LL, 0},
        {{"--seed", "4294967296"}, false, 0, 0, 0},
        {{"--seed", "-3"}, false, 0, 0, 0},
        {{"--seed", "12ab"}, false, 0, 0, 0},
        {{"--menus"}, true, -1, -1, -1},
        {{"--menus", "--race", "1"}, false, 0, 0, 0},
        {{"--state-hash", ""}, false, 0, 0, 0},
        {{"--state-hash"}, false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        std::string name;
        for (const std::string& w : row.words) name += w + " ";
        SCOPED_TRACE(name);
        app::LaunchOptions options;
        EXPECT_EQ(parseLaunchWords(row.words, options), row.ok);
        // After a refusal nothing is promised about the options, so the remaining checks are
        // skipped.
        if (!row.ok) continue;
        EXPECT_EQ(options.opponents, row.opponents);
        EXPECT_EQ(options.seed, row.seed);
        // This asks for the race the run starts, not the parsed raceTrack: without words raceTrack
        // is -1, yet the started track is 0. With --menus no race starts and the answer is -1.
        EXPECT_EQ(app::launchedRaceTrack(options), row.track);
    }
    app::LaunchOptions options;
    ASSERT_TRUE(parseLaunchWords({"--state-hash", "digests.txt"}, options));
    EXPECT_EQ(options.stateHashPath, "digests.txt");
}

TEST(RaceLaunchOption, TheDebugKeysAreOffUnlessAsked) {
    app::LaunchOptions plain;
    ASSERT_TRUE(parseLaunchWords({"--menus"}, plain));
    EXPECT_FALSE(plain.debugKeys);
    app::LaunchOptions asked;
    ASSERT_TRUE(parseLaunchWords({"--debug-keys", "--race", "2"}, asked));
    EXPECT_TRUE(asked.debugKeys);
    EXPECT_EQ(app::launchedRaceTrack(asked), 2);
    // The parser fills the options object alone; the global flag must still be off even after
    // --debug-keys was accepted.
    EXPECT_FALSE(DebugKeysEnabled()) << "parsing sets no game state";
}

} // namespace race_launch_option_test
