// What the driven cars ask of areas outside the race code: the game's state, keys and motion,
// sounds, multiplayer messages, the script manager and the player's options. Each hook left
// unset answers from the game object when one exists, else with the answer of an absent
// service: no sound plays, no message is sent, every option reads 0, no shortcut is open.
#pragma once

#include <cstdint>
#include <functional>

class LogicCar;

struct CarRaceHooks {
    // Game state: the current state id (its row's race kind follows from it), and whether the
    // current state is paused.
    std::function<int()> stateId;
    std::function<bool()> statePaused;
    // The race's lap count.
    std::function<int()> lapCount;
    // Whether a network game runs (default: the driving model's answer) and whether this
    // device hosts it.
    std::function<bool()> networkGame;
    std::function<bool()> networkHost;

    // Input: the held-keys word of the first key record, the interface orientation (3 and 4 are
    // the landscape sides) and whether an external display is connected.
    std::function<uint32_t()> heldKeys;
    std::function<int()> orientation;
    std::function<bool()> externalDisplay;

    // The profile's control type (0 to 7) and a number of the Flash option variables by name.
    std::function<int()> controlType;
    // Keeps a new control type in the profile (the scheme of the device that drives now).
    std::function<void(int type)> setControlType;
    std::function<double(const char* name)> optionNumber;

    // Sounds: one random variant of a sound; a sound stopped with a fade.
    std::function<void(int soundId)> playRandomVariant;
    std::function<void(int soundId, int fadeMs)> stopSound;

    // Multiplayer: "MsgSetLap" (racer index, lap) broadcast; the host's finish of an AI car it
    // drives ("MsgTotalTime" and the race result for the network player of that car index),
    // false when no network player record belongs to the car index.
    std::function<void(int racer, int lap)> sendSetLap;
    std::function<bool(int carIndex)> announceAiFinish;

    // Whether the script manager reports a named shortcut open.
    std::function<bool(const char* name)> shortcutOpen;
    // Whether the local player's race car has driven on a navigation line slot.
    std::function<bool(int line)> localCarDroveLine;
};

// The process-wide hooks.
CarRaceHooks& GetCarRaceHooks();

// The answers, through the hooks or their defaults.
namespace carenv {
int StateId();
// Column 0 of the current state's row: 1 start and outro, 2 race running, 0 menus.
int RaceKind();
bool StatePaused();
int LapCount();
bool NetworkGame();
bool NetworkHost();
uint32_t HeldKeys();
// The game's head-up display accelerate flag and its use of the gyroscope for steering (false
// without a game).
bool HudAccelerate();
bool GyroscopeSteering();
int Orientation();
bool ExternalDisplay();
int ControlType();
void SetControlType(int type);
double OptionNumber(const char* name);
void PlayRandomVariant(int soundId);
void StopSound(int soundId, int fadeMs);
// The hook, else the script manager's open shortcuts (none without one).
bool ShortcutOpen(const char* name);
// The hook, else the local player's race car of the current scene (false without one).
bool LocalCarDroveLine(int line);
} // namespace carenv
