/*
 * Builds display strings from millisecond times, counts, race positions and car names. The time
 * functions split an unsigned magnitude by integer division and add the sign separately, so the
 * sign survives even when every digit is zero. Localised words and the digits of signed
 * differences go through one process-wide source, whose callbacks are tested before each call.
 */
#include "TextFormatting.h"

#include "race/RaceCar.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The magnitude of a signed time; 64 bits, so that the most negative time has one.
uint32_t magnitudeOf(int32_t t) {
    // -2147483648 becomes 2147483648, which still fits the unsigned result; negating it in 32 bits
    // would overflow.
    const int64_t wide = t;
    return static_cast<uint32_t>(wide < 0 ? -wide : wide);
}

// Whole seconds and ".cc", as the text manager's formatter gives them with separators.
void secondsAndHundredths(uint32_t ms, std::string& seconds, std::string& fraction) {
    // The plain digits stand until a formatter writes its own.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%u", ms / 1000u);
    seconds = buffer;
    // The operators group from the left: 1234 % 1000 is 234, and 234 / 10 gives ".23".
    std::snprintf(buffer, sizeof buffer, ".%02u", ms % 1000u / 10u);
    fraction = buffer;
    const GameTextSource& source = GetGameTextSource();
    if (source.formatTime) source.formatTime(ms, nullptr, nullptr, &seconds, &fraction, 2, true);
}

} // namespace

GameTextSource& GetGameTextSource() {
    static GameTextSource source;
    return source;
}

std::string GetSourceText(int32_t textId) {
    const GameTextSource& source = GetGameTextSource();
    return source.getText ? source.getText(textId) : std::string();
}

std::string UIntToString(uint32_t value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string FormatPlayerName(const RaceCar* car, uint32_t maxLength) {
    if (!car) return std::string();
    // Names come from peers and may fill the array without a terminator.
    std::string name(car->m_netPlayerName, strnlen(car->m_netPlayerName, sizeof car->m_netPlayerName));
    if (name.empty()) {
        const int mode = car->GetControlMode();
        if (mode == LogicCar::kModeAI || mode == LogicCar::kModeHostAI) {
            name = GetSourceText(textformat::kUnnamedOpponentText);
            const std::size_t at = name.find("%i");
            if (at != std::string::npos) name.erase(at, 2);
        } else {
            name = GetSourceText(textformat::kUnnamedPlayerText);
        }
    }
    if (maxLength == 0) return name;
    // The floor keeps limit - 3 from wrapping below zero: a maximum of 2 becomes 4, and "Roadster"
    // gives "R...". A maximum of 10 keeps seven bytes plus the dots.
    const uint32_t limit = maxLength < textformat::kMinNameLimit ? textformat::kMinNameLimit : maxLength;
    if (name.size() > limit) name = name.substr(0, limit - 3) + "...";
    return name;
}

std::string GetPositionText(int32_t position) {
    if (position < 1 || position > 6) return std::string();
    // Position 3 reads text 0x60025, so the six ordinals must have consecutive ids.
    return GetSourceText(textformat::kFirstPositionText + position - 1);
}

std::string FormatSignedNumber(int32_t differenceMs) {
    std::string seconds, fraction;
    secondsAndHundredths(magnitudeOf(differenceMs), seconds, fraction);
    // The sign comes from the untruncated value: with the plain digits, -5 ms gives "-0.00".
    return (differenceMs >= 0 ? "+" : "-") + seconds + fraction;
}

std::string FormatTimeFields(int32_t timeMs, int32_t fieldMask) {
    const uint32_t a = magnitudeOf(timeMs);
    // 3725678 ms splits into 1, 2, 5 and 67. A field left out of the mask is not carried into the
    // next one: mask 6 gives "02:05" and the hour is lost.
    const uint32_t fields[4] = {a / 3600000u, a % 3600000u / 60000u, a % 60000u / 1000u, a % 1000u / 10u};
    const int32_t bits[4] = {8, 4, 2, 1};
    std::string text = timeMs < 0 ? "-" : "";
    bool first = true;
    char buffer[16];
    for (int i = 0; i < 4; ++i) {
        if (!(fieldMask & bits[i])) continue;
        std::snprintf(buffer, sizeof buffer, "%s%02u", first ? "" : ":", fields[i]);
        text += buffer;
        first = false;
    }
    return text;
}

std::string FormatRaceTime(int32_t timeMs) {
    const uint32_t a = magnitudeOf(timeMs);
    char buffer[32];
    // Whole hours are dropped, so 3725678 ms reads "02:05.67".
    std::snprintf(buffer, sizeof buffer, "%s%02u:%02u.%02u", timeMs < 0 ? "-" : "", a % 3600000u / 60000u,
                  a % 60000u / 1000u, a % 1000u / 10u);
    return buffer;
}
