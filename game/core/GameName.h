// The game's name as the player reads it in the titles of its own alerts and the window.
#pragma once

inline constexpr const char* kGameName = "Quorvex";
