// Installs the session services of the game: the message manager (and what else
// the session creates through its factories), and the race's multiplayer hooks.
#pragma once

void NetInstallSessionServices();
// The race's lap and nitro announcements, its pause and resume and the local player's total
// time go out as messages to every peer.
void NetInstallRaceHooks();
// The network manager: the race's finish, resume and car-stream calls, the track scene's player
// records and car states, the cars' multiplayer questions and the menus' network track.
void NetInstallNetworkManager();
