/*
 * Reads the packs of a language file and of the identifier file into memory, serves strings from
 * them by id or by name, and formats numbers, money and times by the language index. ReadPackFile
 * checks and decodes one open file; LoadPacks reaches it through LoadFile, first for the language
 * and then for the identifiers. Lookups end in TextOf, which returns a pointer into the pack's
 * data or, when a registered stub occurs in the text, into the one buffer that ReplaceStubs fills.
 * Packs must be enabled before they are loaded, and a forced reload frees the strings that earlier
 * lookups returned.
 */
#include "menus/TextManager.h"

#include "core/Game.h"
#include "core/GameAccessors.h"

#include "swfplayer/as_environment.h"

#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace textpacks {

// A null name counts as unknown, so GetTextByName and GetPackSize can pass their argument on
// unchecked.
int FindPack(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kPackCount; ++i)
        if (std::strcmp(kPackNames[i], name) == 0) return i;
    return -1;
}

namespace {

// Assembles the value byte by byte, low byte first, so neither the alignment of the buffer nor the
// byte order of the machine matters: the bytes 0F 00 give 15.
uint32_t u16At(const uint8_t* b) { return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8; }

uint32_t u32At(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// A short read counts as a failure because the result must equal size. Size 0 succeeds without
// touching the file.
bool readExactly(zorvik::io::IReadFile* file, void* buffer, uint32_t size) {
    return size == 0 || file->read(buffer, size) == static_cast<int32_t>(size);
}

// Every offset inside the data and every string terminated inside it.
bool packIsSound(const TextPack& pack, const char* fileName, int index) {
    const size_t size = pack.m_data.size();
    for (int s = 0; s < pack.Count(); ++s) {
        const size_t at = pack.m_offsets[s];
        // Offsets may come in any order and may share data; only the start must lie inside. An
        // offset equal to size is refused too, as no byte is left there for a terminator.
        if (at >= size) {
            zorvik::os::Log::writef(2, "TextManager: pack %d of %s refused: string %d starts at %u, past its %u bytes",
                                    index, fileName, s, static_cast<unsigned>(at), static_cast<unsigned>(size));
            return false;
        }
        // The search stops at the end of the data, so a string that runs off it is caught here and
        // not by the strcmp and strstr calls of later lookups, which have no bound.
        const void* end = std::memchr(pack.m_data.data() + at, 0, size - at);
        if (!end) {
            zorvik::os::Log::writef(2, "TextManager: pack %d of %s refused: string %d has no terminator", index,
                                    fileName, s);
            return false;
        }
        const char* text = pack.m_data.data() + at;
        // The terminator is left out of the checked length, so a character whose last bytes are
        // missing before the zero is refused.
        if (!IsUtf8(text, static_cast<size_t>(static_cast<const char*>(end) - text))) {
            zorvik::os::Log::writef(2, "TextManager: pack %d of %s refused: string %d is not UTF-8", index, fileName, s);
            return false;
        }
    }
    return true;
}

} // namespace

// The file holds a 16-bit pack count, fifteen 32-bit data sizes, and then one block for each pack
// whose size is not zero: a 16-bit string count, that many 16-bit offsets, and the string data.
// Blocks carry no position of their own, so each one can be found only after the block before it
// has been read or skipped.
int32_t ReadPackFile(zorvik::io::IReadFile* file, const char* fileName, const uint8_t enabled[kPackCount],
                     uint32_t flags, TextPack packs[kPackCount]) {
    const int64_t fileSize = file->getSize();
    uint8_t head[2 + 4 * kPackCount];
    // The count is read on its own first, so a file with another number of packs gets its own
    // result before the size table is touched.
    if (!readExactly(file, head, 2) || u16At(head) != kPackCount) {
        zorvik::os::Log::writef(2, "TextManager: %s does not hold %d packs", fileName, kPackCount);
        return LOAD_BAD_PACK_COUNT;
    }
    if (!readExactly(file, head + 2, 4 * kPackCount)) {
        zorvik::os::Log::writef(2, "TextManager: %s ends inside its size table", fileName);
        return LOAD_PACK_REFUSED;
    }
    int32_t result = LOAD_OK;
    bool ended = false;
    for (int i = 0; i < kPackCount; ++i) {
        TextPack& pack = packs[i];
        const uint32_t size = u32At(head + 2 + 4 * i);
        const bool wanted = enabled[i] != 0;
        // A disabled pack is dropped whatever the flags say. A forced reload frees the old strings
        // before reading the new ones, so a pack that then fails ends up without data, not with
        // the texts of the previous language.
        if (!wanted || (flags & 1u)) pack.Free();
        // Size 0 means the file has no block for this pack, so nothing is read and the position
        // stays where it is.
        if (size == 0) continue;
        // Once a block is broken, the start of the following ones is unknown. The loop still runs
        // on so that disabled or reloaded packs are freed and wanted ones without data are
        // reported; a pack kept from an earlier load is no failure.
        if (ended) {
            if (wanted && !pack.IsLoaded()) result = LOAD_PACK_REFUSED;
            continue;
        }
        const int64_t position = file->getPos();
        uint8_t countBytes[2];
        if (!readExactly(file, countBytes, 2)) {
            zorvik::os::Log::writef(2, "TextManager: %s ends before pack %d", fileName, i);
            ended = true;
            if (wanted && !pack.IsLoaded()) result = LOAD_PACK_REFUSED;
            continue;
        }
        const uint32_t count = u16At(countBytes);
        // For 3 strings and 40 bytes of data the block takes 2 + 6 + 40 = 48 bytes. The sum is
        // made in 64 bits because size can be any 32-bit value, and it is compared with the file
        // size before anything is allocated from it.
        const int64_t blockEnd = position + 2 + 2 * int64_t{count} + size;
        if (blockEnd > fileSize) {
            zorvik::os::Log::writef(2, "TextManager: pack %d of %s runs past the end of the file (%u strings, %u bytes)",
                                    i, fileName, count, size);
            ended = true;
            if (wanted && !pack.IsLoaded()) result = LOAD_PACK_REFUSED;
            continue;
        }
        // A block that is not needed must still be stepped over, or the next pack would be read
        // from the middle of this one. A pack with no strings is skipped as well and stays without
        // data.
        if (!wanted || pack.IsLoaded() || count == 0) {
            file->seek(static_cast<int32_t>(blockEnd));
            continue;
        }
        try {
            pack.m_offsets.resize(count);
            pack.m_data.resize(size);
        } catch (const std::bad_alloc&) {
            // Both vectors are emptied so that no pack is left with offsets but no data. The packs
            // after this one are not visited.
            pack.Free();
            return LOAD_NO_MEMORY;
        }
        std::vector<uint8_t> offsetBytes(2 * size_t{count});
        if (!readExactly(file, offsetBytes.data(), 2 * count) ||
            !readExactly(file, pack.m_data.data(), size)) {
            zorvik::os::Log::writef(2, "TextManager: pack %d of %s could not be read", i, fileName);
            pack.Free();
            ended = true;
            result = LOAD_PACK_REFUSED;
            continue;
        }
        for (uint32_t s = 0; s < count; ++s) pack.m_offsets[s] = static_cast<uint16_t>(u16At(&offsetBytes[2 * s]));
        // The whole block has been consumed by now, so an unsound pack is dropped alone and the
        // loop goes on at the right position with the next one.
        if (!packIsSound(pack, fileName, i)) {
            pack.Free();
            result = LOAD_PACK_REFUSED;
        }
    }
    return result;
}

} // namespace textpacks

using namespace textpacks;

TextManager* TextManager::s_pInstance = nullptr;

namespace {

const char kErrorText[] = "ERR!!";
const char kNotLoadedText[] = "!!NOT LOADED!!";

// The languages that write words without spaces between them.
bool joinsWithoutSpace(int32_t language) { return language == 6 || language == 8 || language == 9; }

const char* groupSeparator(int32_t language) {
    switch (language) {
    case 1:
    case 6:
    case 8:
    case 9:
        return ",";
    case 3:
    case 7:
        return ".";
    default:
        return " ";
    }
}

// Where a text may be cut without splitting a UTF-8 sequence: the start of the last character that
// begins at or before limit.
size_t utf8CutPoint(const std::string& text, size_t limit) {
    // The byte at limit is read, so limit must lie inside the text. Continuation bytes have the
    // top bits 10: if a three-byte character occupies bytes 1022 to 1024 and limit is 1023, the
    // cut moves back to 1022 and the character is left out whole.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

} // namespace

TextManager::TextManager() {
    // Starts at 1 because the name at index 0 is null, and a std::string key cannot be built from
    // null.
    for (int i = 1; i < kFileCount; ++i) m_languageMap[kLanguageNames[i]] = i;
}

// Any pointer to the earlier instance or to its texts is dead after this call.
TextManager* TextManager::CreateInstance() {
    DestroyInstance();
    s_pInstance = new TextManager();
    return s_pInstance;
}

void TextManager::DestroyInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

void TextManager::SetPackEnabled(int pack, bool enabled) {
    if (pack >= 0 && pack < kPackCount) m_packEnabled[pack] = enabled ? 1 : 0;
}

// The index is kept even when loading fails, and LoadPacks is what checks its range. A single
// refused pack also gives -1, although the other packs can then be used.
int32_t TextManager::SetLanguageIndex(int32_t index) {
    m_nLanguage = index;
    for (int i = 0; i < kPackCount; ++i) m_packEnabled[i] = i == kPackCarModels ? 0 : 1;
    return LoadPacks(1) < 0 ? -1 : 0;
}

// Changes the index only; the packs in memory stay those of the previous language until LoadPacks
// runs.
void TextManager::SetLanguageByName(const char* name) {
    if (!name) {
        m_nLanguage = 0;
        return;
    }
    m_nLanguage = m_languageMap.try_emplace(name, 0).first->second;
}

// Searches in the map's alphabetical order. Index 0 has a name only after SetLanguageByName has
// entered an unknown one, and with several such names the alphabetically first is returned.
const char* TextManager::GetLanguageName() const {
    for (const auto& [name, index] : m_languageMap)
        if (index == m_nLanguage) return name.c_str();
    return nullptr;
}

// An opener, when set, takes precedence and the Game is not consulted.
int32_t TextManager::LoadFile(const char* fileName, uint32_t flags, TextPack packs[kPackCount]) {
    zorvik::io::IReadFile* raw = nullptr;
    if (m_fileOpener) {
        raw = m_fileOpener(fileName);
    } else if (Game* game = Game::GetInstance(); game && game->GetDevice()) {
        RestoreWorkingDirectory();
        if (zorvik::io::IFileSystem* fs = game->GetDevice()->getFileSystem()) raw = fs->createAndOpenFile(fileName);
    }
    // The false adopts the reference that came with the opened file instead of adding one, so the
    // file is released once when this function returns.
    boost::intrusive_ptr<zorvik::io::IReadFile> file(raw, false);
    if (!file) {
        zorvik::os::Log::writef(2, "TextManager: %s does not open", fileName);
        return LOAD_FILE_NOT_OPEN;
    }
    return ReadPackFile(file.get(), fileName, m_packEnabled, flags, packs);
}

int32_t TextManager::LoadPacks(uint32_t flags) {
    if (m_nLanguage < 0 || m_nLanguage >= kFileCount) {
        zorvik::os::Log::writef(2, "TextManager: no text file for language %d", m_nLanguage);
        return LOAD_FILE_NOT_OPEN;
    }
    const int32_t language = LoadFile(kFileNames[m_nLanguage], flags, m_languagePacks);
    // These failures end the load before the identifier file is opened. A refused pack does not,
    // since the rest of the language file was read and its texts still need their identifiers.
    if (language == LOAD_NO_MEMORY || language == LOAD_FILE_NOT_OPEN || language == LOAD_BAD_PACK_COUNT ||
        language == LOAD_NO_SIZE_MEMORY)
        return language;
    const int32_t identifiers = LoadFile(kFileNames[0], flags, m_identifierPacks);
    return identifiers != LOAD_OK ? identifiers : language;
}

// The missing pack is tested before the index, because an empty pack would otherwise answer with
// the error text. The pointer returned for a text with a stub changes its contents at the next
// replacement, so a caller that needs two such texts must copy the first.
const char* TextManager::TextOf(const TextPack& pack, int32_t index) {
    if (!pack.IsLoaded()) return kNotLoadedText;
    if (index < 0 || index >= pack.Count()) return kErrorText;
    const char* text = pack.m_data.data() + pack.m_offsets[index];
    for (const auto& entry : m_stubs)
        if (std::strstr(text, entry.first.c_str())) return ReplaceStubs(text);
    return text;
}

const char* TextManager::GetText(int32_t textId) {
    // Tested first because -1 would otherwise decode as pack 0xFFFF and give the error text.
    if (textId == -1) return nullptr;
    // The unsigned cast keeps a negative id from giving a negative pack; it becomes a large number
    // that the range check catches. Id 0x600D6 is pack 6, string 214.
    const uint32_t pack = static_cast<uint32_t>(textId) >> 16;
    if (pack >= kPackCount) return kErrorText;
    return TextOf(m_languagePacks[pack], textId & 0xFFFF);
}

const char* TextManager::GetTextByName(const char* packName, const char* textName) {
    if (!textName || !*textName) return nullptr;
    const int pack = FindPack(packName);
    if (pack < 0) return nullptr;
    // The position found among the identifiers is used directly as the index into the language
    // pack, so both files must list a pack's strings in the same order.
    const int32_t index = FindTextIndex(pack, textName);
    if (index < 0) return nullptr;
    const char* text = TextOf(m_languagePacks[pack], index);
    if (std::strcmp(textName, "SP_UPDATE_NOTES") == 0) zorvik::os::Log::writef(1, "%s", text);
    return text;
}

int32_t TextManager::FindTextIndex(int32_t pack, const char* textName) const {
    if (pack < 0 || pack >= kPackCount || !textName) return -1;
    const TextPack& ids = m_identifierPacks[pack];
    if (!ids.IsLoaded()) return -1;
    for (int32_t i = 0; i < ids.Count(); ++i)
        if (std::strcmp(ids.m_data.data() + ids.m_offsets[i], textName) == 0) return i;
    return -1;
}

int32_t TextManager::GetPackSize(const char* packName) const {
    const int pack = FindPack(packName);
    return pack < 0 ? 0 : m_identifierPacks[pack].Count();
}

void TextManager::SetStub(const char* stub, const char* text) {
    // An empty stub would match everywhere.
    if (!stub || !*stub) return;
    m_stubs[stub] = text ? text : "";
}

// Stubs are tried in the map's sorted order, and the search resumes after the previous hit. With
// "%v" as "1.2" and "{s1}" as "40", "%v needs {s1}" becomes "1.2 needs 40", but "{s1} of %v"
// becomes "{s1} of 1.2", because "%v" sorts first and the search has then passed "{s1}".
const char* TextManager::ReplaceStubs(const char* text) {
    // The copy allows text to point into m_replaceBuffer itself. Searching the source and not the
    // result also keeps stubs inside a replacement from being replaced in turn.
    const std::string source = text ? text : "";
    std::string result;
    size_t position = 0;
    for (const auto& [stub, replacement] : m_stubs) {
        const size_t found = source.find(stub, position);
        if (found == std::string::npos) continue;
        result.append(source, position, found - position);
        result += replacement;
        position = found + stub.size();
    }
    result.append(source, position, std::string::npos);
    const size_t limit = sizeof(m_replaceBuffer) - 1;
    const size_t length = result.size() > limit ? utf8CutPoint(result, limit) : result.size();
    std::memcpy(m_replaceBuffer, result.data(), length);
    m_replaceBuffer[length] = 0;
    zorvik::os::Log::writef(0, "ReplaceStubs: buffer=%s\n", m_replaceBuffer);
    return m_replaceBuffer;
}

void TextManager::FormatWide(int64_t value, std::string& output, bool absolute) const {
    // The negation is done on the unsigned value because the lowest 64-bit number has no positive
    // counterpart in int64_t.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    output.clear();
    if (value < 0 && !absolute) output = "-";
    // Languages 2 and 4 leave four-digit numbers ungrouped: 1234 stays "1234", while 12345 becomes
    // "12 345".
    if ((m_nLanguage == 2 || m_nLanguage == 4) && digits.size() == 4) {
        output += digits;
        return;
    }
    const char* separator = groupSeparator(m_nLanguage);
    // The first group takes the digits left over from groups of three: 1234567 starts with one
    // digit and gives "1", "234", "567", and 123456 starts with a full group.
    size_t first = digits.size() % 3;
    if (first == 0) first = 3;
    output.append(digits, 0, first);
    for (size_t at = first; at < digits.size(); at += 3) {
        output += separator;
        output.append(digits, at, 3);
    }
}

void TextManager::FormatInt(int32_t value, std::string& output, bool absolute) const {
    FormatWide(value, output, absolute);
}

void TextManager::FormatFloat(double value, int32_t decimals, std::string& output, bool absolute) const {
    if (std::isnan(value)) value = 0;
    const double limit = 9.2e18;
    // The limit lies just below the largest int64_t, so the cast below is defined for infinities
    // and huge values too.
    value = std::fmax(-limit, std::fmin(limit, value));
    const double whole = std::trunc(value);
    FormatWide(static_cast<int64_t>(whole), output, absolute);
    if (decimals <= 0) return;
    // A value between -1 and 0 keeps its sign, which its integer part has lost.
    if (!absolute && value < 0 && whole == 0) output.insert(0, "-");
    decimals = decimals > 9 ? 9 : decimals;
    output += (m_nLanguage == 2 || m_nLanguage == 3 || m_nLanguage == 4 || m_nLanguage == 5 || m_nLanguage == 7)
                  ? ","
                  : ".";
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // Truncated, never carried into the integer part; the small bias keeps 2.3 from reading 2.29.
    const double fraction = std::fabs(value - whole) * static_cast<double>(scale);
    int64_t digits = static_cast<int64_t>(fraction + 1e-6);
    // The bias can lift a fraction such as 0.99999999999 to the full scale; with two decimals it
    // then stays 99 and does not become a third digit.
    if (digits >= scale) digits = scale - 1;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*lld", decimals, static_cast<long long>(digits));
    output += buffer;
}

// A part is reduced to its remainder only when the next larger part is requested; otherwise it
// carries the whole time. For 3723450 ms with separators and hundredths the parts are "1", ":02",
// ":03" and ".45"; without hours the minutes read "62".
void TextManager::FormatTime(uint32_t milliseconds, std::string* hours, std::string* minutes, std::string* seconds,
                             std::string* fraction, int32_t precision, bool separators) const {
    const uint32_t units = precision == 3 ? 1000 : precision == 1 ? 10 : 100;
    const int width = precision == 3 ? 3 : precision == 1 ? 1 : 2;
    const char* colon = separators ? ":" : "";
    const char* point = separators ? "." : "";
    char buffer[48];
    if (hours) {
        std::snprintf(buffer, sizeof buffer, "%01u", milliseconds / 3600000u);
        *hours = buffer;
    }
    if (minutes) {
        if (hours)
            std::snprintf(buffer, sizeof buffer, "%s%02u", colon, milliseconds / 60000u % 60u);
        else
            std::snprintf(buffer, sizeof buffer, "%01u", milliseconds / 60000u);
        *minutes = buffer;
    }
    if (seconds) {
        if (minutes)
            std::snprintf(buffer, sizeof buffer, "%s%02u", colon, milliseconds / 1000u % 60u);
        else
            std::snprintf(buffer, sizeof buffer, "%01u", milliseconds / 1000u);
        *seconds = buffer;
    }
    if (fraction) {
        if (seconds)
            std::snprintf(buffer, sizeof buffer, "%s%0*u", point, width, milliseconds % 1000u * units / 1000u);
        else
            std::snprintf(buffer, sizeof buffer, "%01llu",
                          static_cast<unsigned long long>(uint64_t{milliseconds} * units / 1000u));
        *fraction = buffer;
    }
}

// The number is formatted without its sign so that the sign can precede a leading currency: -1500
// with sign kind 2 in language 1 gives "-", the currency, then "1,500". Kind 1 marks zero with
// "+".
void TextManager::FormatMoney(int32_t amount, std::string& output, int32_t signKind) {
    std::string number;
    FormatWide(amount, number, true);
    const char* currency = GetText(kCurrencyText);
    const char* sign = "";
    if (signKind == 1)
        sign = amount < 0 ? "-" : "+";
    else if (signKind == 2)
        sign = amount < 0 ? "-" : "";
    output = sign;
    if (m_nLanguage == 2 || m_nLanguage == 3 || m_nLanguage == 5) {
        output += number;
        output += " ";
        output += currency ? currency : "";
    } else {
        output += currency ? currency : "";
        output += number;
    }
}

void TextManager::AppendText(std::string& text, const char* appended) const {
    if (!joinsWithoutSpace(m_nLanguage)) text += " ";
    text += appended ? appended : "";
}

void TextManager::AppendTextId(std::string& text, int32_t textId) {
    // Returns before AppendText, so an absent text leaves no trailing space.
    if (textId == -1) return;
    AppendText(text, GetText(textId));
}

void TextManager::FormatIntWithText(int32_t value, std::string& output, int32_t textId) {
    FormatInt(value, output, false);
    AppendTextId(output, textId);
}

void TextManager::WrapFontColor(std::string& text, uint32_t colour) const {
    char open[40];
    std::snprintf(open, sizeof open, "<font color=\"#%X\">", colour);
    text = open + text + "</font>";
}

const char* GetRaceTypeText(uint32_t type) {
    // Text ids run from 0x60004 to 0x6000D; a larger type would reach unrelated texts of the same
    // pack.
    if (type > 9) return "";
    TextManager* texts = TextManager::GetInstance();
    const char* text = texts ? texts->GetText(static_cast<int32_t>((kPackGeneral << 16 | 4) + type)) : nullptr;
    return text ? text : "";
}

void NativeGetLanguage(const swfplayer::fn_call& fn) {
    TextManager* texts = TextManager::GetInstance();
    const char* name = texts ? texts->GetLanguageName() : nullptr;
    if (name && fn.result) fn.result->set_string(name);
}
