// The academy's reply handlers over arbitrary payloads: the first byte picks the reply and
// whether the challenge is running; chained requests are recorded instead of sent, and the menu
// values are checked.
#include "net/AcademyLeaderboard.h"
#include "Online/XPlayerUtils.h"
#include "swfplayer/as_value.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class Board : public AcademyLeaderboard {
public:
    explicit Board(AcademyHooks hooks) : AcademyLeaderboard(std::move(hooks)) {}
    int32_t sent = 0;

protected:
    // Counts the request and reports 1 without sending anything, so a reply that chains another
    // request stays inside the process.
    int32_t Dispatch(const std::string&, bool) override {
        ++sent;
        return 1;
    }
};

AcademyHooks Hooks() {
    AcademyHooks h;
    h.formatRaceTime = [](int32_t ms) { return std::to_string(ms); };
    // This count and the next set the limits tested after the reply: 12 tracks allow indices up to
    // 11, 50 cars up to 49.
    h.trackCount = [] { return 12; };
    h.carCount = [] { return 50; };
    h.carIndexById = [](int32_t id) { return id; };
    h.callMethod = [](int32_t, const char*, const char*, const swfplayer::as_value* args, int32_t count) {
        // The count is tested first, so no argument is read unless all five are there: three
        // strings, then two numbers.
        if (count != 5 || !args[0].is_string() || !args[1].is_string() || !args[2].is_string() || !args[3].is_number() ||
            !args[4].is_number())
            std::abort();
        return 1;
    };
    h.currentStateName = [] { return "GS_MenuMain"; };
    h.setShownCar = [](int32_t) {};
    return h;
}

const int32_t kReplies[] = {532, 614, 530, 531, 612, 613};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (XPlayerSetDebugSink([](const std::string&) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    // Kept between inputs, so state left by one reply is there for the next; only the challenge
    // flag is set afresh.
    static Board board(Hooks());
    board.m_challengeMode = (data[0] & 0x80) != 0;
    // The top bit also counts in the remainder: 0x03 picks 531 with the challenge off, 0x83 (131,
    // remainder 5) picks 613 with it on.
    board.HandleReply(kReplies[data[0] % 6], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (board.m_trackIndex > 11 || board.m_carIndex > 49) std::abort();
    int32_t count = board.GetEntryCount();
    // Runs one step past both ends: a name at -1 or at the count itself must come back null.
    for (int32_t i = -1; i <= count; ++i) {
        if (board.GetEntryName(i) && (i < 0 || i >= count)) std::abort();
        board.GetEntryScore(i);
    }
    return 0;
}
