// The values of the game object that the game's rendering reads, kept current by the shell
// (app/) in one step of its frame, so that game/render needs nothing of app/. Plain values only.
#pragma once

#include <cstdint>

// The device detail settings the effects read, copied from the game's detail settings record.
struct DeviceDetailValues {
    // Post effects start off on old devices; the texture names read it as the old-device switch.
    bool oldDevice = false;
    bool highDetailEffects = true;
    // The road light-map switch.
    bool roadLightMap = true;
    bool neonShadow = true;
    bool meshShadow = true;
    int32_t skidTrailSegments = 24;
    int32_t nitroTrailSegments = 6;
    // The screen is at most 480 x 320.
    bool smallScreen = false;
    // The device render scale of the post effects and their dynamic resolution.
    float renderScale = 1.f;
    bool dynamicResolution = false;
};

struct GameRenderValues {
    // Longest state name kept (longer names are cut).
    static constexpr int kStateNameSize = 32;

    // State on top of the state stack: its id (-1 without one) and name ("" without one).
    int32_t stateId = -1;
    char stateName[kStateNameSize] = {};
    // Advanced once by every application frame.
    uint32_t frameCounter = 0;
    // -1 until a race set-up chooses a track.
    int32_t currentTrack = -1;
    // Requested video driver type: 1 OpenGL ES 2.0, 0 OpenGL ES 1.1.
    int32_t driverType = 1;
    // Set by the frame loop while it runs a network game.
    bool networkFlag = false;
    int32_t deviceModel = 12;
    // The model the detail settings were filled for (0 while a multiplayer race forces them).
    int32_t detailModel = 12;
    DeviceDetailValues detail;
    // Gates the two trail passes; the frame loop owns it.
    bool trailsEnabled = true;

    // Copies the name, cut to the record's size (null gives "").
    void SetStateName(const char* name);
};

// The process-wide record.
GameRenderValues& GetGameRenderValues();
