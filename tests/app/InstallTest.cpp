// cmake --install of this build into a temporary prefix, as a packager does it: the program, its
// content, its desktop entry and icon land in the GNUInstallDirs layout, and the installed
// program finds its content without --data-dir and runs headless.
#include "support/HelperProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace install_test {

struct InstallRun {
    int status = -1;
    std::string out;
};

// Runs a program with its standard output and error into a file of the folder.
InstallRun run(std::vector<std::string> words, const std::string& outFile, const std::string& folder) {
    qxtest::HelperOptions io;
    io.out = outFile;
    io.errToOut = true;
    io.workDir = folder;
    InstallRun r;
    const pid_t pid = qxtest::startHelper(words, io);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << words[0];
        return r;
    }
    r.status = qxtest::waitHelper(pid);
    r.out = qxtest::readFileBytes(outFile);
    return r;
}

TEST(Install, TheInstalledProgramFindsItsContentAndRunsHeadless) {
    namespace fs = std::filesystem;
    qxtest::TempDir tmp;
    const std::string prefix = tmp.file("prefix");
    const InstallRun installed = run({QX_CMAKE_COMMAND, "--install", qxtest::binaryDir(), "--prefix", prefix},
                              tmp.file("install.txt"), tmp.path().string());
    ASSERT_EQ(installed.status, 0) << installed.out;

    for (const char* file : {"bin/quorvex", "share/quorvex/data/file000000.dat", "share/quorvex/oconf.bar",
                             "share/applications/quorvex.desktop", "share/icons/hicolor/scalable/apps/quorvex.svg"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(prefix) / file)) << file;
    // The content step's own staging files stay in the build.
    EXPECT_FALSE(fs::exists(fs::path(prefix) / "share/quorvex/stage"));
    EXPECT_FALSE(fs::exists(fs::path(prefix) / "share/quorvex/CMakeFiles"));
    const std::string desktop = qxtest::readFileBytes(prefix + "/share/applications/quorvex.desktop");
    for (const char* line : {"[Desktop Entry]\n", "Type=Application\n", "Name=Quorvex\n", "Exec=quorvex --menus\n",
                             "Icon=quorvex\n", "Categories=Game;ActionGame;\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;

    // Started from another folder, without --data-dir.
    const std::string frames = tmp.file("frames");
    const InstallRun game = run({prefix + "/bin/quorvex", "--headless", "--frames", "60", "--documents-dir", tmp.file("docs"),
                          "--frame-dir", frames},
                         tmp.file("game.txt"), tmp.path().string());
    EXPECT_EQ(game.status, 0) << game.out;
    EXPECT_NE(game.out.find("quorvex: data folder " + prefix + "/share/quorvex/data\n"), std::string::npos) << game.out;
    EXPECT_TRUE(fs::is_regular_file(frames + "/frame00059.png")) << game.out;
}

} // namespace install_test
