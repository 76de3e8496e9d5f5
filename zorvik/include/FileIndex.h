// The process-wide file index: logical file names to the bundle's stored names,
// and the scrambling of the index file and of the data files' headers.
#pragma once

#include "FileIndexFormat.h"
#include "zorvikString.h"

namespace zorvik::io {

// Unscrambles an index file in place. Keys outside 1..255 leave the data unchanged and return false.
bool unscrambleFileIndex(u8* data, s32 size, s32 key);

// Undoes the header offsets of a data file for the bytes of data that lie at file
// positions below 4; data holds count bytes read from file position filePos.
void unscrambleFileHeader(u8* data, s64 filePos, s32 count);

// Unscrambles and parses an index file's bytes (left unchanged) and adds its entries,
// each stored name prefixed by storedNamePrefix. False, with the index unchanged,
// when the key is out of range or the check text does not match.
bool loadFileIndexFromMemory(const void* data, s32 size, s32 key, const core::stringc& storedNamePrefix);

bool hasFileIndexEntries();
s32 getFileIndexEntryCount();
// The stored name of a logical name, or null.
const core::stringc* findInFileIndex(const core::stringc& logicalName);
// Empties the index (tests and tools; the game never removes entries).
void clearFileIndex();

// The check text and header offsets in use (the key is given to each load).
const SFileIndexFormat& getFileIndexFormat();
void setFileIndexFormat(const SFileIndexFormat& format);

} // namespace zorvik::io
