// SWF buttons for tests and fuzz seeds: the bodies of DefineButton (7), DefineButton2 (34) and
// DefineButtonSound (17) with their records, action records and sound entries.
#pragma once

#include "swf/SwfBuffer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

struct ButtonRecord {
    int flags = 0x0F;  // 0x01 up, 0x02 over, 0x04 down, 0x08 hit area
    int characterId = 1;
    int layer = 1;
    Matrix matrix;
    CxForm cxform;                  // DefineButton2 only
    bool emptyFilterList = false;   // DefineButton2: flag 0x10 with a filter count of 0
    std::optional<int> blendMode;   // DefineButton2: flag 0x20
};

struct ButtonAction {
    unsigned conditions = 0x08;     // bits 9 to 15: a key code
    std::vector<std::uint8_t> actions;  // closed by an end action
};

// DefineButton2: id, track-as-menu, action offset, records, action records (the last one's next
// offset is 0). Without actions the offset is 0.
std::vector<std::uint8_t> defineButton2Body(int id, const std::vector<ButtonRecord>& records,
                                            const std::vector<ButtonAction>& actions, bool trackAsMenu = false);
// DefineButton: id, records, one action list.
std::vector<std::uint8_t> defineButtonBody(int id, const std::vector<ButtonRecord>& records,
                                           const std::vector<std::uint8_t>& actions);

struct ButtonSoundEntry {
    int soundId = 0;  // 0: no sound, nothing more written
    bool stop = false, noRestart = false;
    std::optional<std::uint32_t> inPoint, outPoint;
    std::optional<int> loops;
    std::vector<std::array<std::uint32_t, 3>> envelope;  // position, left, right
    std::optional<int> envelopeCount;                    // written instead of the points' count
};
// DefineButtonSound: the button id and the four entries (roll-out, roll-over, press, release).
std::vector<std::uint8_t> defineButtonSoundBody(int buttonId, const std::array<ButtonSoundEntry, 4>& entries);

// Loader seeds with buttons: both button tags with every record field, key conditions and sounds,
// and broken ones (offsets past the tag, unknown characters, envelopes longer than the tag, a
// button showing itself).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> buttonSeeds();

} // namespace qxtools::swf
