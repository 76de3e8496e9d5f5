// The portal's port functions: its two folders, the eight-slot file table, field splitting, the
// restricted debug print, the clocks, the request encoding and thin C-library wrappers. Both
// portal screens call the same set; the tablet screen's names are aliases at the end.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace kvlive {

// ---- Folders ----
// The resource folder is the game's data folder (the bundle path, else the working folder)
// followed by "/KVLIVE_RES_IPAD/"; the documents folder is the player's documents folder and "/".
// Both are built on first use; InitPaths builds them again (after the bundle or documents path
// changed).
void InitPaths();
const std::string& PortResourceFolder();
const std::string& PortDocumentsFolder();
// The folder followed by the name; empty when the name is empty or could leave the folder
// ('/' or "..").
std::string PortResourceFilePath(const char* name);
std::string PortDocumentFilePath(const char* name);
// Buffer forms: the path cut to size bytes with its terminator; false when it was refused or cut.
bool PortResourceFilePath(char* out, size_t size, const char* name);
bool PortDocumentFilePath(char* out, size_t size, const char* name);

// ---- File table ----
constexpr int kPortFileSlots = 8;
// Opens the file into the first free slot: its handle 1 to 8, or 0 when the open fails or every
// slot is taken.
int PortFileOpen(const char* path, const char* mode);
void PortFileClose(int handle);
// Whole items read or written; 0 for a handle that is not open.
size_t PortFileRead(void* buffer, size_t size, size_t count, int handle);
size_t PortFileWrite(const void* data, size_t size, size_t count, int handle);
// The file's length; the position is left at the start. -1 for a handle that is not open.
long PortFileSize(int handle);
// Closes every open slot (the tests, between cases; the portal itself closes each file it opens).
void PortFileCloseAll();

// ---- Clocks ----
// Wall-clock milliseconds: (seconds of the time of day modulo 65536) × 1000 + microseconds / 1000.
// It wraps every 65536 s and follows changes of the wall clock, so no elapsed time is taken from it.
int32_t PortGetTimeMs();
// Milliseconds of the monotonic clock, for every elapsed-time check of the portal's client.
uint64_t PortMonotonicMs();

// ---- Fields ----
// Field n (from 0) of the text split at the separator, copied into out; the index in the text
// where it starts, or -1 when the text has fewer fields (out is then empty).
int PortGetToken(std::string_view text, std::string& out, int n, char separator);
// The same into a buffer of size bytes, cut to fit (always terminated).
int PortGetToken(const char* text, char* out, size_t size, int n, char separator);
int PortCopyToken(const char* text, char* out, size_t size, int n, char separator);
// The field as a new text (empty when missing); its start index or -1.
int PortGetTokenAlloc(std::string_view text, std::string& out, int n, char separator);

// Removes the leading blanks (spaces and tabs) in place; returns the text.
char* PortTrimLeft(char* text);
std::string_view PortTrimLeft(std::string_view text);
std::string PortStrdup(const char* text);

// ---- Debug print ----
constexpr size_t kPortPrintLimit = 1024;
// "%s" (a null one prints nothing) and "%d" replaced, a '%' before any other character dropped
// and that character kept, at most kPortPrintLimit characters. PortPrint hands the text to the
// sink unchanged (stderr by default).
std::string PortFormat(const char* format, ...);
std::string PortFormatV(const char* format, va_list args);
void PortPrint(const char* format, ...);
// Replaces the sink (an empty function restores stderr).
void PortSetPrintSink(std::function<void(const std::string&)> sink);

// ---- Request encoding ----
// ceil(8 × n / 6) characters of the shared URL-safe alphabet: the bytes as a bit stream, least
// significant bit first, six bits a character, the last group padded with zero bits.
std::string String2Blob(std::string_view text);

// ---- C-library wrappers ----
inline size_t StrLen(const char* s) { return s ? std::strlen(s) : 0; }
inline char* StrCopy(char* d, const char* s) { return std::strcpy(d, s); }
inline char* StrNCopy(char* d, const char* s, size_t n) { return std::strncpy(d, s, n); }
inline char* StrCat(char* d, const char* s) { return std::strcat(d, s); }
inline int StrCompare(const char* a, const char* b) { return std::strcmp(a, b); }
inline int StrNCompare(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
// The first occurrence when first is set, else the last.
inline const char* StrFindChar(const char* s, int c, bool first) {
    return first ? std::strchr(s, c) : std::strrchr(s, c);
}
inline int StrToInt(const char* s) { return s ? std::atoi(s) : 0; }
inline double StrToFloat(const char* s) { return s ? std::atof(s) : 0.0; }
inline void* MemCopy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }
inline void* MemSet(void* d, int value, size_t n) { return std::memset(d, value & 0xff, n); }

// ---- The tablet screen's names ----
inline std::string MakeResourcePath(const char* name) { return PortResourceFilePath(name); }
inline std::string MakeDocumentsPath(const char* name) { return PortDocumentFilePath(name); }
inline int32_t GetTickMs() { return PortGetTimeMs(); }
inline int FileOpen(const char* path, const char* mode) { return PortFileOpen(path, mode); }
inline void FileClose(int handle) { PortFileClose(handle); }
inline size_t FileRead(void* b, size_t s, size_t c, int h) { return PortFileRead(b, s, c, h); }
inline size_t FileWrite(const void* b, size_t s, size_t c, int h) { return PortFileWrite(b, s, c, h); }
inline long FileSize(int handle) { return PortFileSize(handle); }
inline int GetTokenPos(std::string_view t, std::string& o, int n, char sep) { return PortGetToken(t, o, n, sep); }
inline int GetTokenAlloc(std::string_view t, std::string& o, int n, char sep) { return PortGetTokenAlloc(t, o, n, sep); }
inline std::string_view TrimLeadingSpaces(std::string_view text) { return PortTrimLeft(text); }
inline std::string DupString(const char* text) { return PortStrdup(text); }
void DebugPrint(const char* format, ...);
inline std::string EncodeRequest(std::string_view text) { return String2Blob(text); }

}  // namespace kvlive
