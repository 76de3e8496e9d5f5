// The launcher's command line as a player meets it: --help prints every option of the one
// option table with its description and default, and the keys, on standard output with status 0;
// --version prints the version; a wrong option ends with status 2 and one line pointing at
// --help. And the run's log: by default a line for each thing a player needs, everything else
// only with --verbose.
#include "app/Alerts.h"
#include "app/AppDelegate.h"
#include "app/GameApp.h"
#include "app/Launcher.h"
#include "app/MainLoop.h"
#include "app/RunLog.h"

#include "game/core/HeadlessGame.h"
#include "LaunchArgs.h"
#include "support/TestSupport.h"

#include "ILogger.h"
#include "os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace launcher_help_test {

struct LaunchRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The launcher in this process, its two output streams kept.
LaunchRun runWords(std::vector<std::string> words) {
    words.insert(words.begin(), "quorvex");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    LaunchRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = app::runLauncher(static_cast<int>(argv.size()), argv.data());
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    app::ClearTerminationRequest();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    return run;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// The help text with its line breaks and indents made single spaces.
std::string flattened(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

TEST(LauncherHelp, HelpPrintsEveryOptionWithItsDescriptionAndDefaultAndTheKeys) {
    const LaunchRun run = runWords({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: quorvex", 0), 0u) << run.out;
    const std::string flat = flattened(run.out);
    std::set<std::string> names;
    for (const app::LaunchOptionInfo& o : app::launchOptionTable()) {
        SCOPED_TRACE(o.name);
        EXPECT_TRUE(names.insert(o.name).second) << "listed once";
        EXPECT_EQ(std::string(o.name).rfind("--", 0), 0u);
        EXPECT_GT(std::strlen(o.description), 10u);
        std::string head = std::string("\n  ") + o.name + (*o.value ? std::string(" ") + o.value : "") + "\n";
        EXPECT_NE(run.out.find(head), std::string::npos) << "its own line, with the value it takes";
        EXPECT_NE(flat.find(flattened(o.description)), std::string::npos);
        if (*o.defaultValue) EXPECT_NE(flat.find("Default: " + flattened(o.defaultValue)), std::string::npos);
    }
    for (const char* option : {"--fullscreen", "--verbose", "--version", "--help", "--screensize", "--data-dir"})
        EXPECT_TRUE(names.count(option)) << option;
    // The keys a player has, fullscreen among them.
    const std::size_t keys = run.out.find("\nKeys:\n");
    ASSERT_NE(keys, std::string::npos);
    for (const char* key : {"F11, Alt+Return", "Page Up", "Space", "Escape"})
        EXPECT_NE(run.out.find(key, keys), std::string::npos) << key;
    for (const std::string& line : lines(run.out)) EXPECT_LE(line.size(), 100u) << line;
    // -h is the same.
    EXPECT_EQ(runWords({"-h"}).out, run.out);
}

// A table cell of the README: a '|' is escaped.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// The option table the README must hold, made from the launcher's own table and headings.
std::vector<std::string> readmeOptionRows() {
    std::map<std::string, app::LaunchOptionInfo> byName;
    for (const app::LaunchOptionInfo& o : app::launchOptionTable()) byName.emplace(o.name, o);
    std::vector<std::string> rows = {"| Option | What it does | Default |", "|---|---|---|"};
    for (const app::LaunchOptionGroup& group : app::launchOptionGroups()) {
        rows.push_back(std::string("| **") + group.title + "** | | |");
        for (const char* name : group.names) {
            const app::LaunchOptionInfo& o = byName.at(name);
            const std::string option = std::string(o.name) + (*o.value ? std::string(" ") + o.value : "");
            rows.push_back("| `" + cell(option) + "` | " + cell(o.description) + " | " +
                           cell(*o.defaultValue ? o.defaultValue : "-") + " |");
        }
    }
    return rows;
}

TEST(LauncherHelp, HelpListsEveryOptionOnceUnderAHeading) {
    std::map<std::string, int> seen;
    for (const app::LaunchOptionGroup& group : app::launchOptionGroups())
        for (const char* name : group.names) ++seen[name];
    for (const app::LaunchOptionInfo& o : app::launchOptionTable()) EXPECT_EQ(seen[o.name], 1) << o.name;
    EXPECT_EQ(seen.size(), app::launchOptionTable().size()) << "a heading names an option the table lacks";
    // In the help, each heading is followed by its options in the heading's order.
    const std::string help = app::launchHelpText();
    std::size_t at = 0;
    for (const app::LaunchOptionGroup& group : app::launchOptionGroups()) {
        at = help.find(std::string("\n ") + group.title + ":\n", at);
        ASSERT_NE(at, std::string::npos) << group.title;
        for (const char* name : group.names) {
            at = help.find(std::string("\n  ") + name, at);
            ASSERT_NE(at, std::string::npos) << name << " under " << group.title;
        }
    }
}

// The README's option table is the launcher's: the same options, values, descriptions and
// defaults under the same headings (on a mismatch the expected table is printed whole).
TEST(LauncherHelp, TheReadmeOptionTableIsTheHelpsTable) {
    std::ifstream in(qxtest::sourceDir() + "/README.md");
    ASSERT_TRUE(in) << "README.md";
    std::vector<std::string> table;
    std::string line;
    bool inOptions = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inOptions = line == "## Options";
        else if (inOptions && line.rfind("|", 0) == 0) table.push_back(line);
    }
    const std::vector<std::string> expected = readmeOptionRows();
    std::string whole;
    for (const std::string& row : expected) whole += row + "\n";
    EXPECT_EQ(table, expected) << "the README's \"## Options\" table should read:\n" << whole;
}

TEST(LauncherHelp, VersionPrintsTheVersionAndHelpAndVersionNeedNothingElse) {
    const LaunchRun version = runWords({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quorvex 1.0.0\n");
    EXPECT_EQ(version.err, "");
    // The rest of the command line is not read, and no game starts.
    const LaunchRun help = runWords({"--help", "--frames", "nonsense"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(GetGameApp(), nullptr);
}

TEST(LauncherHelp, AWrongOptionEndsWithStatus2AndOneLinePointingAtHelp) {
    struct Case {
        std::vector<std::string> words;
        const char* says;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--headless", "-x"}, "unknown option -x"},
        {{"--frames"}, "--frames needs a value (N)"},
        {{"--frames", "many"}, "--frames takes a count"},
        {{"--screensize", "0x320"}, "--screensize takes WxH"},
        {{"--race", "Nowhere"}, "--race takes a track index"},
        {{"--tracking", "maybe"}, "--tracking takes on or off"},
        {{"--menus", "--race", "1"}, "--menus and --race exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        const LaunchRun run = runWords(c.words);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> said = lines(run.err);
        ASSERT_EQ(said.size(), 1u) << run.err;
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("see quorvex --help"), std::string::npos) << said[0];
    }
}

TEST(LauncherHelp, TheOptionsThatArriveWithTheWindowAreRead) {
    struct Case {
        std::vector<std::string> words;
        bool fullscreen, verbose, sizeGiven;
        int width, height;
    };
    const Case cases[] = {
        {{}, false, false, false, 480, 320},
        {{"--fullscreen"}, true, false, false, 480, 320},
        {{"--verbose", "--screensize", "1280x720"}, false, true, true, 1280, 720},
    };
    for (const Case& c : cases) {
        app::LaunchOptions o;
        ASSERT_TRUE(parseLaunchWords(c.words, o));
        EXPECT_EQ(o.fullscreen, c.fullscreen);
        EXPECT_EQ(o.verbose, c.verbose);
        EXPECT_EQ(o.sizeGiven, c.sizeGiven);
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
    }
}

TEST(RunLog, EngineLinesShowOnlyWithVerboseWithTheirLevel) {
    struct Case {
        bool verbose;
        int level;
        const char* text;
        const char* hint;
        std::string line;
    };
    const Case cases[] = {
        {false, zorvik::ELL_INFORMATION, "Zorvik Engine version 1", nullptr, ""},
        {false, zorvik::ELL_ERROR, "Could not find texture file", "a.tga", ""},
        {true, zorvik::ELL_INFORMATION, "Zorvik Engine version 1", nullptr, "Zorvik Engine version 1"},
        {true, zorvik::ELL_WARNING, "no sound output\n", nullptr, "warning: no sound output"},
        {true, zorvik::ELL_ERROR, "Could not find texture file", "a.tga", "error: Could not find texture file a.tga"},
        {true, zorvik::ELL_NONE, "never", nullptr, ""},
        {true, zorvik::ELL_INFORMATION, "\n", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::SetVerbose(c.verbose);
        EXPECT_EQ(app::FormatRunLogLine(c.text, c.hint, c.level), c.line);
    }
    app::SetVerbose(false);
}

// An alert is a line of a headless run's log (its only way to the player); a window shows it in
// a message box, and the line is only in the verbose log.
TEST(RunLog, AnAlertIsALineHeadlessAndInAWindowOnlyWithVerbose) {
    struct Case {
        app::AlertMode mode;
        bool verbose;
        bool line;
    };
    const Case cases[] = {
        {app::AlertMode::Headless, false, true},
        {app::AlertMode::Scripted, false, true},
        {app::AlertMode::Window, false, false},
        {app::AlertMode::Window, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.verbose);
        app::SetVerbose(c.verbose);
        app::SetAlertMode(c.mode);
        testing::internal::CaptureStdout();
        const int id = app::ShowAlert("Quit", "Quit the game?", "Cancel", {"Quit"}, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = "quorvex: alert " + std::to_string(id) + ": Quit: Quit the game? [Cancel|Quit]\n";
        EXPECT_EQ(out, c.line ? line : "");
        app::ClearAlerts();
    }
    app::SetAlertMode(app::AlertMode::Headless);
    app::SetVerbose(false);
}

// Runs of the game headless in its menus: the default run tells the player's lines and nothing
// else, on standard output; --verbose adds the run's state changes and the engine's and the
// libraries' lines.
TEST(RunLog, ADefaultRunTellsThePlayersLinesAndVerboseTellsEverything) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    auto menus = [&](const std::string& name, bool verbose) {
        std::vector<std::string> words = {"--headless", "--menus", "--frames", "30", "--data-dir",
                                          qxtest::binaryDir() + "/content", "--documents-dir", tmp.file(name),
                                          "--frame-dir", tmp.file(name + "-frames")};
        if (verbose) words.push_back("--verbose");
        return runWords(words);
    };
    const LaunchRun quiet = menus("quiet", false);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    // Mesa notes the settings the test's main made in the environment; apart from those nothing
    // is on standard error: no engine chatter, no missing optional files.
    for (const std::string& line : lines(quiet.err))
        EXPECT_EQ(line.rfind("ATTENTION: default value of option mesa_glthread overridden by environment", 0), 0u)
            << line;
    const std::vector<std::regex> expected = {
        std::regex("quorvex: version 1\\.0\\.0"),
        std::regex("quorvex: renderer OpenGL ES 2\\.0 .* \\(egl_headless\\)"),
        std::regex("quorvex: headless screen 480x320, frames into .*quiet-frames"),
        std::regex("quorvex: sound output null \\(silent: a headless run plays no sound unless --audio chooses an "
                   "output\\)"),
        std::regex("quorvex: data folder .*/content/data"),
        std::regex("quorvex: documents folder " + tmp.file("quiet")),
        std::regex("quorvex: profile .*profile1\\.sav made from the starting state"),
        // The first launch's graphics detail: the lighter step on a software renderer.
        std::regex("quorvex: graphics detail (medium|high) \\(device row 1[12], chosen for .*\\)"),
        std::regex("quorvex: texts in english \\(language 1\\).*"),
    };
    const std::vector<std::string> said = lines(quiet.out);
    ASSERT_EQ(said.size(), expected.size()) << quiet.out;
    for (std::size_t i = 0; i < said.size(); ++i) EXPECT_TRUE(std::regex_match(said[i], expected[i])) << said[i];

    const LaunchRun loud = menus("loud", true);
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_NE(loud.out.find("quorvex: state 0 -> 1\n"), std::string::npos) << loud.out;
    EXPECT_NE(loud.out.find("quorvex: done\n"), std::string::npos);
    EXPECT_NE(loud.err.find("quorvex: Zorvik Engine version"), std::string::npos) << loud.err;
    // The portal's login file is optional: only a verbose run says it is missing.
    EXPECT_NE(loud.err.find("profile.sav not found"), std::string::npos) << loud.err;
    EXPECT_EQ(quiet.out.find("profile.sav not found"), std::string::npos);
    for (const std::string& line : lines(loud.err)) EXPECT_EQ(line.find("ALSA"), std::string::npos) << line;
    headless.Release();
}

// A run that asks for a window where none can open draws off-screen, and its screen line says
// why: no display set, or each video driver's reason.
TEST(RunLog, ARunWithoutAWindowSaysWhyItDrawsOffScreen) {
    HeadlessGame headless;
    headless.Prepare();
    qxtest::TempDir tmp;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
    struct Case {
        const char* display; // nullptr: unset
        const char* says;
    };
    const Case cases[] = {
        {nullptr, "(no display to open a window on: DISPLAY and WAYLAND_DISPLAY are unset)"},
        {":none-such", "(no window could be opened: sdl x11: "},
    };
    unsetenv("WAYLAND_DISPLAY");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.display) setenv("DISPLAY", c.display, 1);
        else unsetenv("DISPLAY");
        const std::string name = "run" + std::to_string(n++);
        const LaunchRun run = runWords({"--menus", "--frames", "3", "--screensize", "96x64", "--data-dir",
                                        qxtest::binaryDir() + "/content", "--documents-dir", tmp.file(name),
                                        "--frame-dir", tmp.file(name + "-frames")});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> said = lines(run.out);
        const auto screen = std::find_if(said.begin(), said.end(), [](const std::string& l) {
            return l.rfind("quorvex: headless screen 96x64, frames into ", 0) == 0;
        });
        if (screen == said.end()) {
            ADD_FAILURE() << run.out;
            continue;
        }
        EXPECT_NE(screen->find(c.says), std::string::npos) << *screen;
    }
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    else unsetenv("DISPLAY");
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    headless.Release();
}

} // namespace launcher_help_test
