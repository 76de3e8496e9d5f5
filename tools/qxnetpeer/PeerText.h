// What the test peer's roles share in their output: JSON strings and the unknown step.
#pragma once

#include <cstdio>
#include <string>

// The text as a JSON string (quotes, backslashes and control characters escaped).
inline std::string NetPeerQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A step the role does not know ends its run with status 1: this writes the line on standard
// error and gives the fields of the "error" event the role prints.
inline std::string NetPeerUnknownStep(const std::string& step) {
    std::fprintf(stderr, "qxnetpeer: unknown script step %s\n", NetPeerQuoted(step).c_str());
    return "\"what\":\"unknown step\",\"step\":" + NetPeerQuoted(step);
}
