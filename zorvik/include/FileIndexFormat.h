// Layout settings of the file index and of the data files it names, shared by
// the engine and the content tool. They keep the bundle's names neutral; they
// are settings of the format, not secrets.
#pragma once

#include "zorvikTypes.h"

namespace zorvik::io {

inline constexpr s32 kFileIndexCheckTextSize = 6;
inline constexpr s32 kFileIndexHeaderBytes = 4;

struct SFileIndexFormat {
    // Scrambling key of the index file, 1 to 255; passed to loadFileIndex.
    s32 key;
    // Ends the unscrambled index file.
    char checkText[kFileIndexCheckTextSize];
    // Added (modulo 256) to the first four bytes of every data file stored under its stored name.
    u8 headerOffsets[kFileIndexHeaderBytes];
};

inline constexpr SFileIndexFormat kDefaultFileIndexFormat = {
    0x5B,
    {'Q', 'X', 'I', 'D', 'X', '1'},
    {0x37, 0xA5, 0x1C, 0xE9},
};

// The index file the game loads from its data folder.
inline constexpr const char* kFileIndexFileName = "file000000.dat";
// Stored names of the data files: the number counts from 1 (0 is the index itself).
inline constexpr const char* kStoredNameFormat = "file%06u.dat";

} // namespace zorvik::io
