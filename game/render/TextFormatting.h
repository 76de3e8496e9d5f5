// The texts the race HUD, the checkpoint and result messages and the menus show for numbers,
// race times, positions and car names. Times are signed millisecond counts; every field is
// truncated, never rounded, and the magnitude of a negative time is taken in 64 bits.
//
// Localised words and the time formatter come through the text source: the game installs its
// text manager there; tests install a table. Without a source every text is "" and times use the
// plain digits the text manager would give.
#pragma once

#include "zorvikConvert.h"

#include <cstdint>
#include <functional>
#include <string>

class RaceCar;

struct GameTextSource {
    // The text of an id (pack << 16 | index) in the current language.
    std::function<std::string(int32_t textId)> getText;
    // The time formatter's shape: each output may be null; precision 3 milliseconds, 1 tenths,
    // otherwise hundredths; separators put ":" between fields and "." before the fraction.
    std::function<void(uint32_t milliseconds, std::string* hours, std::string* minutes, std::string* seconds,
                       std::string* fraction, int32_t precision, bool separators)>
        formatTime;
};

// The process-wide text source.
GameTextSource& GetGameTextSource();
// Through the source: "" without a getText.
std::string GetSourceText(int32_t textId);

namespace textformat {
// The unnamed computer car's name (its first "%i" removed) and the unnamed player's name.
constexpr int32_t kUnnamedOpponentText = 0x4004E;
constexpr int32_t kUnnamedPlayerText = 0x40017;
// Positions 1 to 6 give texts kFirstPositionText + position - 1.
constexpr int32_t kFirstPositionText = 0x60023;
constexpr uint32_t kMinNameLimit = 4;
// The size of a race car's name array.
constexpr std::size_t kPlayerNameSize = 16;
} // namespace textformat

// Decimal text of an unsigned value (no sign, no grouping).
std::string UIntToString(uint32_t value);
// The car's name, or for an unnamed car the localised name of its control mode; with a
// maximum length (0: none, below 4 taken as 4) a longer name keeps limit - 3 bytes and gets
// "...". No car: "".
std::string FormatPlayerName(const RaceCar* car, uint32_t maxLength);
// The localised ordinal of positions 1 to 6; "" for any other value.
std::string GetPositionText(int32_t position);
// "+" (zero too) or "-", whole seconds, "." and two digits of hundredths: -1234 gives "-1.23".
std::string FormatSignedNumber(int32_t differenceMs);
// The fields of the mask, hours (8), minutes (4), seconds (2), hundredths (1), each at least two
// digits, joined by ":"; "-" first for a negative time.
std::string FormatTimeFields(int32_t timeMs, int32_t fieldMask);
// "%s%02d:%02d.%02d": sign, minutes within the hour, seconds, hundredths.
std::string FormatRaceTime(int32_t timeMs);
