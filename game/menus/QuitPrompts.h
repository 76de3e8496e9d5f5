// The questions asked before the player leaves: the whole game (Esc on the main menu) and a race
// (the pause menu's way back to the menus). Each is the game's own alert, in the language of the
// texts, with the cancel button first.
#pragma once

#include <functional>

// Asks whether to quit the game; yes asks the shell to end the program in order (saving, as
// closing the window does).
void AskToQuitGame();
// Asks whether to leave the race; yes runs `leave`.
void AskToLeaveRace(std::function<void()> leave);
