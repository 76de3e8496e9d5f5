// The five draggable touch controls of the race's head-up-display movie "hud.swf" (movie 9): the
// steering control, two brake pedals, the nitro button and the accelerator. The movie's own places
// are captured when it loads; the player's places are dragged, saved in the profile and put back
// whenever the movie loads or the profile is applied. Positions are movie pixels (twips / 20).
#pragma once

#include <cstdint>

class Profile;
class T_SWFMovie;
struct RenderFXEvent;

// The race head-up display's clip paths; the layout's records index them.
constexpr int kRaceHudClipCount = 13;
extern const char* const kRaceHudClipPaths[kRaceHudClipCount];

struct HudButtonRecord {
    int32_t clip;
    float defaultX;
    float defaultY;
    float currentX;
    float currentY;
};
constexpr int kHudButtonCount = 5;
// Record 3 is the nitro button.
extern HudButtonRecord sHudButtonLayout[kHudButtonCount];

// The loaded "hud.swf", or null.
T_SWFMovie* GetHudMovie();

// Defaults and current places from the movie (GetHudMovie() unless one is given).
void CaptureHudLayout(T_SWFMovie* movie = nullptr);
// The saved places of the profile (the current one unless given); a saved x below 0 keeps the
// movie's place.
void LoadHudLayout(const Profile* profile = nullptr);
// The current places into the current profile, then the profile is saved.
void SaveHudLayout();
// Every button back to its captured place, then saved; nothing without the movie.
void ResetHudLayout();
// A mouse or drag event of the layout editor; an event on one of the five buttons is handled.
void DragHudButton(RenderFXEvent& event);
// Puts every record back to 0 (the layout before any movie was seen).
void ClearHudLayout();

// The movie manager's capture when it loads the movie (the saved places then go over the
// captured ones), and the profile's apply.
void InstallHudLayoutHooks();
