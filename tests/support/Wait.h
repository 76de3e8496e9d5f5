// Waiting for an event in a test: the condition is checked until it holds, with a bound that only
// guards against a hang (a loaded machine may take long, a broken one never gets there).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qxtest {

constexpr int kHangGuardMs = 30000;

// True once the condition holds; false when the bound passed first. The step (when given) runs
// between checks, then the thread sleeps the pause.
inline bool waitUntil(const std::function<bool()>& condition, const std::function<void()>& step = {},
                      int pauseMs = 1, int boundMs = kHangGuardMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

} // namespace qxtest
