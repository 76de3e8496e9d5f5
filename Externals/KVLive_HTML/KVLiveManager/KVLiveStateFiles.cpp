/*
 * Converts between raw bytes or reply text and trophy records, keeping no state between calls. A
 * stored file passes through TrophyBytesOf into a fixed 1024-byte array, which the other trophy
 * functions read or change in place. The header text gates that array: without it MarkTrophy
 * starts afresh and TrophyFlagsFor returns nothing. Reply text goes through ParseTrophyList, which
 * sizes its result with CountTrophyListRecords and reads numeric fields with TrophyListNumber. The
 * last two functions judge and normalise user file names.
 */
#include "KVLiveStateFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvlive {

TrophyBytes TrophyBytesOf(const uint8_t* data, size_t size) {
    TrophyBytes bytes{};
    if (data) std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    return bytes;
}

bool TrophyHeaderValid(const TrophyBytes& bytes) {
    return std::memcmp(bytes.data(), kTrophyHeader, kTrophyHeaderSize) == 0;
}

int32_t TrophyAccount(const TrophyBytes& bytes) {
    uint32_t v = 0;
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot
    // overflow a signed int. Bytes 01 02 00 00 give 513, and four FF bytes give -1, the unbound
    // mark.
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[kTrophyAccountOffset + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void SetTrophyAccount(TrophyBytes& bytes, int32_t accountId) {
    std::memcpy(bytes.data(), kTrophyHeader, kTrophyHeaderSize);
    const uint32_t v = static_cast<uint32_t>(accountId);
    for (size_t i = 0; i < 4; ++i) bytes[kTrophyAccountOffset + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool MarkTrophy(TrophyBytes& bytes, int32_t index, bool* cleared) {
    if (cleared) *cleared = false;
    if (index < 0 || index >= kTrophyCount) return false;
    // The zeros TrophyBytesOf makes from null data fail this test too, so the first trophy marked
    // turns them into a valid, unbound image.
    if (!TrophyHeaderValid(bytes)) {
        bytes.fill(0);
        SetTrophyAccount(bytes, kNoTrophyAccount);
        if (cleared) *cleared = true;
    }
    bytes[kTrophyFlagsOffset + static_cast<size_t>(index)] = 1;
    return true;
}

std::optional<std::vector<uint8_t>> TrophyFlagsFor(const TrophyBytes& bytes, int32_t accountId) {
    if (!TrophyHeaderValid(bytes) || TrophyAccount(bytes) != accountId) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin() + kTrophyFlagsOffset, bytes.end());
}

size_t CountTrophyListRecords(const char* text, int32_t length) {
    // Empty text still counts as one record, so ParseTrophyList returns a single record with id 0
    // for it, not an empty list.
    if (!text || length <= 0) return 1;
    return 1 + static_cast<size_t>(std::count(text, text + length, '|'));
}

int32_t TrophyListNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t value = 0;
    // One above the int32 maximum, so that "-2147483648" survives the negation. Capping at every
    // digit keeps the int64 product from overflowing however long the number is: "99999999999"
    // ends as 2147483647.
    constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(kCap, value * 10 + (text[at] - '0'));
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::vector<TrophyListRecord> ParseTrophyList(const char* text, int32_t length) {
    std::string_view all = text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
    const size_t count = std::min(CountTrophyListRecords(text, length), static_cast<size_t>(kTrophyCount));
    std::vector<TrophyListRecord> records(count);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t bar = all.find('|', at);
        std::string_view field = all.substr(std::min(at, all.size()), bar == std::string_view::npos ? std::string_view::npos : bar - at);
        at = bar == std::string_view::npos ? all.size() : bar + 1;
        field = field.substr(0, kTrophyListFieldLimit);
        std::string_view parts[5];
        size_t from = 0;
        // Equality is allowed so that a field ending in '^' yields an empty last part.
        // "12^a^b^30^c|7" gives id 12 with 30 points, then id 7 with 0 points and empty texts; a
        // sixth part is dropped.
        for (size_t p = 0; p < 5 && from <= field.size(); ++p) {
            size_t caret = field.find('^', from);
            size_t end = caret == std::string_view::npos ? field.size() : caret;
            parts[p] = field.substr(from, end - from).substr(0, kTrophyListTextLimit);
            if (caret == std::string_view::npos) break;
            from = caret + 1;
        }
        TrophyListRecord& r = records[i];
        r.id = TrophyListNumber(parts[0]);
        r.text1 = std::string(parts[1]);
        r.text2 = std::string(parts[2]);
        r.points = TrophyListNumber(parts[3]);
        r.text3 = std::string(parts[4]);
    }
    return records;
}

bool PlainUserFileName(std::string_view name) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    // Searching backwards from position 0 can only match a prefix, so "Trophy.SAV.tmp" is refused
    // while "my_trophy.sav" passes.
    const std::string lower = LowerUserFileName(name);
    // the portal's own files and their temporary copies
    return lower.rfind("profile.sav", 0) != 0 && lower.rfind(kTrophyFileName, 0) != 0;
}

std::string LowerUserFileName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace kvlive
