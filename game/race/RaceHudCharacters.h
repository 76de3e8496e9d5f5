// The race HUD movie's characters the race state keeps while its movie is loaded: the touch
// controls, the pause and camera buttons, the skip button and the continue button of the end
// pages. They are looked up in "hud.swf" (movie 9) each time a race page activates.
#pragma once

#include <cstdint>

namespace swfplayer {
class character;
}
class T_SWFMovie;

struct RaceHudCharacters {
    swfplayer::character* wheel = nullptr;          // "hud.btn_joystick_steering_wheel"
    swfplayer::character* stick = nullptr;          // "hud.btn_joystick_steering_wheel.stick"
    swfplayer::character* brake = nullptr;          // "hud.btn_brake"
    swfplayer::character* brakeIcon = nullptr;      // "hud.btn_brake.mc_icon"
    swfplayer::character* nitro = nullptr;          // "hud.btn_nitro"
    swfplayer::character* nitroIcon = nullptr;      // "hud.btn_nitro.mc_icon"
    swfplayer::character* pedalBrake = nullptr;     // "hud.btn_pedal_brake"
    swfplayer::character* pedalBrakeRight = nullptr; // "hud.btn_pedal_brake_right"
    swfplayer::character* nitro2 = nullptr;         // "hud.btn_nitro2"
    swfplayer::character* pedal = nullptr;          // "hud.btn_pedal"
    swfplayer::character* info = nullptr;           // "hud.btn_info"
    swfplayer::character* igm = nullptr;            // "hud.btn_igm"
    swfplayer::character* skip = nullptr;           // "hud.mc_touchToSkip.btn_skip"
    swfplayer::character* continueButton = nullptr; // "hud.btn_continue"
};

// Character paths, in the order of the members above.
constexpr int kRaceHudCharacterCount = 14;
extern const char* const kRaceHudCharacterPaths[kRaceHudCharacterCount];

// Every member looked up in the movie (null when it has no such character, or without a movie).
void LookUpRaceHudCharacters(T_SWFMovie* movie, RaceHudCharacters& out);
