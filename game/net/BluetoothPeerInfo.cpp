/*
 * Packs a host's id, name, player count, race flag and room values into one bar-separated text,
 * reads such a text back into a FoundSession, and tests a room against a filter. Builder and
 * parser must agree on the markers, on int slots 1 to 7 and on strings 3 and 4. A player count or
 * race flag the builder leaves out comes back as one player and not racing.
 */
#include "net/BluetoothPeerInfo.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr size_t kNumberChars = 31; // the parser's 32-byte number buffers
constexpr size_t kMaxName = 255;

// The field after the marker, up to the next bar or the end.
bool Field(const std::string& text, const std::string& marker, std::string& out) {
    // The markers passed in begin with a bar, so they match at the start of a field. On a miss,
    // out keeps its old content, so callers test the result before using it.
    size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    at += marker.size();
    size_t end = text.find('|', at);
    out = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return true;
}

// Text without a leading number gives 0, and values beyond the int range are clamped to its ends.
int Number(std::string field) {
    if (field.size() > kNumberChars) field.resize(kNumberChars);
    long v = std::strtol(field.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

} // namespace

std::string BuildPeerInfoText(int hostPeerId, const std::string& name, const CNetRoom& room, int players,
                              bool racing) {
    // The name is cut at its first bar, which would otherwise end it early for the parser. Host 4
    // named Ann with slot 2 set to 7 and three players gives "Ann|m=4|i_2=7|p=3|".
    std::string text = name.substr(0, name.find('|'));
    text += "|m=" + std::to_string(hostPeerId);
    for (int n = 1; n <= 7; ++n)
        if (room.IsSlotUsed(n)) text += "|i_" + std::to_string(n) + "=" + std::to_string(room.GetSlot(n));
    // Finders see a full room and a room whose race runs for what they are.
    if (players > 1) text += "|p=" + std::to_string(players);
    if (racing) text += "|s=1";
    for (int n = 3; n <= 4; ++n) {
        if (!room.HasString(n)) continue;
        char bytes[CNetRoom::kMaxStringBytes];
        int len = room.GetString(n, bytes, sizeof bytes);
        std::string s(bytes, size_t(len > 0 ? len : 0));
        s = s.substr(0, s.find('\0'));
        text += "|b_" + std::to_string(n) + "=" + s;
    }
    text += "|";
    return text;
}

bool ParsePeerInfoText(const std::string& text, CLanSession::FoundSession& out) {
    out = CLanSession::FoundSession();
    out.hostId = -1;
    out.playerCount = 1;
    size_t bar = text.find('|');
    std::string name = text.substr(0, bar);
    if (!name.empty()) out.name = name.substr(0, kMaxName);
    std::string field;
    // The host marker is required; the name is already stored when this fails.
    if (!Field(text, "|m=", field)) return false;
    if (!field.empty()) out.hostId = Number(field);
    for (int n = 1; n <= 7; ++n)
        if (Field(text, "|i_" + std::to_string(n) + "=", field) && !field.empty()) out.room.SetSlot(n, Number(field));
    // A count of zero or less is raised to 1, for the host.
    if (Field(text, "|p=", field) && !field.empty()) out.playerCount = std::max(1, Number(field));
    out.racing = Field(text, "|s=", field) && Number(field) != 0;
    for (int n = 3; n <= 4; ++n)
        if (Field(text, "|b_" + std::to_string(n) + "=", field)) {
            field = field.substr(0, field.find('\0'));
            // Leaves one byte for the terminating zero, which is counted in the size passed on.
            if (field.size() > size_t(CNetRoom::kMaxStringBytes - 1)) field.resize(CNetRoom::kMaxStringBytes - 1);
            field.push_back('\0');
            out.room.SetString(n, field.data(), int(field.size()));
        }
    return out.hostId > 0;
}

bool PeerInfoMatchesFilter(const CNetRoomFilter& filter, const CNetRoom& room) {
    // Condition 0 is removed from a copy, leaving the caller's filter unchanged; the text carries
    // no slot 0 to compare.
    CNetRoomFilter copy = filter;
    copy.RemoveIntCondition(0);
    return copy.Matches(room);
}
