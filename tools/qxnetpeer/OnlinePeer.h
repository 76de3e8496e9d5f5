// The test peer's online role (--online CONFIG_URL): the online session through the loopback
// player-script and lobby servers, then the race phase over direct peer connections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OnlinePeerOptions {
    // The configuration script, the test authority's certificate and the peer's own folder (its
    // oconf.bar and documents).
    std::string configUrl;
    std::string caFile;
    std::string home;
    int maxPlayers = 6;
};

// The process set-up of online play: the CA, the folders, the configuration host.
void PrepareOnlinePeer(const OnlinePeerOptions& options);

// Runs the script's steps, printing one JSON line per event; times from `start` (steady ms).
//   login:NAME | host | list | join:OWNER | param:TEXT | members:N | launch | kick:NAME | leave
//   connected:N | table | wait:EVENT | @MS | exit
int RunOnlinePeer(const std::vector<std::string>& script, const OnlinePeerOptions& options, int64_t start);
