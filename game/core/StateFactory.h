// The six game-state slots and the 34 menu-page slots, built once at start-up.
#pragma once

class BaseState;
class GamePage;

struct GameStateEntry {
    BaseState* state;
    // Read when a change is requested: a set flag pushes over the current state.
    bool push;
};

constexpr int kGameStateCount = 6;
constexpr int kGamePageCount = 34;

// 0 none, 1 plain state, 2 GS_Init, 3 main menu, 4 race, 5 GS_Video.
extern GameStateEntry sGameStates[kGameStateCount];
// Indexed by the page column of the state table; entry 0 is no page.
extern GamePage* sGamePages[kGamePageCount];

// Makes the slots; a second call while they exist does nothing.
void BuildStateTables();
// Destroys and frees every slot object and empties the slots; nothing to do when never built.
void FreeStateTables();
