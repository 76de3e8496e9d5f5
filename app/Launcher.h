#pragma once

#include <string>

namespace app {

struct LaunchOptions {
    std::string dataDir;
    std::string documentsDir;
    std::string frameDir;   // PNG frames are written here when headless
    int width = 480;
    int height = 320;
    int frames = -1;        // -1: run until closed (windowed) or 120 frames (headless)
    bool headless = false;
    bool es1 = false;
};

// Parses argv; false with a message on stderr for a bad option.
bool parseLaunchOptions(int argc, char** argv, LaunchOptions& out);

int runLauncher(int argc, char** argv);

} // namespace app
