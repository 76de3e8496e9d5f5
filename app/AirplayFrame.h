// One frame of the race states 42 to 46 with the second screen, and of the race start on an
// external screen (see AirplayFrame.cpp).
#pragma once

#include <cstdint>
#include <functional>

// The network game is active and its session is Wi-Fi or Bluetooth.
bool IsLocalSessionActive();
// The camera of session player 0 on the shared screen: the one of its race car (cameras follow
// the race cars by index), 0 without a player or car.
int32_t SharedScreenCamera();
// update(dt) runs the game's update once and answers false when the game became paused in it,
// and then nothing is drawn.
void RunRaceFrame(int32_t dt, bool connected, const std::function<bool(int32_t)>& update);
// One frame of the race start (states 38 to 41) while an external display is connected: the split
// views of a local session's shared screen in states 40 and 41, else the race start, on the
// external screen, then the device screen.
void RunRaceStartFrame(int32_t dt, int32_t stateId, const std::function<bool(int32_t)>& update);
