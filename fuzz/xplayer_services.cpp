// The reply parsers of the leaderboard, message, friend and user components over arbitrary
// payloads: the first byte picks the function (and the leaderboard's extras and texts flag), the
// rest is the payload. Accessors are read at and around the count afterwards.
#include "Online/KVXPlayerLeaderboard.h"
#include "Online/KVXPlayerMessage.h"
#include "Online/KVXPlayerUser.h"
#include "Online/XPlayerUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const int32_t kFunctions[] = {110, 111, 112, 74, 75, 91, 92, 76, 61, 73, 53, 58, 63, 64, 65, 67,
                              69, 70, 84, 88, 89, 90, 98, 101, 103, 204, 81};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (XPlayerSetDebugSink([](const std::string&) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    static KVXPlayerLeaderboard board;
    static KVXPlayerMessage messages;
    static KVXPlayerUserFriend friends;
    static KVXPlayerUser user;
    const uint8_t pick = data[0];
    const int32_t function = kFunctions[pick % (sizeof kFunctions / sizeof kFunctions[0])];
    std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
    board.SetExtraCount((pick >> 5) & 3);
    if (pick & 0x80) board.sendRankGet_new(-1, 0, 0, 0, true), board.Cancel();
    else board.sendRankGetAroundPlayer_new(-1, 0, 0), board.Cancel();
    board.ParseReply(function, payload);
    messages.ParseReply(function, payload);
    friends.ParseReply(function, payload);
    user.SetMode((pick >> 4) % 3);
    user.ParseReply(function, payload);
    int32_t count = board.GetEntryCount();
    for (int32_t i = -1; i <= count + 1; ++i) {
        const char* name = board.GetEntryName(i);
        if ((i < 0 || i >= count) && name) std::abort();
        board.GetEntryExtras(i);
    }
    // Reply 73 may carry any count; the accessors must answer around it without a record behind it.
    for (int32_t i : {-1, 0, friends.GetFriendCount() - 1, friends.GetFriendCount()}) {
        const char* name = friends.GetFriendName(i);
        if (name && (i < 0 || static_cast<size_t>(i) >= friends.GetFriends().size())) std::abort();
    }
    return 0;
}
