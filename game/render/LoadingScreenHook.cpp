/*
 * Holds one replaceable refresh function in a static made on first use, so it can be installed or
 * called during static initialisation too.
 */
#include "LoadingScreenHook.h"

#include "zorvikThread.h"

#include <utility>

namespace {
std::function<void()>& refreshHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void RefreshLoadingScreen() {
    // Only the main thread draws.
    if (!zorvik::thread::isMainThread()) return;
    if (const std::function<void()>& hook = refreshHook()) hook();
}

void SetRefreshLoadingScreen(std::function<void()> refresh) { refreshHook() = std::move(refresh); }
