// What the main menu's login, leaderboard and car panels show, as plain values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class CarManager;
class COnlineSession;

// One "*" per character of the text (UTF-8 characters, not bytes).
std::string MaskedText(const char* text);

// A leaderboard entry: rank, name and value (time in ms, points or wins); races for the wins board.
struct LeaderboardRow {
    int32_t rank = 0;
    std::string name;
    int32_t value = 0;
    int32_t races = 0;
};
// An argument of "addLeaderboardEntry": a number, a text, or "true"/"false" for a boolean.
using LeaderboardArg = std::variant<double, std::string>;
struct LeaderboardCall {
    std::vector<LeaderboardArg> args;
    bool own = false;
    int32_t level = 0;
    int32_t points = 0;
};
// The calls of a reply: kind 1 race times, 2 points with levels, 3 wins with the win share; the own
// entry is the login name without regard to case. Other kinds: none.
std::vector<LeaderboardCall> BuildLeaderboardCalls(int32_t kind, const std::vector<LeaderboardRow>& rows,
                                                   const char* loginName);
// The online session's leaderboard reply (score as the value, the first extra value as races).
std::vector<LeaderboardRow> ReadLeaderboardRows(COnlineSession* session);

struct CarPanelStats {
    int32_t value[6] = {};
    int32_t maximum[6] = {};
    // The figures the panel shows, with their units: top speed, acceleration, nitro speed, grip.
    std::string figure[4];
};
// The six ratings of the car panel (parameters 26-31 raised by the fitted tuning kits, at most
// 100), their scale (100), and the car's figures with the fitted kits in the player's units.
CarPanelStats ComputeCarPanelStats(const CarManager& cars, int32_t carIndex);

namespace swfplayer {
struct fn_call;
}

// The player accepted the update offer ("NativeGetUpdateChoice" true).
extern bool sUpdateAccepted;

void NativeIsMultiBluetooth(const swfplayer::fn_call& fn);
// True while the network session plays online (mode 3): the lobby shows ready marks and the
// results the players' levels only then.
void NativeIsMultiOnline(const swfplayer::fn_call& fn);
void NativeIsHost(const swfplayer::fn_call& fn);
void NativeIsAcademy(const swfplayer::fn_call& fn);
void NativeLoginFillUsernamePassword(const swfplayer::fn_call& fn);
void NativeMultiConfirmNamePass(const swfplayer::fn_call& fn);
void NativeGetUpdateChoice(const swfplayer::fn_call& fn);
