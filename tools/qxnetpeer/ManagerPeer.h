// The test peer's network-manager role (--manager NAME).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs the script's steps on the game's network manager with a stand-in game; the player's name
// is `name`, times are printed from `start` (steady ms).
//   lan | host | join | players:N | load | race | finish:MS | results | wait:EVENT | @MS | exit
// and online (with --online): online | login:NAME | joinname:OWNER | members:N | start
int RunManagerPeer(const std::vector<std::string>& script, const std::string& name, int64_t start);
