// The loading screen: a Flash loading movie over the screen while a state change loads movies and
// scenes. The state stack shows it before a change and hides it after; long loaders refresh it
// between their steps (at most every 100 ms); during a race start the race state draws it itself.
// A second copy is loaded for an external display. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class T_SWFMovie;

// What the loading screen reads of the world; unset entries use the game's own (the real-time
// clock, the application's active flag, the external display, one engine device step, the
// view's loading-frame present). Tests set a clock of their own.
struct LoadingScreenHooks {
    std::function<uint32_t()> now;
    std::function<bool()> appActive;
    std::function<bool()> externalDisplay;
    std::function<void()> deviceStep;
    std::function<void()> presentFrame;
};
LoadingScreenHooks& GetLoadingScreenHooks();

struct LoadingScreenRecord {
    bool shown = false;
    // Hidden while the application was inactive: the driver's caches still have to be reset.
    bool driverResetPending = false;
    // Only while ShowLoadingScreen loads the race variant's movies (the image names follow it).
    bool raceMovieLoading = false;
    // The race variant is not refreshed by RefreshLoadingScreen.
    bool raceVariant = false;
    uint32_t lastRefresh = 0;
};
const LoadingScreenRecord& GetLoadingScreenRecord();

void ShowLoadingScreen(bool raceVariant);
void HideLoadingScreen();
// The loaders' refresh (render/LoadingScreenHook.h's RefreshLoadingScreen reaches it once
// InstallLoadingScreenHooks ran).
void RefreshLoadingScreenNow();
void RenderLoadingScreen();
void UnloadLoadingMovies();
void ResetLoadingScreen();
bool IsRaceLoadingMovieLoading();
bool HasPendingDriverReset();
// The deferred driver reset of a frame where the application is active again; clears the flag.
void ApplyPendingDriverReset();

// Calls "initLoadingScreen" on the device movie's root with the variant's arguments.
void InitLoadingScreen(bool raceVariant);
// The title text of the race variant by race type.
int32_t GetLoadingTitleText(int32_t raceType);

// The two movies (null-safe to use: they are plain objects that may hold no movie).
T_SWFMovie& GetLoadingMovie();
T_SWFMovie& GetExternalLoadingMovie();

// The loaders' refresh and the movie manager's loading-screen steps.
void InstallLoadingScreenHooks();
