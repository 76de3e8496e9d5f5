// The names of the text packs and of the ".bar" files that hold them, shared by the game's text
// manager and the content tool that writes the files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textpacks {

constexpr int kPackCount = 15;
// Index 0 is the identifier file, 1..9 the languages.
constexpr int kFileCount = 10;

inline constexpr const char* kPackNames[kPackCount] = {
    "TROPHY_EVENTS", "KVLiveLoginMenu", "MENU_TEXTS", "CUP_NAME", "Multiplayer",
    "TrackSelectionMenu", "General", "Credits", "PauseMenu", "UNLOCKABLE",
    "UPGRADES", "Tutorials", "Car_Models", "GAMEPLAY_EVENTS", "KVLiveTrophy",
};

inline constexpr const char* kFileNames[kFileCount] = {
    "ID.bar", "UK.bar", "FR.bar", "DE.bar", "SP.bar", "IT.bar", "JP.bar", "BR.bar", "SC.bar", "KR.bar",
};

// Null at index 0 (the identifier file is no language).
inline constexpr const char* kLanguageNames[kFileCount] = {
    nullptr, "english", "french", "german", "spanish", "italian", "japanese", "brazilian", "chinese", "korean",
};

// The most string data one pack may hold: its offsets are 16 bits.
constexpr uint32_t kMaxPackData = 0x10000;

// True when the bytes are well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF. Texts of the packs must be.
inline bool IsUtf8(const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size;) {
        const unsigned c = p[i];
        std::size_t n = 0;
        uint32_t code = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (size - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

} // namespace textpacks
