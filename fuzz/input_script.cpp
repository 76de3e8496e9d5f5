// Input scripts of headless runs: any bytes give events or a line error, never a crash.
#include "app/Launcher.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<app::ScriptedEvent> events;
    std::string error;
    const bool ok = app::parseInputScript(std::string(reinterpret_cast<const char*>(data), size), events, error);
    if (ok && !error.empty()) __builtin_trap();
    // Frames rise between waits; the lines after a wait count from its end.
    for (std::size_t i = 1; ok && i < events.size(); ++i)
        if (events[i].waitState < 0 && events[i - 1].waitState < 0 && events[i - 1].frame > events[i].frame)
            __builtin_trap();
    for (const app::ScriptedEvent& e : events)
        if (e.waitState >= 0 && e.waitFrames <= 0) __builtin_trap();
    return 0;
}
