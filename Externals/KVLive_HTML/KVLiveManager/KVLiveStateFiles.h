// The byte forms behind the portal manager's files, kept apart from the file system so that they
// can be checked on any input: trophy.sav (the header text without terminator, the bound account
// id as a little-endian int32, one flag byte per trophy index 0 to 1004; 1024 bytes in all), the
// trophy list reply of function 86 ('|'-separated records of '^'-separated fields) and the rule
// for the names of user files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvlive {

inline constexpr const char* kTrophyFileName = "trophy.sav";
inline constexpr const char kTrophyHeader[] = "_Trophy_Header_";
inline constexpr size_t kTrophyHeaderSize = sizeof kTrophyHeader - 1;  // 15, no terminator
inline constexpr size_t kTrophyAccountOffset = 15;
inline constexpr size_t kTrophyFlagsOffset = 19;
inline constexpr size_t kTrophyFileSize = 1024;
inline constexpr int32_t kTrophyCount = 1005;
inline constexpr int32_t kNoTrophyAccount = -1;

using TrophyBytes = std::array<uint8_t, kTrophyFileSize>;

// A stored file's bytes laid over 1024 zero bytes (bytes past 1024 are ignored).
TrophyBytes TrophyBytesOf(const uint8_t* data, size_t size);
bool TrophyHeaderValid(const TrophyBytes& bytes);
int32_t TrophyAccount(const TrophyBytes& bytes);
// The header text at 0 and the account id at 15; the flag bytes stay.
void SetTrophyAccount(TrophyBytes& bytes, int32_t accountId);
// Marks trophy index as earned. A foreign header first clears every byte and unbinds the file
// (cleared is set then). False, bytes untouched, for an index outside 0 to 1004.
bool MarkTrophy(TrophyBytes& bytes, int32_t index, bool* cleared = nullptr);
// A copy of the 1005 flag bytes when the header is valid and the file is bound to accountId.
std::optional<std::vector<uint8_t>> TrophyFlagsFor(const TrophyBytes& bytes, int32_t accountId);

// One record of the trophy list: the trophy id, its points and the three texts the portal keeps.
struct TrophyListRecord {
    int32_t id = 0;
    int32_t points = 0;
    std::string text1;
    std::string text2;
    std::string text3;
};
inline constexpr size_t kTrophyListFieldLimit = 255;
inline constexpr size_t kTrophyListTextLimit = 127;
// 1 + the number of '|' among the first length bytes.
size_t CountTrophyListRecords(const char* text, int32_t length);
// The records of a trophy list reply: field i of the text split at '|' (cut to 255 characters),
// split at '^' (each cut to 127): 0 the id, 1 and 2 texts, 3 the points, 4 a text; missing fields
// give 0 or an empty text. Only the first 1005 records are kept: no trophy index reaches further.
std::vector<TrophyListRecord> ParseTrophyList(const char* text, int32_t length);
// A decimal number as the C library reads one (leading blanks, a sign, digits up to the first
// other character), held to the int32 range.
int32_t TrophyListNumber(std::string_view text);

// A user file name the documents folder takes: not empty, no '/', '\\' or "..", no control byte,
// and not one of the portal's own files (profile.sav, trophy.sav, or a name beginning so, their
// temporary copies) in any letter case.
bool PlainUserFileName(std::string_view name);
// The name with A to Z turned to lower case; every other byte stays.
std::string LowerUserFileName(std::string_view name);

}  // namespace kvlive
