// The race the launcher starts without the menus (--race and the default run): its start with
// the launch's track, laps, opponents and seed, the results line of its end and the race's keys.
#pragma once

#include <cstdint>
#include <string>

class Game;
class GS_Race;
class TrackScene;

// The seed a run uses when --seed does not give one, so that two plain runs race alike.
constexpr uint32_t kDefaultRaceSeed = 20261218u;
// The engine key code that pauses and resumes the running race (Page Up).
constexpr int kPauseRaceKey = 33;

// Seeds every random generator of the race world with the launch's seed plus the number of races
// the run started before (0 for the first), fills the race slots with the launch's opponents and
// loads the launch's track. Nothing without a race asked for.
void StartLaunchedRace(Game& game);
// The next race on the loaded track: the world seeded as StartLaunchedRace seeds it, the race
// restarted from its countdown.
void RestartLaunchedRace(GS_Race& race);
// The races StartLaunchedRace and RestartLaunchedRace started in this run.
int32_t GetLaunchedRaceCount();
void ResetLaunchedRaceCount();

// The places of a race, one entry a racer in the order of the results page's standings (a network
// race's by the room's finish times): "1. car 2 01:01.23" (the race time as the game shows it),
// the player's car marked "(player)", a car that did not finish "out after N laps".
std::string FormatRaceResults(TrackScene& scene, int32_t laps);

// The race state's race is over and its end pages show (the outro or the results state).
bool IsLaunchedRaceFinished();
// The end pages of a launched race, which has nobody at the continue button: once the outro's
// continue button works the results page (the player's car with the podium) follows; true once
// the results page's continue button works, when the run ends the race or starts the next.
bool StepLaunchedRaceEnd();
// The race state is loaded and between its countdown and its outro: the frames whose world the
// state digest covers.
bool IsLaunchedRaceRunning();

// The engine key code of Return, and the one a game controller's A button arrives as (the
// accelerator's).
constexpr int kReturnKey = 13;
constexpr int kControllerAKey = 38;

// The race's own keys while the race state shows (false, not taken, in any other state): the
// pause key opens the pause menu of the running race or of its countdown and closes it again (its
// down edges; the key is taken in every race state); Return or the controller's A turns the tutorial's page while
// its pages show.
bool HandleRaceKey(int keyCode, bool pressed, bool fromController = false);
