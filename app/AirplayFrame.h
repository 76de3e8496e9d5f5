// One frame of the race states 42 to 46 with the second screen (see AirplayFrame.cpp).
#pragma once

#include <cstdint>
#include <functional>

// The network game is active and its session is Wi-Fi or Bluetooth.
bool IsLocalSessionActive();
// update(dt) runs the game's update once and answers false when the game became paused in it,
// and then nothing is drawn.
void RunRaceFrame(int32_t dt, bool connected, const std::function<bool(int32_t)>& update);
