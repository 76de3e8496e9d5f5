// The game program's own runs, headless under the test build: the race the plain run starts
// (here one lap against two opponents) ends by itself with its results on standard output and
// draws its frames, and a seed makes the race world's digests repeat.
#include "game/core/FramePng.h"

#include "game/profile/StoreTestSupport.h"

#include "CarPackWriter.h"
#include "platform/device/Documents.h"
#include "profile/SaveFile.h"
#include "profile/StoreLedger.h"
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace game_run_test {

struct GameRun {
    int status = -1;
    std::string out; // standard output
};

// A game program started: its process and the file its standard output goes to.
struct Started {
    pid_t pid = -1;
    std::string outFile;
};

// Starts the game program with the sample content, a documents folder of its own and a small
// off-screen screen on the default device row, as the plain run races, plus args.
// The documents folder is the run's own, or that of the run named docs (a relaunch).
Started startGame(const qxtest::TempDir& tmp, const std::string& name, std::vector<std::string> args,
                  const std::string& docs = "") {
    std::vector<std::string> words = {qxtest::binaryDir() + "/app/quorvex", "--headless", "--verbose", "--data-dir",
                                      qxtest::binaryDir() + "/content", "--documents-dir",
                                      tmp.file((docs.empty() ? name : docs) + "-docs"),
                                      "--screensize", "96x64"};
    words.insert(words.end(), args.begin(), args.end());
    Started started;
    started.outFile = tmp.file(name + "-stdout.txt");
    qxtest::HelperOptions io;
    io.out = started.outFile;
    // The verbose run's engine log, kept beside its output.
    io.err = tmp.file(name + "-stderr.txt");
    started.pid = qxtest::startHelper(words, io);
    if (started.pid < 0) ADD_FAILURE() << "cannot start " << words[0];
    return started;
}

// Waits for a started game to end.
GameRun finishGame(const Started& started) {
    GameRun run;
    if (started.pid <= 0) return run;
    run.status = qxtest::waitHelper(started.pid);
    if (run.status < 0) return run;
    run.out = qxtest::readFileBytes(started.outFile);
    return run;
}

// The first of the steps ("from>to") that the run's state changes do not go through in this
// order; empty when they go through all of them.
std::string firstMissingStep(const std::string& out, const std::vector<std::string>& steps) {
    std::vector<std::string> changes;
    const std::regex change("quorvex: state (\\d+) -> (\\d+)\n");
    for (std::sregex_iterator it(out.begin(), out.end(), change), end; it != end; ++it)
        changes.push_back((*it)[1].str() + ">" + (*it)[2].str());
    auto at = changes.begin();
    for (const std::string& step : steps) {
        at = std::find(at, changes.end(), step);
        if (at == changes.end()) return step;
    }
    return {};
}

// What a written frame shows.
struct FrameLook {
    int index = 0;
    double variance = 0.0; // of the grey level over the whole frame
    double roadShare = 0.0; // share of the lower half in the road's colour
};

// The sample track's road is a grey of about (92, 92, 98) before light and fog; drawn, it stays a
// dull grey: channels close together, neither dark nor bright.
bool roadColour(const unsigned char* p) {
    const int r = p[0], g = p[1], b = p[2];
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    return hi - lo <= 24 && lo >= 50 && hi <= 170;
}

std::vector<FrameLook> lookAtFrames(const std::string& folder) {
    std::vector<FrameLook> out;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        unsigned w = 0, h = 0;
        const std::vector<unsigned char> px = qxtest::readPngRgb(file.string(), w, h);
        if (px.empty() || w == 0 || h == 0) {
            ADD_FAILURE() << "unreadable frame " << file;
            continue;
        }
        FrameLook look;
        look.index = std::stoi(file.stem().string().substr(5));
        double sum = 0, sum2 = 0;
        size_t road = 0;
        const size_t count = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = &px[i * 3];
            const double grey = (p[0] + p[1] + p[2]) / 3.0;
            sum += grey;
            sum2 += grey * grey;
            if (i / w >= h / 2 && roadColour(p)) ++road;
        }
        look.variance = sum2 / count - (sum / count) * (sum / count);
        look.roadShare = static_cast<double>(road) / static_cast<double>(count - count / 2);
        out.push_back(look);
    }
    return out;
}

// A frame with less grey-level variance than this is blank (one colour, or nearly).
constexpr double kBlankVariance = 20.0;
// The road covers at least this share of the lower half of a race frame.
constexpr double kRoadShare = 0.05;

TEST(GameRun, AShortRaceEndsWithItsResultsAndDrawsTheRace) {
    qxtest::TempDir tmp;
    const std::string frames = tmp.file("frames");
    const GameRun run = finishGame(startGame(tmp, "race", {"--laps", "1", "--opponents", "2", "--frame-dir", frames}));
    ASSERT_EQ(run.status, 0) << run.out;

    // "quorvex: results: 1. car 2 01:01.23, 2. car 0 (player) 01:02.34, 3. car 1 out after 0 laps"
    std::smatch line;
    ASSERT_TRUE(std::regex_search(run.out, line, std::regex("quorvex: results: ([^\n]*)\n"))) << run.out;
    const std::string results = line[1];
    const std::regex entry(R"((\d)\. car (\d)( \(player\))? (?:(\d\d):(\d\d)\.(\d\d)|out after (\d) laps))");
    std::set<int> cars;
    int place = 0, lastTimeMs = -1, finishedCars = 0;
    for (auto it = std::sregex_iterator(results.begin(), results.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        EXPECT_EQ(std::stoi(m[1]), ++place) << results;
        const int car = std::stoi(m[2]);
        cars.insert(car);
        EXPECT_EQ(m[3].matched, car == 0) << "the player's car is marked: " << results;
        if (m[4].matched) {
            // Finished cars come first, in the order of their times.
            EXPECT_EQ(finishedCars, place - 1) << results;
            ++finishedCars;
            const int ms = std::stoi(m[4]) * 60000 + std::stoi(m[5]) * 1000 + std::stoi(m[6]) * 10;
            EXPECT_GT(ms, 10000) << results;
            EXPECT_GE(ms, lastTimeMs) << results;
            lastTimeMs = ms;
        }
    }
    EXPECT_EQ(place, 3) << results;
    EXPECT_EQ(cars, (std::set<int>{0, 1, 2})) << results;
    // A race of the plain run ends when the player's car (on its own driver headless) finishes.
    EXPECT_NE(results.find("(player) "), std::string::npos);
    EXPECT_EQ(results.find("(player) out"), std::string::npos) << results;
    EXPECT_NE(run.out.find("quorvex: race over, rank"), std::string::npos) << run.out;

    // Frames every 60th and the finish's: after the load, none is blank and the road shows in the
    // lower half.
    const std::vector<FrameLook> looks = lookAtFrames(frames);
    ASSERT_GT(looks.size(), 40u) << "a lap takes thousands of frames";
    // Every 60th, the finish's and, last, the results page's.
    int offGrid = 0;
    for (size_t i = 0; i + 1 < looks.size(); ++i) offGrid += looks[i].index % 60 != 0;
    EXPECT_LE(offGrid, 1) << "only the finish's frame is off the 60-frame grid";
    // The outro and the results page follow the finish before the run ends.
    EXPECT_NE(run.out.find("quorvex: results page shown, place "), std::string::npos) << run.out;
    const auto drawn = std::find_if(looks.begin(), looks.end(),
                                    [](const FrameLook& l) { return l.variance > kBlankVariance; });
    ASSERT_NE(drawn, looks.end()) << "no frame shows anything";
    EXPECT_LT(drawn->index, 600) << "the race shows within the first frames";
    int withRoad = 0, raceFrames = 0;
    for (auto it = drawn; it != looks.end(); ++it) {
        ++raceFrames;
        EXPECT_GT(it->variance, kBlankVariance) << "frame " << it->index << " is blank";
        if (it->roadShare >= kRoadShare) ++withRoad;
    }
    EXPECT_GE(withRoad * 10, raceFrames * 9) << withRoad << " of " << raceFrames << " race frames show the road";
    EXPECT_GT(looks.back().variance, kBlankVariance) << "the results page is drawn";
}

// The portal's trophy file cannot be written (a folder stands in its place): the race's new
// trophies are told by the game's alert and by the launcher's line, the folder is left alone, and
// the profile is saved as always.
TEST(GameRunSaves, AFailedTrophyFileWriteIsToldByItsAlertAndTheLaunchersLine) {
    qxtest::TempDir tmp;
    const std::string trophyFile = tmp.file("trophy-docs") + "/trophy.sav";
    std::filesystem::create_directories(trophyFile);
    const GameRun run = finishGame(startGame(tmp, "trophy", {"--laps", "1", "--opponents", "0"}));
    ASSERT_EQ(run.status, 0) << run.out;
    std::smatch won;
    ASSERT_TRUE(std::regex_search(run.out, won, std::regex(R"(quorvex: race over, rank 1 of 1, [^\n]*, ([1-9]\d*) trophies won)")))
        << "a solo race won is a trophy: " << run.out;
    const std::string reason = "cannot read " + trophyFile + ": Is a directory";
    const size_t alert = run.out.find("Trophy not saved: Your new trophy could not be saved (" + reason + ")");
    EXPECT_NE(alert, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Trophy not saved:", alert + 1), std::string::npos) << "told once: " << run.out;
    EXPECT_NE(run.out.find("quorvex: trophy not saved (" + reason + "); the trophy file keeps the trophies saved before"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("quorvex: profile kept 1 races finished (1 won)"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_directory(trophyFile));
}

// The plain run's fixed seed races alike twice, frame by frame; another seed races otherwise. The
// three runs go side by side.
TEST(GameRunSeeds, OneSeedGivesTheSameStateDigestsAndAnotherSeedOthers) {
    qxtest::TempDir tmp;
    const struct {
        const char* name;
        std::vector<std::string> seed;
    } runs[] = {{"first", {}}, {"second", {}}, {"other", {"--seed", "7"}}};
    std::vector<Started> started;
    for (const auto& r : runs) {
        std::vector<std::string> args = {"--laps", "1", "--opponents", "2", "--frames", "520", "--frame-every",
                                         "100000", "--frame-dir", tmp.file(std::string(r.name) + "-frames"),
                                         "--state-hash", tmp.file(std::string(r.name) + ".txt")};
        args.insert(args.end(), r.seed.begin(), r.seed.end());
        started.push_back(startGame(tmp, r.name, args));
    }
    std::vector<std::string> digests;
    for (size_t i = 0; i < started.size(); ++i) {
        const GameRun run = finishGame(started[i]);
        EXPECT_EQ(run.status, 0) << runs[i].name << ": " << run.out;
        digests.push_back(qxtest::readFileBytes(tmp.file(std::string(runs[i].name) + ".txt")));
    }
    const std::string& first = digests[0];
    // One digest a line, one line a frame from the countdown on.
    const auto lines = std::count(first.begin(), first.end(), '\n');
    EXPECT_GT(lines, 400);
    EXPECT_TRUE(std::regex_match(first, std::regex("([0-9a-f]{16}\n)+"))) << first.substr(0, 200);
    EXPECT_EQ(first, digests[1]);
    EXPECT_EQ(std::count(digests[2].begin(), digests[2].end(), '\n'), lines);
    EXPECT_NE(first, digests[2]);
}

// The run of the README: the menus, pressed through by the headless pilot (language, splash, the
// showroom's close-up, next car and the way back, quick race, race), lead into a race that ends
// with its results and a saved profile.
TEST(GameRunMenus, ThePilotPressesThroughTheMenusIntoARaceThatEndsWithItsResults) {
    qxtest::TempDir tmp;
    const std::string frames = tmp.file("frames");
    const GameRun run = finishGame(startGame(tmp, "menus", {"--menus", "--laps", "1", "--frame-dir", frames}));
    ASSERT_EQ(run.status, 0) << run.out;
    size_t at = 0;
    for (const char* press : {"state 36, btn_lang_en", "state 4, btn_splash", "state 5, btnGarage",
                              "state 33, a car on its stand", "state 34, btn_next_vehicle", "state 34, btn_back",
                              "state 33, btn_back", "state 5, btnQuickRace", "state 35, btn_race"}) {
        const size_t found = run.out.find(std::string("quorvex: menus: ") + press + " pressed", at);
        ASSERT_NE(found, std::string::npos) << "pressed in order: " << press << "\n" << run.out;
        at = found;
    }
    std::smatch line;
    const std::string afterRace = run.out.substr(at);
    ASSERT_TRUE(std::regex_search(afterRace, line, std::regex("quorvex: results: ([^\n]*)\n"))) << run.out;
    const std::string results = line[1];
    EXPECT_TRUE(std::regex_search(results, std::regex(R"(\d\. car 0 \(player\) \d\d:\d\d\.\d\d)"))) << results;
    EXPECT_NE(afterRace.find("quorvex: race over, rank"), std::string::npos) << run.out;
    EXPECT_NE(afterRace.find("quorvex: profile kept 1 races finished"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(tmp.file("menus-docs") + "/profile1.sav"));

    // The menus and the race are drawn: after the load no frame is blank, the last one neither.
    const std::vector<FrameLook> looks = lookAtFrames(frames);
    ASSERT_GT(looks.size(), 20u);
    const auto drawn = std::find_if(looks.begin(), looks.end(),
                                    [](const FrameLook& l) { return l.variance > kBlankVariance; });
    ASSERT_NE(drawn, looks.end()) << "no frame shows anything";
    EXPECT_LT(drawn->index, 120) << "the menus show within the first frames";
    int blank = 0;
    for (auto it = drawn; it != looks.end(); ++it)
        if (it->variance <= kBlankVariance) ++blank;
    EXPECT_LE(blank * 20, static_cast<int>(looks.end() - drawn)) << blank << " blank frames";
    EXPECT_GT(looks.back().variance, kBlankVariance) << "the finish is drawn";
}

// A save file of the run's documents folder read back through the profile loader.
Profile readProfile(const std::string& path) {
    Profile profile;
    const std::string bytes = qxtest::readFileBytes(path);
    const profilesave::ReadResult read = profilesave::ReadFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                               bytes.size(), profile, {});
    EXPECT_TRUE(read.ok) << path << ": " << read.error;
    return profile;
}

// Whether a frame of the 480 x 320 race shows the touch controls' pedals: the accelerator
// (btn_pedal, 384, 216, 88 x 96 of the description, 30a040 at alpha c0) green and the brake
// (btn_pedal_brake, 300, 236, 70 x 76, a03030 at alpha c0) red over whatever lies beneath, darker
// while held. The hud's tablet movie shows a description's y at 8/9 of the screen's.
bool touchPedalsShown(const std::string& file) {
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> px = qxtest::readPngRgb(file, w, h);
    if (px.empty() || w < 472 || h < 312) return false;
    // The share of a box's inner pixels whose channel `main` stands out of the other two.
    auto tinted = [&](int x0, int y0, int x1, int y1, int main) {
        size_t hits = 0, all = 0;
        for (int y = y0 + 2; y < y1 - 2; ++y)
            for (int x = x0 + 2; x < x1 - 2; ++x, ++all) {
                const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                const int c = p[main], o1 = p[(main + 1) % 3], o2 = p[(main + 2) % 3];
                if (c >= 60 && c - o1 >= 30 && c - o2 >= 30) ++hits;
            }
        return all ? static_cast<double>(hits) / static_cast<double>(all) : 0.0;
    };
    return tinted(384, 216, 472, 312, 1) > 0.8 && tinted(300, 236, 370, 312, 0) > 0.8;
}

// The share of the pixels of a frame's rectangle (rows from the top) within 12 of a colour.
double colourShareIn(const std::string& file, int x0, int y0, int x1, int y1, int r, int g, int b) {
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> px = qxtest::readPngRgb(file, w, h);
    if (px.empty() || x1 > static_cast<int>(w) || y1 > static_cast<int>(h)) return 0.0;
    size_t near = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            if (std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12) ++near;
        }
    return static_cast<double>(near) / static_cast<double>((x1 - x0) * (y1 - y0));
}

// The main road, played by tests/app/scripts/main-road.txt with the player's touches and keys: the
// splash screen, the quick race, the race pages from the preview to the outro, the summary and the
// main menu again; the profile keeps the race.
TEST(GameRunMainRoad, TheScriptedPlayerRacesFromTheMenusToASavedProfile) {
    qxtest::TempDir tmp;
    const std::string frames = tmp.file("frames");
    const char* oldLang = std::getenv("LANG");
    const std::string savedLang = oldLang ? oldLang : "";
    setenv("LANG", "en_GB.UTF-8", 1);
    const Started started =
        startGame(tmp, "road", {"--menus", "--debug-keys", "--screensize", "480x320", "--frame-ms", "33", "--frames",
                                "20000", "--frame-dir", frames, "--frame-every", "10", "--script",
                                qxtest::sourceDir() + "/tests/app/scripts/main-road.txt"});
    if (oldLang) setenv("LANG", savedLang.c_str(), 1);
    else unsetenv("LANG");
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;

    // The states in the order they were entered.
    const std::vector<std::string> road = {"4>5",   "5>9",   "9>38",  "38>40", "40>41",
                                           "41>42", "42>48", "48>53", "53>9"};
    ASSERT_EQ(firstMissingStep(run.out, road), "") << "the road goes through every step\n" << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;

    // The race's total as the run printed it at the race's end.
    std::smatch total;
    ASSERT_TRUE(std::regex_search(run.out, total, std::regex("quorvex: race total (-?\\d+), money (-?\\d+)\n")))
        << run.out;
    const int raceTotal = std::stoi(total[1].str());
    EXPECT_GT(raceTotal, 0) << "first place pays";

    // The profile: one race finished, the first event completed with its stars, the money changed
    // by exactly the race's total, the copy equal to the save.
    const std::string docs = tmp.file("road-docs");
    const Profile start = readProfile(docs + "/profileInit.sav");
    const Profile saved = readProfile(docs + "/profile1.sav");
    EXPECT_EQ(saved.m_racesFinished, 1);
    EXPECT_EQ(saved.m_racesFirst, 1) << "the HUD's W key (a developers' key) wins the race";
    EXPECT_EQ(saved.m_money - start.m_money, raceTotal);
    EXPECT_EQ(std::stoi(total[2].str()), saved.m_money) << "nothing after the race's end changes the money";
    auto eventEntry = [](const Profile& profile, int32_t id) -> const EventSaveEntry* {
        for (const EventSaveEntry& entry : profile.m_eventArray)
            if (entry.m_eventId == id) return &entry;
        return nullptr;
    };
    const EventSaveEntry* first = eventEntry(saved, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_state, 4) << "event 0 completed";
    EXPECT_GE(first->m_stars, 1);
    ASSERT_NE(eventEntry(start, 0), nullptr);
    EXPECT_NE(eventEntry(start, 0)->m_state, 4);
    EXPECT_EQ(eventEntry(start, 0)->m_stars, 0);
    EXPECT_EQ(qxtest::readFileBytes(docs + "/profile1.bak"), qxtest::readFileBytes(docs + "/profile1.sav"));

    // A frame after the race shows the summary's event panel (302040 at 40, 16, 400 x 150): its
    // middle band, which keeps the panel's own colour, beside the texts on both sides.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(frames))
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 50u);
    size_t summary = files.size();
    for (size_t i = 0; i < files.size() && summary == files.size(); ++i)
        if (colourShareIn(files[i], 44, 95, 58, 130, 0x30, 0x20, 0x40) > 0.9 &&
            colourShareIn(files[i], 422, 95, 436, 130, 0x30, 0x20, 0x40) > 0.9)
            summary = i;
    EXPECT_LT(summary, files.size()) << "no frame shows the summary";
    // The race is driven by touch: its frames show the touch controls.
    EXPECT_GT(std::count_if(files.begin(), files.end(), touchPedalsShown), 10);
}

// The race of --race has the developers' keys of a race reached through the menus: W, pressed
// by tests/app/scripts/race-debug-keys.txt once the race runs, wins it for the player's car; the
// same keys without --debug-keys leave the race to run on.
TEST(GameRunKeys, TheDebugKeysWinTheRaceOfRaceOnlyWhenAskedFor) {
    qxtest::TempDir tmp;
    const std::string script = qxtest::sourceDir() + "/tests/app/scripts/race-debug-keys.txt";
    const Started asked = startGame(tmp, "asked", {"--race", "--debug-keys", "--frame-ms", "33", "--frames", "3000",
                                                   "--script", script});
    const Started plain = startGame(tmp, "plain", {"--race", "--frame-ms", "33", "--frames", "600", "--script", script});
    const GameRun run = finishGame(asked);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(quorvex: results: 1\. car 0 \(player\))"))) << run.out;
    EXPECT_NE(run.out.find("results page shown, place 1"), std::string::npos) << run.out;
    const GameRun without = finishGame(plain);
    EXPECT_EQ(without.out.find("quorvex: results:"), std::string::npos) << without.out;
    EXPECT_NE(without.out.find("the race had not ended when the run stopped"), std::string::npos) << without.out;
}

// A race played on the keys by tests/app/scripts/key-race.txt: the keys alone take it from the
// track preview through the tutorial's pages and the countdown into the race, its pause menu (by
// Page Up, then by Esc) and its end; the frames show the tutorial's page, the countdown's figures
// and the pause menu each time, and the touch controls of the tapped menus only until the first
// key. On the tablet row without the double resolution (11): the same pages and head-up display
// as the default row, without its large bloom target.
TEST(GameRunKeys, TheKeysPlayThePreviewTutorialCountdownAndPauseMenu) {
    qxtest::TempDir tmp;
    const std::string frames = tmp.file("frames");
    const char* oldLang = std::getenv("LANG");
    const std::string savedLang = oldLang ? oldLang : "";
    setenv("LANG", "en_GB.UTF-8", 1);
    const Started started =
        startGame(tmp, "keys", {"--menus", "--debug-keys", "--screensize", "480x320", "--device-model", "11", "--frame-ms", "33", "--frames", "8000",
                                "--frame-dir", frames, "--frame-every", "4", "--script",
                                qxtest::sourceDir() + "/tests/app/scripts/key-race.txt"});
    if (oldLang) setenv("LANG", savedLang.c_str(), 1);
    else unsetenv("LANG");
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"5>35", "35>38", "38>40", "40>41", "41>42", "42>48"}), "")
        << "the keys go through every step\n" << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(quorvex: results: 1\. car 0 \(player\))"))) << run.out;

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(frames))
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    // The menus were tapped: the preview shows the touch controls until the first key, and from
    // then on (the tutorial, the countdown, the race) no frame shows them.
    int tutorial = 0, countdown = 0, pause = 0, pauses = 0, touchBefore = 0, touchAfter = 0;
    bool pausedBefore = false;
    for (const std::string& file : files) {
        // The tutorial's panel title (f0c040) in its box; the hud's tablet movie shows a
        // description's y at 8/9 of the screen's.
        if (colourShareIn(file, 160, 52, 320, 72, 0xf0, 0xc0, 0x40) > 0.02) ++tutorial;
        if (touchPedalsShown(file)) ++(tutorial == 0 ? touchBefore : touchAfter);
        // The countdown's figure (ffd040) in its box (176, 88, 128 x 100).
        if (colourShareIn(file, 176, 78, 304, 167, 0xff, 0xd0, 0x40) > 0.02) ++countdown;
        // The pause menu's restart (c0a030 at 160, 120) and return (806040 at 160, 208) buttons
        // (resume has the keys' focus), on its own 480 x 320 stage: beside their captions, in the
        // band of their shading that keeps their own colour (a half to four fifths of the height).
        const bool paused = colourShareIn(file, 164, 139, 200, 147, 0xc0, 0xa0, 0x30) > 0.9 &&
                            colourShareIn(file, 290, 227, 316, 235, 0x80, 0x60, 0x40) > 0.9;
        if (paused) ++pause;
        if (paused && !pausedBefore) ++pauses;
        pausedBefore = paused;
    }
    EXPECT_GE(tutorial, 10) << "the tutorial's pages show";
    EXPECT_GE(countdown, 10) << "the countdown's figures show";
    EXPECT_GE(pause, 10) << "the pause menu shows, nothing over its buttons";
    EXPECT_EQ(pauses, 2) << "Page Up and Esc each open the pause menu, and close it";
    EXPECT_GT(touchBefore, 0) << "the taps' touch controls show in the preview";
    EXPECT_EQ(touchAfter, 0) << "no frame after the first key shows the touch controls";
}

// The main menu's HUD buttons i and O, tapped by tests/app/scripts/menu-pages.txt where the
// screen shows them: the information screen opens and its X closes it, then the options open.
TEST(GameRunMenuPages, TheScriptedTapsOnTheMenusButtonsOpenTheirScreens) {
    qxtest::TempDir tmp;
    const Started started =
        startGame(tmp, "pages", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "1500",
                                 "--script", qxtest::sourceDir() + "/tests/app/scripts/menu-pages.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>37", "37>5", "5>21"}), "")
        << "the taps go through every step\n" << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
}

// The menus by the keys alone, played by tests/app/scripts/menu-keys.txt: the first-language
// and splash screens, the main menu into the career screen and back, and quitting, asked first
// and answered by the keys, ends the run in order before its last frame. Of its two trips to the
// background only the one after the language was chosen schedules launch reminders.
TEST(GameRunMenuKeys, TheKeysLeadThroughTheMenusAndQuitAfterAsking) {
    qxtest::TempDir tmp;
    // The player consented to reminders in an earlier run.
    std::filesystem::create_directories(tmp.file("keys-docs"));
    qxtest::writeFileBytes(tmp.file("keys-docs") + "/user_defaults", "localNotificationsAcceptedByUser=1\n");
    const Started started =
        startGame(tmp, "keys", {"--menus", "--debug-keys", "--screensize", "480x320", "--frame-ms", "33", "--frames", "3000",
                                "--notifications", "on", "--script",
                                qxtest::sourceDir() + "/tests/app/scripts/menu-keys.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>36", "36>4", "4>5", "5>9", "9>5"}), "")
        << "the keys go through every step\n" << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    // Asked twice: cancelled by Esc, then quit by Return.
    EXPECT_NE(run.out.find("quorvex: alert 1: Quit: Quit the game? [Cancel|Quit]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quorvex: alert 1 answered with button 0 (Cancel)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quorvex: alert 2 answered with button 1 (Quit)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quorvex: done"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("quorvex: state 9 -> 38"), std::string::npos) << "no key started a race";
    // The profile is saved as at any end of the game.
    EXPECT_TRUE(std::filesystem::exists(tmp.file("keys-docs") + "/profile1.sav"));
    // Six reminders from the main menu's trip; none from the first-language screen's (the
    // consent is not even asked there).
    const std::string log = qxtest::readFileBytes(tmp.file("keys-stderr.txt"));
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("NotificationsManager: scheduleLaunchReminder: time = "), 6u) << log;
    EXPECT_EQ(count("areLocalNotificationsAcceptedByUser"), 1u) << log;
}

// The store road, tapped by tests/app/scripts/store-stars.txt with the local store and the loopback
// store server: from the main menu to the store page, the first star pack bought and delivered once
// (the profile's extra stars, the ledger), the unlocks screen shown and left again.
TEST(GameRunStore, TheScriptedPlayerBuysAStarPackAndSeesTheUnlocks) {
    qxtest::TempDir tmp;
    store_test::StoreTestServer server;
    const Started started =
        startGame(tmp, "store", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "2400",
                                 "--store", "local", "--store-server", server.Base(), "--script",
                                 qxtest::sourceDir() + "/tests/app/scripts/store-stars.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    // The skip button goes back to the store page the purchase was made on.
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>22", "22>51", "51>22"}), "")
        << "the taps go through every step\n" << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;

    // The pack's stars, once; the copy equal to the save.
    const std::string docs = tmp.file("store-docs");
    const Profile start = readProfile(docs + "/profileInit.sav");
    const Profile saved = readProfile(docs + "/profile1.sav");
    EXPECT_EQ(saved.m_extraStars - start.m_extraStars, 10);
    EXPECT_STREQ(saved.m_pendingItemId, "0");
    EXPECT_EQ(qxtest::readFileBytes(docs + "/profile1.bak"), qxtest::readFileBytes(docs + "/profile1.sav"));

    // The ledger holds the one purchase, delivered; the server heard of it.
    const std::string oldDocs = platform::device::documentsPath();
    platform::device::setDocumentsPath(docs);
    StoreLedger ledger;
    std::string error;
    const bool loaded = ledger.Load(&error);
    platform::device::setDocumentsPath(oldDocs);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(ledger.Entries().size(), 1u);
    EXPECT_EQ(ledger.Entries()[0].productId, "qx.starpack.10");
    EXPECT_TRUE(ledger.Entries()[0].delivered);
    EXPECT_GE(server.Count("consumablelist"), 1u);
    std::vector<std::string> recorded;
    for (const auto& request : server.Requests())
        if (store_test::FormField(request.body, "action") == "online_transaction")
            recorded.push_back(store_test::FormField(request.body, "content"));
    EXPECT_EQ(recorded, std::vector<std::string>{"qx.starpack.10"});
}

// The multiplayer screen's text fields, typed into by tests/app/scripts/text-fields.txt: a new
// name refused for its blank (the alert, then the old name back) and then made with the box's
// editing keys, a user name cut at its 15 bytes and a secret password; the new name is saved with
// the profile and no typed secret reaches the output.
TEST(GameRunTextFields, TheScriptedPlayerTypesANameAUserNameAndAPassword) {
    qxtest::TempDir tmp;
    const Started started =
        startGame(tmp, "typing", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "3000",
                                  "--script", qxtest::sourceDir() + "/tests/app/scripts/text-fields.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>11", "11>5"}), "") << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    // The three boxes in order, each closed again; the refusal in the first.
    std::vector<std::string> boxes;
    for (std::size_t at = run.out.find("quorvex: text entry "); at != std::string::npos;
         at = run.out.find("quorvex: text entry ", at + 1))
        boxes.push_back(run.out.substr(at + 20, run.out.find('\n', at) - at - 20));
    EXPECT_EQ(boxes, (std::vector<std::string>{"opened (kind 0)", "closed", "opened (kind 0)", "closed",
                                               "opened (kind 1)", "closed"}))
        << run.out;
    EXPECT_NE(run.out.find("quorvex: alert 1: Invalid name:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quorvex: alert 1 answered with button 0"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("s3cret_pw"), std::string::npos) << "the password stays out of the output";

    const Profile saved = readProfile(tmp.file("typing-docs") + "/profile1.sav");
    EXPECT_STREQ(saved.m_playerName, "XRider_9Z");
}

// The main menu's store buttons, tapped by tests/app/scripts/store-buttons.txt: the store button,
// the add-money and the add-stars buttons each open the store page.
TEST(GameRunStore, TheMainMenusStoreButtonsOpenTheStorePage) {
    qxtest::TempDir tmp;
    const Started started =
        startGame(tmp, "shop", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "2400",
                                "--script", qxtest::sourceDir() + "/tests/app/scripts/store-buttons.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>22", "22>5", "5>22", "22>5", "5>22"}), "") << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
}

// The demo of buying: the local store with no store server lists its own packs and delivers a
// bought pack at once from its own local receipt.
TEST(GameRunStore, TheLocalStoreAloneListsAndDeliversFromItsOwnReceipt) {
    qxtest::TempDir tmp;
    const Started started =
        startGame(tmp, "alone", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "2400",
                                 "--store", "local", "--script",
                                 qxtest::sourceDir() + "/tests/app/scripts/store-stars.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>22", "22>51", "51>22"}), "") << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    const std::string docs = tmp.file("alone-docs");
    const Profile start = readProfile(docs + "/profileInit.sav");
    const Profile saved = readProfile(docs + "/profile1.sav");
    EXPECT_EQ(saved.m_extraStars - start.m_extraStars, 10);
    const std::string oldDocs = platform::device::documentsPath();
    platform::device::setDocumentsPath(docs);
    StoreLedger ledger;
    std::string error;
    const bool loaded = ledger.Load(&error);
    platform::device::setDocumentsPath(oldDocs);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(ledger.Entries().size(), 1u);
    EXPECT_EQ(ledger.Entries()[0].productId, "qx.starpack.10");
    EXPECT_TRUE(ledger.Entries()[0].delivered);
}

// A store purchase's alert closed by Return, played by tests/app/scripts/store-alert-return.txt
// with the local store: the key that answers the alert is the alert's, press and release, so
// neither the store page nor the main menu's Career button behind it is pressed; the store page
// stays until its own close button goes back to the main menu.
TEST(GameRunStore, ReturnOnAPurchasesAlertReachesNoPageBehindIt) {
    qxtest::TempDir tmp;
    const Started started =
        startGame(tmp, "alert", {"--menus", "--screensize", "480x320", "--device-model", "11", "--frame-ms", "33",
                                 "--frames", "2400", "--store", "local", "--script",
                                 qxtest::sourceDir() + "/tests/app/scripts/store-alert-return.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    std::smatch alert;
    ASSERT_TRUE(std::regex_search(run.out, alert, std::regex(R"(quorvex: alert (\d+): [^\n]*is yours\. Enjoy!)"))) << run.out;
    EXPECT_NE(run.out.find("quorvex: alert " + alert[1].str() + " answered with button 0"), std::string::npos) << run.out;
    // From the main menu on, the store page and back: no other page came between.
    std::vector<std::string> changes;
    const std::regex change("quorvex: state (\\d+) -> (\\d+)\n");
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), change), end; it != end; ++it)
        changes.push_back((*it)[1].str() + ">" + (*it)[2].str());
    const auto menu = std::find(changes.begin(), changes.end(), "4>5");
    ASSERT_NE(menu, changes.end()) << run.out;
    EXPECT_EQ(std::vector<std::string>(menu, changes.end()), (std::vector<std::string>{"4>5", "5>22", "22>5"})) << run.out;
}

// What the run's "show" lines say a text field of a movie showed, in the order shown.
std::vector<std::string> shownTexts(const std::string& out, const std::string& field) {
    std::vector<std::string> texts;
    const std::string prefix = "quorvex: " + field + " shows \"";
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
        const size_t start = at + prefix.size();
        texts.push_back(out.substr(start, out.find("\"\n", start) - start));
    }
    return texts;
}

// An amount as the menus write it ("100,398"): its digits.
int64_t amountOf(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stoll(digits);
}

// The money of the profile the run loaded, from its log line; -1 without one.
int64_t loadedMoney(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(quorvex: profile \S+ loaded \(version \d+, play time \d+ s, money (-?\d+)\))")))
        return -1;
    return std::stoll(m[1]);
}

// Waits until the started game has written the text to its output, or has ended.
bool waitForOutput(const Started& started, const std::string& text) {
    for (;;) {
        const bool gone = qxtest::processGone(started.pid);
        if (qxtest::readFileBytes(started.outFile).find(text) != std::string::npos) return true;
        if (gone) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Three launches on one documents folder, each ended another way: what the menus showed when the
// game quit is what the next launch loads and shows. The first run leaves a quick race midway and
// buys three packs in a row from the local store, then quits by its question; the second sees
// them all (the kits' pack owned), buys Pocket Money again and closes the window in the middle of
// a quick race; the third keeps that race's money, wins the career's first event and reads the
// career's completion on the career page and the main menu (one figure) and the event's stars (the
// race's), then is ended by SIGTERM in the middle of another race, whose money the disk keeps.
TEST(GameRunProgressAddsUp, WhatTheMenusShowWhenTheGameQuitsIsWhatTheNextLaunchLoads) {
    qxtest::TempDir tmp;
    const std::string scripts = qxtest::sourceDir() + "/tests/app/scripts/";
    const std::vector<std::string> common = {"--menus", "--screensize", "480x320", "--device-model", "11",
                                             "--frame-ms", "33", "--store", "local"};
    auto args = [&](std::vector<std::string> more) {
        std::vector<std::string> all = common;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string money = "main_menu_2d_hud top_bar.money_value";
    const std::string stars = "main_menu_2d_hud top_bar.stars_value";
    const std::string kitsPack = "AStore special_column.special_pack2.pack_quantity";

    // First run: the quit question.
    const GameRun first = finishGame(
        startGame(tmp, "first", args({"--frames", "9000", "--script", scripts + "progress-quit-prompt.txt"})));
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_EQ(first.out.find("waitstate"), std::string::npos) << first.out;
    ASSERT_EQ(firstMissingStep(first.out, {"5>35", "41>42", "42>5", "5>22", "22>51", "51>22", "22>5"}), "") << first.out;
    const std::vector<std::string> firstMoney = shownTexts(first.out, money);
    ASSERT_EQ(firstMoney.size(), 3u) << first.out;
    EXPECT_GT(amountOf(firstMoney[1]), amountOf(firstMoney[0])) << "the race paid as it ran";
    EXPECT_EQ(amountOf(firstMoney[2]), amountOf(firstMoney[1]) + 50000) << "Pocket Money";
    ASSERT_EQ(shownTexts(first.out, stars).size(), 1u);
    const std::string firstStars = shownTexts(first.out, stars)[0];
    EXPECT_EQ(amountOf(firstStars), 10) << "Handful of Stars";
    EXPECT_EQ(shownTexts(first.out, kitsPack), std::vector<std::string>{"Owned"}) << "All Tuning Kits, just bought";
    EXPECT_NE(first.out.find("quorvex: alert 5 answered with button 1 (Quit)"), std::string::npos) << first.out;

    // Second run: what the first showed, then the window closed in a race.
    const Started secondRun =
        startGame(tmp, "second", args({"--frames", "9000", "--script", scripts + "progress-window-close.txt"}), "first");
    const GameRun second = finishGame(secondRun);
    ASSERT_EQ(second.status, 0) << second.out;
    ASSERT_EQ(second.out.find("waitstate"), std::string::npos) << second.out;
    EXPECT_EQ(loadedMoney(second.out), amountOf(firstMoney[2])) << second.out;
    const std::vector<std::string> secondMoney = shownTexts(second.out, money);
    ASSERT_EQ(secondMoney.size(), 2u) << second.out;
    EXPECT_EQ(secondMoney[0], firstMoney[2]);
    EXPECT_EQ(shownTexts(second.out, stars), std::vector<std::string>{firstStars});
    EXPECT_EQ(shownTexts(second.out, kitsPack), std::vector<std::string>{"Owned"}) << "the kits are the profile's";
    EXPECT_NE(second.out.find("Store: You already have everything in All Tuning Kits."), std::string::npos) << second.out;
    EXPECT_EQ(amountOf(secondMoney[1]), amountOf(secondMoney[0]) + 50000) << "a consumable pack buys every time";
    ASSERT_FALSE(shownTexts(second.out, "hud hud.hud_playerLap").empty()) << "closed in the race";

    // Third run: the race's money kept; the career; ended by SIGTERM in a race.
    const Started thirdRun = startGame(
        tmp, "third",
        {"--menus", "--debug-keys", "--screensize", "480x320", "--device-model", "11", "--frame-ms", "33", "--frames",
         "20000", "--script", scripts + "progress-career-sigterm.txt"},
        "first");
    ASSERT_TRUE(waitForOutput(thirdRun, "quorvex: hud hud.hud_playerLap shows")) << qxtest::readFileBytes(thirdRun.outFile);
    ::kill(thirdRun.pid, SIGTERM);
    const GameRun third = finishGame(thirdRun);
    EXPECT_EQ(third.status, 0) << third.out;
    ASSERT_EQ(third.out.find("waitstate"), std::string::npos) << third.out;
    const std::vector<std::string> thirdMoney = shownTexts(third.out, money);
    ASSERT_EQ(thirdMoney.size(), 2u) << third.out;
    EXPECT_GT(loadedMoney(third.out), amountOf(secondMoney[1])) << "the money of the race the window closed on";
    EXPECT_EQ(amountOf(thirdMoney[0]), loadedMoney(third.out)) << third.out;
    // One completion figure: the career page's text holds the main menu's.
    const std::vector<std::string> page = shownTexts(third.out, "career_mode_menu completion");
    const std::vector<std::string> menu = shownTexts(third.out, "main_menu career_panel.career_value");
    ASSERT_EQ(page.size(), 1u) << third.out;
    ASSERT_EQ(menu.size(), 1u) << third.out;
    EXPECT_GT(amountOf(menu[0]), 0) << "the event is completed";
    EXPECT_TRUE(page[0].size() > menu[0].size() && page[0].compare(page[0].size() - menu[0].size(), menu[0].size(), menu[0]) == 0)
        << page[0] << " / " << menu[0];
    // The event's stars are the race's.
    std::smatch recorded;
    const std::string log = qxtest::readFileBytes(tmp.file("third-stderr.txt"));
    ASSERT_TRUE(std::regex_search(log, recorded, std::regex(R"(race recorded: (\d+) stars)"))) << log;
    EXPECT_EQ(shownTexts(third.out, "career_mode_menu details.stars"), std::vector<std::string>{recorded[1].str()});
    // SIGTERM in the middle of a race: what the next launch loads keeps the race's money so far.
    const Profile saved = readProfile(tmp.file("first-docs") + "/profile1.sav");
    EXPECT_GT(saved.m_money, amountOf(thirdMoney[1])) << "the race's money before SIGTERM";
    for (const ItemSaveEntry& kit : saved.m_tuningKitArray) EXPECT_NE(kit.m_state, 0) << "every kit, bought";
    EXPECT_EQ(qxtest::readFileBytes(tmp.file("first-docs") + "/profile1.bak"),
              qxtest::readFileBytes(tmp.file("first-docs") + "/profile1.sav"));
}

// A documents folder with the profile a first run leaves (the first-language screen answered,
// the splash, the main menu), then changed by `change` and saved back as the game keeps it (the
// save and its copy).
std::string preparedDocuments(const qxtest::TempDir& tmp, const std::string& name,
                              const std::function<void(Profile&)>& change) {
    const std::string script = tmp.file(name + "-first.txt");
    {
        std::ofstream out(script);
        // Return shows the focus on the first language, English, and presses it.
        out << "0 waitstate 36 3000\n30 key 13 1\n32 key 13 0\n40 key 13 1\n42 key 13 0\n0 waitstate 4 3000\n"
               "60 touch 0 240 160\n64 touch 2 240 160\n0 waitstate 5 3000\n30 quit\n";
    }
    const GameRun first = finishGame(
        startGame(tmp, name, {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "2000", "--script", script}));
    EXPECT_EQ(first.status, 0) << first.out;
    const std::string docs = tmp.file(name + "-docs");
    Profile profile = readProfile(docs + "/profile1.sav");
    change(profile);
    const std::vector<uint8_t> bytes = profilesave::BuildFile(profile);
    for (const char* file : {"/profile1.sav", "/profile1.bak"}) {
        std::ofstream out(docs + file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return docs;
}

const CarSaveEntry* savedCar(const Profile& profile, int32_t id) {
    for (const CarSaveEntry& car : profile.m_carArray)
        if (car.m_carId == id) return &car;
    return nullptr;
}

// The sample catalogue as the content step writes it (prices and figures by car index = id).
const qxtools::CarCatalogue& sampleCars() {
    static const qxtools::CarCatalogue catalogue = [] {
        qxtools::CarCatalogue c;
        std::string error;
        EXPECT_TRUE(qxtools::expandCarsDescription(qxtest::sourceDir() + "/content/cars/Cars.json", c, &error)) << error;
        return c;
    }();
    return catalogue;
}
int32_t carParam(int32_t id, int n) { return sampleCars().cars[static_cast<size_t>(id)].params[n]; }

// The figures the menus show for a sample car, as "top speed, acceleration, a third figure, ..."
// in the order of the line the game logs: speeds in the unit, the time with two decimals.
std::string speedText(int32_t kmh, bool miles) {
    return std::to_string(miles ? static_cast<int32_t>(kmh * 0.621371) : kmh) + (miles ? " mph" : " km/h");
}
std::string hundredthsText(int32_t v, const char* unit) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d.%02d %s", v / 100, v % 100, unit);
    return buffer;
}

// The unlocked-car screen's Buy, played by tests/app/scripts/unlock-buy.txt on a profile with
// 60,000 and miles: the star pack's unlocks show the cars it opened with their model's figures in
// miles; Buy without the money brings the store's prompt with what is missing and buys nothing; Buy
// with it pays, owns and saves the car, which the main menu then shows among the owned cars.
TEST(UnlockedCarProgressAddsUp, TheUnlockScreensBuyBuysTheCarAndTheNextLaunchHasIt) {
    qxtest::TempDir tmp;
    const std::string docs = preparedDocuments(tmp, "unlock", [](Profile& p) {
        p.m_money = 60000;
        p.SetUnitsKmh(1);
    });
    const Started started =
        startGame(tmp, "unlock", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "3000", "--store",
                                  "local", "--script", qxtest::sourceDir() + "/tests/app/scripts/unlock-buy.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>22", "22>51", "51>22", "22>5"}), "") << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    const std::string log = qxtest::readFileBytes(tmp.file("unlock-stderr.txt"));

    // The pack's stars open cars 1, 2 and 4; the screen shows the first two, each with its own
    // model's top speed, acceleration time (0-60 mph), grip and nitro speed.
    const int32_t dear = 1, cheap = 2;
    using namespace carfiles;
    for (int32_t id : {dear, cheap}) {
        SCOPED_TRACE("car " + std::to_string(id));
        const std::string figures = speedText(carParam(id, kParamFigures + kStatTopSpeed), true) + ", " +
                                    hundredthsText(carParam(id, kParamAcceleration60Mph), "s") + ", " +
                                    hundredthsText(carParam(id, kParamFigures + kStatGrip), "g") + ", " +
                                    speedText(carParam(id, kParamFigures + kStatNitroSpeed), true);
        EXPECT_NE(log.find("GP_Unlocks: car " + std::to_string(id) + ", "), std::string::npos) << log;
        EXPECT_NE(log.find(": " + figures + " ("), std::string::npos) << figures << "\n" << log;
    }
    ASSERT_GT(carParam(dear, kParamPrice), 60000);
    ASSERT_LT(carParam(cheap, kParamPrice), 60000);
    // Too little money: the store's prompt tells what is missing (the money must pass the price).
    const std::string shortBy = "You are " + std::to_string(carParam(dear, kParamPrice) - 60000 + 1) + " short.";
    EXPECT_NE(run.out.find(shortBy), std::string::npos) << run.out;
    EXPECT_NE(log.find("GP_Unlocks: car " + std::to_string(cheap) + " bought for " +
                       std::to_string(carParam(cheap, kParamPrice))),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("GP_Unlocks: car " + std::to_string(dear) + " bought"), std::string::npos);
    // The main menu steps through the owned cars to the one bought.
    EXPECT_NE(log.find("menus: car panel: car " + std::to_string(cheap) + ", "), std::string::npos) << log;

    // What the next launch loads: the car owned, its price paid, the dear car still for sale.
    const Profile saved = readProfile(docs + "/profile1.sav");
    EXPECT_EQ(saved.m_money, 60000 - carParam(cheap, kParamPrice));
    ASSERT_NE(savedCar(saved, cheap), nullptr);
    EXPECT_EQ(savedCar(saved, cheap)->m_state, 3);
    ASSERT_NE(savedCar(saved, dear), nullptr);
    EXPECT_EQ(savedCar(saved, dear)->m_state, 2);
    EXPECT_EQ(qxtest::readFileBytes(docs + "/profile1.bak"), qxtest::readFileBytes(docs + "/profile1.sav"));
}

// The car set-up, played by tests/app/scripts/garage-buy.txt on a profile with 400,000 and kit 1's
// first level open: the set-up shows the owned car's figures in km/h; in its tuning shop a locked
// level says what opens it (the career event, the store's pack) and what it costs, and its
// alert's second button opens the store; the open level is bought and fitted. Race! with a car the
// player does not own says so and offers to buy it or go back: Back changes nothing, Buy and race
// buys it and the race starts; for a locked car it says the stars it opens at and offers them.
TEST(CarSetupGameRun, TuningLevelsSayWhatOpensThemAndRaceOffersToBuyTheCar) {
    qxtest::TempDir tmp;
    const std::string docs = preparedDocuments(tmp, "garage", [](Profile& p) {
        p.m_money = 400000;
        p.SetUnitsKmh(0);
        for (ItemSaveEntry& kit : p.m_tuningKitArray)
            if (kit.m_itemIndex == 3) kit.m_state = 2;
        // The car after the owned one in the garage's order is open (not owned); the next locked.
        for (CarSaveEntry& car : p.m_carArray)
            if (car.m_carId == 38) car.m_state = 2;
    });
    const Started started =
        startGame(tmp, "garage", {"--menus", "--screensize", "480x320", "--frame-ms", "33", "--frames", "4000",
                                  "--script", qxtest::sourceDir() + "/tests/app/scripts/garage-buy.txt"});
    const GameRun run = finishGame(started);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(firstMissingStep(run.out, {"4>5", "5>35", "35>13", "13>14", "14>17", "17>22", "22>17", "17>14", "14>38"}),
              "")
        << run.out;
    EXPECT_EQ(run.out.find("waitstate"), std::string::npos) << run.out;
    const std::string log = qxtest::readFileBytes(tmp.file("garage-stderr.txt"));
    using namespace carfiles;

    // The owned car first (42): its figures in km/h on the set-up's panel.
    const int32_t owned = 42;
    const std::string figures = speedText(carParam(owned, kParamFigures + kStatTopSpeed), false) + ", " +
                                hundredthsText(carParam(owned, kParamFigures + kStatAcceleration), "s") + ", " +
                                speedText(carParam(owned, kParamFigures + kStatNitroSpeed), false) + ", " +
                                hundredthsText(carParam(owned, kParamFigures + kStatGrip), "g");
    EXPECT_NE(log.find("menus: car panel: car 42, "), std::string::npos) << log;
    EXPECT_NE(log.find(": " + figures), std::string::npos) << figures << "\n" << log;

    // The locked level's alert: the sample career's third event opens kit 0's first level.
    std::smatch lock;
    ASSERT_TRUE(std::regex_search(run.out, lock, std::regex("quorvex: alert \\d+: Engine, Level 1: locked: ([^\\[]*)\\[Close\\|Open the store\\]")))
        << run.out;
    EXPECT_NE(lock[1].str().find("It opens when you complete this career event: "), std::string::npos) << lock[1];
    EXPECT_NE(lock[1].str().find("in the store opens every level at once."), std::string::npos) << lock[1];
    EXPECT_NE(lock[1].str().find("Once open, it costs $500 for this car."), std::string::npos) << lock[1];

    // Race! with the next car, open but not owned: asked twice (Back changes nothing), bought once.
    const int32_t next = 38, locked = 29;
    const std::string asked = "Not your car yet: You do not own the ";
    const std::string offer = " to race it, or go back and choose one of your cars. [Back|Buy and race]";
    const size_t first = run.out.find(asked);
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(asked, first + 1), std::string::npos) << "asked again after Back\n" << run.out;
    EXPECT_NE(run.out.find(offer), std::string::npos) << run.out;
    // A locked car needs its stars first: the alert says how many, and its second button brings
    // the store's stars prompt.
    const std::string stars = " opens at " + std::to_string(carParam(locked, kParamStarsNeeded)) + " stars; you have 0.";
    EXPECT_NE(run.out.find(stars), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[Back|Get stars]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("You need " + std::to_string(carParam(locked, kParamStarsNeeded)) + " more stars."),
              std::string::npos)
        << run.out;

    const Profile saved = readProfile(docs + "/profile1.sav");
    ASSERT_NE(savedCar(saved, next), nullptr);
    EXPECT_EQ(savedCar(saved, next)->m_state, 3);
    EXPECT_EQ(saved.m_money, 400000 - 450 - carParam(next, kParamPrice)) << "the kit level and the car paid once each";
    ASSERT_NE(savedCar(saved, locked), nullptr);
    EXPECT_EQ(savedCar(saved, locked)->m_state, 0);
    ASSERT_NE(savedCar(saved, owned), nullptr);
    EXPECT_EQ((savedCar(saved, owned)->m_colourAndKits >> 24) & 0xFF, 0u) << "kit 1 fitted at its first level";
    EXPECT_EQ((savedCar(saved, owned)->m_colourAndKits >> 16) & 0xFF, 0xFFu) << "kit 0 not fitted";
}

} // namespace game_run_test
