// The names of the text packs and of the ".bar" files that hold them, shared by the game's text
// manager and the content tool that writes the files.
#pragma once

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

} // namespace textpacks
