// The payload of a pushed notification: a JSON object as the push service delivers it. On Linux
// payloads come from files (the launcher's --launch-notification push:FILE.json and the input
// script's "notify FILE.json"); no push service is reached.
#pragma once

#include <cstddef>
#include <string>

namespace platform::notify {

inline constexpr std::size_t kMaxRemotePayloadBytes = 65536;

struct RemotePayload {
    bool hasType = false;
    std::string type;        // "play" (an invitation), "igpcode" (a promotion) or another
    int fromQZN = 0;         // the sender's game identifier: the integer of "fromQZN", 0 without one
    std::string username;    // the inviting player
    std::string igpcode;     // the promoted game
    std::string body;        // "aps" -> "alert" -> "body" (or "aps" -> "alert" as a text)
    std::string actionKey;   // "aps" -> "alert" -> "action-loc-key"
    std::string buttonIgnore;
    std::string buttonPlay;
    std::string buttonOk;
};

// Reads a payload. A value of the wrong kind reads as empty (a number where a text is expected is
// not taken); "fromQZN" may be a number or a text with a leading integer, clamped to the int range.
// False with a reason in error for text that is not a JSON object, is larger than
// kMaxRemotePayloadBytes or holds texts that are not well-formed UTF-8.
bool ReadRemotePayload(const std::string& json, RemotePayload& out, std::string& error);

} // namespace platform::notify
