// The developers' keys: winning the race at once, the race camera's presets, the external HUD
// refresh, the straight-to-the-race key of the menus, the log dumps and test selections of the
// function keys, the memory statistics of Tab. A player's run has them off; the launcher's
// --debug-keys turns them on for the run.
#pragma once

bool DebugKeysEnabled();
void SetDebugKeysEnabled(bool on);
