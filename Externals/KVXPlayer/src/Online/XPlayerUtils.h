// The player client's thin platform layer: the field splitter used by every request and reply,
// number and text helpers, the millisecond clock, the eight-slot file table, the restricted debug
// print, the documents and save paths, device information, the game id and version, and the
// request encoding String2Blob. Everything here runs on the game thread; the process-wide values
// are not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// ---- Fields ----

// Field n (from 0) of the text, fields ending at the separator or the end. Returns the offset of
// the field's first character, or -1 when the field is empty or absent (out is then empty).
int XPlayerGetField(std::string_view text, std::string& out, int n, char separator);
// The same into a caller's buffer of size bytes (at least 1): a longer field is cut to size - 1
// characters, never written past the buffer.
int XPlayerGetField(const char* text, char* out, size_t size, int n, char separator);
// Like XPlayerGetField, storing a new copy (delete[]) of the field; an empty or absent field gives
// -1 and an empty copy.
int XPlayerGetFieldCopy(const char* text, char** out, int n, char separator);
// Like XPlayerGetField; returns 0.
int XPlayerCopyField(const char* text, char* out, size_t size, int n, char separator);

// ---- Texts and numbers ----

// Copies the text with A to Z made lower case; nothing when either pointer is null.
void XPlayerToLower(const char* source, char* destination);
// The value in the base (2 to 36) with the digits 0-9A-Z, '-' for negative values; the buffer
// holds at least 34 bytes. Another base gives the empty text.
char* XPlayerItoa(int32_t value, char* buffer, int base);
std::string XPlayerItoa(int32_t value, int base = 10);
// Removes leading blanks in place.
char* XPlayerTrimLeft(char* text);
// Seeds the C generator with the time of day in seconds; returns the sum of the text's bytes (as
// signed characters) plus the next random number.
int XPlayerRandom(const char* text);
// Mode 1: first occurrence; any other mode: last occurrence.
const char* XPlayerStrchr(const char* text, int character, int mode);
// A new array (delete[]) of length + 1 zeroed bytes holding a copy; null for null.
char* XPlayerStrdup(const char* text);

size_t XPlayerStrlen(const char* text);
int XPlayerStrcmp(const char* a, const char* b);
char* XPlayerStrcpy(char* destination, const char* source);
char* XPlayerStrncpy(char* destination, const char* source, size_t count);
char* XPlayerStrcat(char* destination, const char* source);
void* XPlayerMemcpy(void* destination, const void* source, size_t count);
void* XPlayerMemset(void* destination, int value, size_t count);
int XPlayerAtoi(const char* text);
double XPlayerAtof(const char* text);

// ---- Clock ----

// Milliseconds of the monotonic clock, wrapping in 32 bits; only differences are used, taken with
// XPlayerElapsed.
uint32_t XPlayerGetTime();
// Milliseconds from an earlier XPlayerGetTime reading to now, correct across the wrap.
inline uint32_t XPlayerElapsed(uint32_t since) { return XPlayerGetTime() - since; }

// ---- Files ----

constexpr int kXPlayerFileSlots = 8;
// Opens the file into the first empty slot: the handle (1 to 8), or 0 when every slot is in use
// or the open fails.
int XPlayerFileOpen(const char* path, const char* mode);
void XPlayerFileClose(int handle);
size_t XPlayerFileRead(void* buffer, size_t size, size_t count, int handle);
size_t XPlayerFileWrite(const void* buffer, size_t size, size_t count, int handle);
// The file's size; the stream is left at its start.
long XPlayerFileSize(int handle);
// The stream of a handle, or null (for checks).
std::FILE* XPlayerFileStream(int handle);

// ---- Debug print ----

// Knows only "%s" (a text; null inserts nothing) and "%d" (a 32-bit signed number); a '%' before
// any other character is dropped and the character printed; a '%' at the end is dropped. At most
// 81920 bytes per call. Prints on the standard output unless a sink is set.
void XPlayerDebugPrint(const char* format, ...);
std::string XPlayerFormatDebugText(const char* format, ...);
// Replaces where the debug print goes (tests record it); an empty function restores the standard
// output.
void XPlayerSetDebugSink(std::function<void(const std::string&)> sink);

// ---- Paths ----

// The documents folder's path of a plain file name: false (out empty) for a name that is empty,
// holds '/' or a zero byte, or is "." or "..", so no name from outside leaves the folder.
bool XPlayerDocumentFilePath(std::string_view name, std::string& out);
// The save-path prefix (empty unless the game sets it) followed by the name, cut to size.
void XPlayerSetSavePathPrefix(const std::string& prefix);
void XPlayerMakeSavePath(char* buffer, size_t size, const char* name);

// ---- Device, game id and version ----

// New texts (delete[]): the device model (the platform's model setting) and the system version
// (the kernel release).
void XPlayerGetDeviceInfo(char** model, char** systemVersion);
int32_t XPlayerGetGameId();
void XPlayerSetGameId(int32_t id);
// The process-wide game version: at most 49 characters.
const char* XPlayerGetGameVersion();
// False (version unchanged) for a text over 49 characters.
bool XPlayerSetGameVersion(const char* version);

// ---- Request encoding ----

// The request text as the service reads it: the bytes as a stream of bits, least significant bit
// of each byte first, in 6-bit groups (the last completed with zeros), each one character of the
// shared alphabet (XPlayerBlobAlphabet.h); one more character for value 0 when the length is a
// non-zero multiple of 3. A new text (delete[]).
char* String2Blob(const uint8_t* bytes, size_t count);
char* String2Blob(const char* text);
std::string String2BlobText(std::string_view bytes);
