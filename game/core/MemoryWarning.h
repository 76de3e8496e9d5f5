// The game's side of a memory warning: the shell raises Game's memory-warning counter
// (m_nPendingDriverReset, -1 while none is pending) and the next game update makes the video
// driver set its whole render state afresh, forgetting what it had cached.
#pragma once

#include <cstdint>

class Game;

// One memory warning more (nothing without a game).
void NoteMemoryWarning(Game* game);
// The update's step: resets the driver's caches when a warning is pending, then clears it.
void ResetDriverCachesIfWarned(Game& game);
// Driver cache resets done since the program started.
int32_t GetDriverCacheResetCount();
