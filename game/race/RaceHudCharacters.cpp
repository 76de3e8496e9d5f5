/*
 * Fills a RaceHudCharacters by walking two parallel arrays, the path table and a local list of
 * member addresses, so that one index picks both the path and the member it fills.
 */
#include "race/RaceHudCharacters.h"

#include "menus/T_SWFMovie.h"

const char* const kRaceHudCharacterPaths[kRaceHudCharacterCount] = {
    "hud.btn_joystick_steering_wheel",
    "hud.btn_joystick_steering_wheel.stick",
    "hud.btn_brake",
    "hud.btn_brake.mc_icon",
    "hud.btn_nitro",
    "hud.btn_nitro.mc_icon",
    "hud.btn_pedal_brake",
    "hud.btn_pedal_brake_right",
    "hud.btn_nitro2",
    "hud.btn_pedal",
    "hud.btn_info",
    "hud.btn_igm",
    "hud.mc_touchToSkip.btn_skip",
    "hud.btn_continue",
};

void LookUpRaceHudCharacters(T_SWFMovie* movie, RaceHudCharacters& out) {
    // The order must match kRaceHudCharacterPaths entry by entry: index 3 pairs brakeIcon with
    // "hud.btn_brake.mc_icon". A swapped pair would still compile.
    swfplayer::character** members[kRaceHudCharacterCount] = {
        &out.wheel,      &out.stick,  &out.brake,           &out.brakeIcon, &out.nitro,
        &out.nitroIcon,  &out.pedalBrake, &out.pedalBrakeRight, &out.nitro2, &out.pedal,
        &out.info,       &out.igm,    &out.skip,            &out.continueButton,
    };
    const bool loaded = movie && movie->IsLoaded();
    // Every member is written on each call, so pointers into an earlier movie are replaced by null
    // when none is loaded.
    for (int i = 0; i < kRaceHudCharacterCount; ++i)
        *members[i] = loaded ? movie->FindCharacter(kRaceHudCharacterPaths[i]) : nullptr;
}
