// Runs the launcher's option parser over words given after the program name.
#pragma once

#include "app/Launcher.h"

#include <string>
#include <vector>

inline bool parseLaunchWords(std::vector<std::string> args, app::LaunchOptions& options) {
    std::vector<std::string> words = {"quorvex"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return app::parseLaunchOptions(static_cast<int>(argv.size()), argv.data(), options);
}
