// Drives the menus without a player (a headless run without an input script), the way a player
// would: each button is pressed through its own release script in the movie, a while after its
// screen appeared, so the frames show every screen: the first language (English), the splash
// screen, the main menu's garage button into the showroom (a tap on the first car in view, the
// close-up's next car, back, and back to the main menu), the main menu's quick race, the quick
// race's start once the garage car is shown, the race preview's skip button and the tutorial's
// pages.
#pragma once

#include <cstdint>

class MenuPilot {
public:
    // Frames a screen is shown before its button is pressed.
    static constexpr int32_t kDwellFrames = 45;

    // One frame; returns the button pressed this frame, or null.
    const char* Step();

private:
    // One step of the showroom visit; the press made, or null.
    const char* ShowroomStep(int32_t state);

    int32_t m_state = -1;
    int32_t m_frames = 0;
    bool m_showroomVisited = false;
    bool m_closeUpSeen = false;
    bool m_cycled = false;
    int32_t m_showroomTaps = 0;
};

// Presses the named button of a loaded movie: runs its release script. False when the movie or
// the button is missing.
bool PressMovieButton(int32_t movieId, const char* button);
// A tap of the race HUD movie: a mouse event of the kind on the character at the path (none: on
// no character) handed to the game as the movie would. False without the movie or the character.
bool TapRaceHud(const char* path, int kind);
