// The record of one player of a network session, as the network manager keeps it: what the lobby
// shows (name, car, paint values, level, flags), what the race needs (control settings, car
// set-up, race slot and car index) and the car's replicated state.
#pragma once

#include "race/NetCarStruct.h"

#include <cstdint>

class PlayerInfo {
public:
    static constexpr int kNameBytes = 16;
    static constexpr int kControlCount = 9;
    static constexpr int kSetupCount = 10;

    // The car state first; then the fields; then this side writes the car state, so that a new
    // record's state is sent whole.
    PlayerInfo() { m_carState.SetLocalOwner(true); }
    PlayerInfo(const PlayerInfo&) = delete;
    PlayerInfo& operator=(const PlayerInfo&) = delete;

    const char* GetName() const { return m_name; }

    // A new race: the last race's car state is neither sent nor taken for this race's car, and the
    // next one is sent whole.
    void ForgetCarState() {
        m_bCarStateWritten = false;
        m_carState.SetLocalOwner(false);
        m_carState.SetLocalOwner(true);
    }

    NetCarStruct m_carState;
    // This side filled m_carState from its own car (the local player's, or an AI car on the race
    // master). A state neither filled here nor received holds no car yet and is never sent.
    bool m_bCarStateWritten = false;
    // The peer id; for an AI player its position in the AI list.
    int32_t m_ownerKey = -1;
    // At most 15 characters, always terminated.
    char m_name[kNameBytes] = {};
    int32_t m_carId = -1;
    // The car's paint values (parameters 59 + 3k to 61 + 3k of its record, k = parameter 42).
    int32_t m_carValues[3] = {};
    // Parameter 43 of the car's record (its decal).
    int32_t m_carExtra = -1;
    // The race slot 0 to 5 (its start line), assigned by the race load.
    int32_t m_slot = -1;
    // The index of its race car in the track scene: 0 for the local player on every device.
    int32_t m_carIndex = -1;
    bool m_bChecked = false;
    bool m_bReady = false;
    bool m_bMaster = false;
    bool m_bFinished = false;
    bool m_bRetired = false;
    int32_t m_controlSettings[kControlCount] = {};
    int32_t m_pingCount = -1;
    int32_t m_carSetup[kSetupCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_level = -1;
};
