// The standings of a race in its order of places, as the results page's end screen shows them:
// each racer's place, name and race time, or the laps it had done when it went out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TrackScene;

struct StandingsRow {
    int32_t place = 0;
    // The racer's index in the track scene (0: the player's car).
    int32_t car = -1;
    std::string name;
    bool finished = false;
    // Not finished, and not out by the race's rule: still on the track when the race ended.
    bool racing = false;
    // The race time of a car that finished (its own finish time), else the laps it completed.
    int32_t timeMs = 0;
    int32_t laps = 0;
    // The race's laps (what a racing car's lap is counted against).
    int32_t raceLaps = 0;
    // A network car the room holds a finish time for: the key of its results row (alike on every
    // side), which orders equal times.
    int32_t roomKey = 0;
};

// Every racer of the scene by its race position (ties keep the racers' order). A car finished
// when the race end said so or when it has run the race's laps since; one that did not counts its
// completed laps, at most the race's. In a network race a car the room's results hold a finish
// time for finished with that time, and the finished cars come first by their times, so that
// every side of the room shows the same standings.
std::vector<StandingsRow> BuildStandings(TrackScene& scene, int32_t raceLaps);

// The row's texts: the place ("1st", ...), the name, the time ("01:02.34"), "racing, lap N/M" for
// a car still on the track, or "out after N laps" for one the race put out.
std::string StandingsPlaceText(const StandingsRow& row);
std::string StandingsTimeText(const StandingsRow& row);

// The standings of the current race into the end screen of the HUD movie (six rows, the
// player's marked); nothing without the movie.
void ShowRaceStandings();
