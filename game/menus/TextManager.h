// The game's texts: the fifteen text packs of the current language and of the identifier file
// ("ID.bar"), looked up by text id (pack << 16 | index) or by pack name and text name, with
// registered stubs (placeholder words inside texts, such as "%v" or "{s1}", that the game sets to
// a value: the version, a pack size) replaced, and number, money and time formatting by the rules of each language.
// One instance, made by the Game's constructor and reached through TextManager::GetInstance.
#pragma once

#include "menus/TextPackNames.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zorvik::io {
class IReadFile;
}

namespace textpacks {

constexpr int kPackCarModels = 12;
constexpr int kPackGeneral = 6;
constexpr int kPackCredits = 7;
constexpr int32_t kCurrencyText = kPackGeneral << 16 | 214;
constexpr int kReplaceBufferSize = 1024;

// The pack index of an exact (case-sensitive) pack name, or -1.
int FindPack(const char* name);

// One pack of a text file: the offsets of its strings into its string data.
struct TextPack {
    std::vector<uint16_t> m_offsets;
    std::vector<char> m_data;
    // A pack without data is "not loaded".
    bool IsLoaded() const { return !m_data.empty(); }
    int Count() const { return static_cast<int>(m_offsets.size()); }
    void Free() {
        m_offsets = {};
        m_data = {};
    }
};

// LoadPacks results.
enum LoadResult : int32_t {
    LOAD_OK = 0,
    LOAD_NO_MEMORY = -1,
    LOAD_FILE_NOT_OPEN = -2,
    LOAD_BAD_PACK_COUNT = -3,
    LOAD_NO_SIZE_MEMORY = -4,
    // A pack block was refused (offsets outside its data, a string without its terminator, or
    // a block running past the end of the file); the other packs were read.
    LOAD_PACK_REFUSED = -5,
};

// Reads the packs of one open ".bar" file into packs[0..14] by the enable bytes and flags (bit 0:
// reload packs that hold data). Every count, size and offset is checked against the file and the
// pack's data; a pack that fails is left without data and logged under the file's name.
int32_t ReadPackFile(zorvik::io::IReadFile* file, const char* fileName, const uint8_t enabled[kPackCount],
                     uint32_t flags, TextPack packs[kPackCount]);

} // namespace textpacks

class TextManager {
public:
    using FileOpener = std::function<zorvik::io::IReadFile*(const char* fileName)>;

    // Deletes any instance and makes a new one: language 0, every pack disabled, no stubs.
    static TextManager* CreateInstance();
    static void DestroyInstance();
    static TextManager* GetInstance() { return s_pInstance; }

    // Where the ".bar" files come from; without an opener they open through the Game's engine
    // file system, from the resource folder.
    void SetFileOpener(FileOpener opener) { m_fileOpener = std::move(opener); }

    // Sets the language, enables packs 0..11, 13 and 14 and loads them with a forced reload;
    // -1 when loading failed, else 0.
    int32_t SetLanguageIndex(int32_t index);
    int32_t GetLanguageIndex() const { return m_nLanguage; }
    // The index the name map holds; a name it lacks is entered with index 0.
    void SetLanguageByName(const char* name);
    // The name mapped to the current language, or null.
    const char* GetLanguageName() const;
    // Loads the current language's packs and the identifier packs; LoadResult.
    int32_t LoadPacks(uint32_t flags);
    void SetPackEnabled(int pack, bool enabled);

    // -1: null; pack 15 or more, or an index at or past the pack's count: "ERR!!"; a pack without
    // data: "!!NOT LOADED!!"; else the text, with stubs replaced when one occurs in it.
    const char* GetText(int32_t textId);
    // Null for an empty text name, a pack name that is none of the fifteen (exact match) or a text
    // name the identifier pack lacks; else the language text as GetText gives it.
    const char* GetTextByName(const char* packName, const char* textName);
    // Index of the first identifier of the pack equal to the name, or -1.
    int32_t FindTextIndex(int32_t pack, const char* textName) const;
    // The identifier pack's string count; 0 for a name that is none of the fifteen.
    int32_t GetPackSize(const char* packName) const;

    // Sets the value that replaces the placeholder `stub` wherever texts hold it (insert or
    // overwrite); an empty placeholder is ignored.
    void SetStub(const char* stub, const char* text);
    // The text with the stubs replaced in stub order, each at most once and only after those
    // replaced before it. The result lives in one shared buffer until the next replacement; a
    // result longer than 1023 bytes is cut at a UTF-8 character boundary.
    const char* ReplaceStubs(const char* text);

    // Outputs are the caller's strings; each call replaces their contents.
    void FormatInt(int32_t value, std::string& output, bool absolute) const;
    void FormatFloat(double value, int32_t decimals, std::string& output, bool absolute) const;
    // Each output may be null. Precision 3: milliseconds, 1: tenths, any other: hundredths.
    void FormatTime(uint32_t milliseconds, std::string* hours, std::string* minutes, std::string* seconds,
                    std::string* fraction, int32_t precision, bool separators) const;
    // Sign kind 0: none; 1: "+" or "-"; 2: "-" for a negative amount only.
    void FormatMoney(int32_t amount, std::string& output, int32_t signKind);
    void FormatIntWithText(int32_t value, std::string& output, int32_t textId);
    void AppendText(std::string& text, const char* appended) const;
    void AppendTextId(std::string& text, int32_t textId);
    void WrapFontColor(std::string& text, uint32_t colour) const;

    const textpacks::TextPack& GetLanguagePack(int pack) const { return m_languagePacks[pack]; }
    const textpacks::TextPack& GetIdentifierPack(int pack) const { return m_identifierPacks[pack]; }

private:
    TextManager();
    ~TextManager() = default;
    TextManager(const TextManager&) = delete;
    TextManager& operator=(const TextManager&) = delete;

    int32_t LoadFile(const char* fileName, uint32_t flags, textpacks::TextPack packs[textpacks::kPackCount]);
    const char* TextOf(const textpacks::TextPack& pack, int32_t index);
    void FormatWide(int64_t value, std::string& output, bool absolute) const;

    static TextManager* s_pInstance;

    int32_t m_nLanguage = 0;
    uint8_t m_packEnabled[textpacks::kPackCount] = {};
    textpacks::TextPack m_languagePacks[textpacks::kPackCount];
    textpacks::TextPack m_identifierPacks[textpacks::kPackCount];
    std::map<std::string, int32_t> m_languageMap;
    std::map<std::string, std::string> m_stubs;
    char m_replaceBuffer[textpacks::kReplaceBufferSize] = {};
    FileOpener m_fileOpener;
};

// The localised name of race type 0..9 (texts 0x60004 + type); "" for any other type.
const char* GetRaceTypeText(uint32_t type);

// Body of the Flash native "getLanguage": the current language's name as a Flash string
// (undefined when the language has none).
namespace swfplayer {
struct fn_call;
}
void NativeGetLanguage(const swfplayer::fn_call& fn);
