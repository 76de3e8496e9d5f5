// The text manager over packs written by the content tool's writer: lookups by id and by name,
// the failure texts, stubs, every language's number, money and time formats, reloading, and
// damaged files refused pack by pack.
#include "menus/TextManager.h"

#include "TextPackWriter.h"

#include "IReadFile.h"
#include "support/TestSupport.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/player.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace text_manager_test {

namespace {

using namespace textpacks;

// Six packs with texts in all nine languages; the currency differs by language so money shows
// which language formatted it.
const char kTable[] =
    "pack\tindex\tname\tUK\tFR\tDE\tSP\tIT\tJP\tBR\tSC\tKR\n"
    "TROPHY_EVENTS\t30\tTROPHY_FIRST\tFirst Win\tPremière victoire\tErster Sieg\tPrimera victoria\tPrima vittoria\t"
    "初勝利\tPrimeira vitória\t首胜\t첫 승리\n"
    "General\t4\tRACE_TYPE_0\tNormal Race\tCourse normale\tNormales Rennen\tCarrera normal\tGara normale\t"
    "ノーマルレース\tCorrida normal\t普通赛\t일반 레이스\n"
    "General\t\tRACE_TYPE_1\tElimination\tÉlimination\tAusscheidung\n"
    "General\t13\tRACE_TYPE_9\tCollector\n"
    "General\t202\tUNIT_KMH\tkm/h\n"
    "General\t214\tCURRENCY\t$\t€\t€\t€\t€\t¥\tR$\t¥\t₩\n"
    "General\t215\tSTUBS_AB\tx <A> y <B> z\n"
    "General\t216\tSTUBS_BA\tx <B> y <A> z\n"
    "MENU_TEXTS\t0\tSP_UPDATE_NOTES\tLine one\\nLine two\tLigne un\\nLigne deux\n"
    "Credits\t0\tCREDITS_TITLE\tQuorvex\n"
    "Credits\t1\tCREDITS_VERSION\tVersion %v\\tbuilt\n"
    "Car_Models\t0\tCAR_0\tArvane Vento\n";

// Indexed by language like the files; slot 0 is no language and stays empty. It must agree with
// the CURRENCY row of kTable, which the money test checks before it formats anything.
const char* const kCurrency[kFileCount] = {"", "$", "€", "€", "€", "€", "¥", "R$", "¥", "₩"};

// SetUp turns kTable into rows, the rows into one file image per name in memory, and gives the
// text manager an opener that serves those images. A test can therefore damage or remove a file by
// changing the map, without touching the disk.
class TextManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A row may leave out its index or its last languages. RACE_TYPE_1 follows index 4 and so
        // gets 5; km/h is given only for UK and is still the text shown in Japanese.
        ASSERT_TRUE(qxtools::parseTextTable(kTable, rows, &error)) << error;
        writeFiles(rows);
        reopen();
    }
    // The opener captures the fixture, so the manager must be gone before the fixture is.
    void TearDown() override { TextManager::DestroyInstance(); }

    // A new text manager (nothing loaded) reading the files of this fixture.
    void reopen() {
        texts = TextManager::CreateInstance();
        texts->SetFileOpener([this](const char* name) -> zorvik::io::IReadFile* {
            // Counts every attempt, including those for a file that is not in the map.
            ++opened[name];
            // Looked up at each opening, so a change to the map takes effect at the next load,
            // without a new manager.
            auto it = files.find(name);
            if (it == files.end()) return nullptr;
            // The file gets a pointer to the bytes of the string in the map, which keeps owning
            // them. The entry must therefore stay unchanged while the file is open.
            return zorvik::io::createMemoryReadFile(it->second.data(), static_cast<zorvik::s32>(it->second.size()),
                                                    name, false);
        });
    }

    void writeFiles(const std::vector<qxtools::TextRow>& table) {
        qxtools::PackStrings strings[kFileCount];
        std::string error;
        ASSERT_TRUE(qxtools::collectPackStrings(table, strings, &error)) << error;
        // Builds every file, the identifier file at 0 included. A failed ASSERT leaves only this
        // helper, and the caller goes on.
        for (int f = 0; f < kFileCount; ++f) ASSERT_TRUE(qxtools::buildBarFile(strings[f], files[kFileNames[f]], &error));
    }

    // GetText can return null, and a std::string must not be made from a null pointer. The marker
    // also makes such a failure readable in the test output.
    std::string text(int32_t id) {
        const char* t = texts->GetText(id);
        return t ? t : "(null)";
    }

    std::vector<qxtools::TextRow> rows;
    // Whole file images by file name, such as "UK.bar".
    std::map<std::string, std::string> files;
    // How often the manager asked for each file name, over the whole test.
    std::map<std::string, int> opened;
    TextManager* texts = nullptr;
};

// A text id holds the pack in its upper 16 bits and the index in the lower 16. General is pack 6,
// so kGeneral | 4 is 0x00060004.
constexpr int32_t kGeneral = kPackGeneral << 16;

TEST_F(TextManagerTest, EveryTextReadsBackInEveryLanguageByIdAndByName) {
    for (int language = 1; language < kFileCount; ++language) {
        SCOPED_TRACE(kLanguageNames[language]);
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        EXPECT_STREQ(texts->GetLanguageName(), kLanguageNames[language]);
        for (const qxtools::TextRow& row : rows) {
            SCOPED_TRACE(row.name);
            const int32_t id = row.pack << 16 | row.index;
            if (row.pack == kPackCarModels) {
                // Nothing enables the car model pack.
                EXPECT_EQ(text(id), "!!NOT LOADED!!");
                // The two lookups report a pack that is not loaded differently: by id it gives a
                // marker text, by name it gives null.
                EXPECT_EQ(texts->GetTextByName("Car_Models", row.name.c_str()), nullptr);
                continue;
            }
            // The stub texts are checked in StubsAreReplacedInStubOrderOnce.
            if (row.name.rfind("STUBS", 0) == 0) continue;
            EXPECT_EQ(text(id), row.texts[language]);
            const char* byName = texts->GetTextByName(kPackNames[row.pack], row.name.c_str());
            // Must hold before the next line makes a std::string from the pointer.
            ASSERT_NE(byName, nullptr);
            EXPECT_EQ(std::string(byName), row.texts[language]);
            EXPECT_EQ(texts->FindTextIndex(row.pack, row.name.c_str()), row.index);
        }
    }
}

TEST_F(TextManagerTest, LanguageChangeReloadsThePacks) {
    ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    EXPECT_EQ(text(kGeneral | 4), "Normal Race");
    // Only records the language. GetText goes on answering from the loaded packs until LoadPacks
    // is told to replace them.
    texts->SetLanguageByName("french");
    EXPECT_EQ(text(kGeneral | 4), "Normal Race") << "the packs change only when they are loaded";
    ASSERT_EQ(texts->LoadPacks(1), 0);
    EXPECT_EQ(text(kGeneral | 4), "Course normale");
    EXPECT_EQ(texts->GetLanguageIndex(), 2);
    // Race type 0 is text 4 of General, so this goes through the same reloaded pack.
    EXPECT_STREQ(GetRaceTypeText(0), "Course normale");
    // Without the forced reload the loaded packs stay.
    texts->SetLanguageByName("german");
    // Returns 0 for success although nothing changes, so the result does not tell whether the
    // packs were replaced.
    ASSERT_EQ(texts->LoadPacks(0), 0);
    EXPECT_EQ(text(kGeneral | 4), "Course normale");
    ASSERT_EQ(texts->LoadPacks(1), 0);
    EXPECT_EQ(text(kGeneral | 4), "Normales Rennen");
    // Languages load their own file and the identifier file.
    EXPECT_EQ(opened["DE.bar"], 2);
    EXPECT_EQ(opened["ID.bar"], 4);
}

TEST_F(TextManagerTest, BadIdsAndUnloadedPacksGiveTheirFailureTexts) {
    ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    // -1 stands for "no text" and gives null. It is not a rule for all negative ids: 0xFFFF0004 is
    // negative too and gives the error text.
    EXPECT_EQ(texts->GetText(-1), nullptr);
    // The pack is judged first, then the index. Pack 15 does not exist, while 12 and 8 are valid
    // numbers without a loaded pack. General's highest index is 216, so 217 is the first one
    // refused, and a gap such as 12 reads as an empty text.
    const struct {
        int32_t id;
        const char* expected;
    } cases[] = {
        {0x000F0000, "ERR!!"},
        {static_cast<int32_t>(0xFFFF0004u), "ERR!!"},
        {0x000C0000, "!!NOT LOADED!!"},
        {0x00080000, "!!NOT LOADED!!"},  // PauseMenu has no texts
        {kGeneral | 217, "ERR!!"},       // past the pack's count
        {kGeneral | 0xFFFF, "ERR!!"},
        {kGeneral | 5, "Elimination"},
        {kGeneral | 12, ""},             // an index no row names
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.id), c.expected) << std::hex << c.id;
    EXPECT_STREQ(GetRaceTypeText(0), "Normal Race");
    // Race type n is text 4 + n of General, so type 9 is index 13.
    EXPECT_STREQ(GetRaceTypeText(9), "Collector");
    EXPECT_STREQ(GetRaceTypeText(10), "");
    // Becomes the largest unsigned value, so a type number of -1 must end in an empty text, not in
    // a read far outside the pack.
    EXPECT_STREQ(GetRaceTypeText(static_cast<uint32_t>(-1)), "");
}

TEST_F(TextManagerTest, TextsByNameFollowTheExactPackName) {
    ASSERT_EQ(texts->SetLanguageIndex(2), 0);
    EXPECT_STREQ(texts->GetTextByName("General", "RACE_TYPE_1"), "Élimination");
    // Pack names are compared with their case, and each failed lookup by name gives null, not a
    // failure text as GetText does.
    EXPECT_EQ(texts->GetTextByName("general", "RACE_TYPE_1"), nullptr);
    EXPECT_EQ(texts->GetTextByName("NoSuchPack", "RACE_TYPE_1"), nullptr);
    EXPECT_EQ(texts->GetTextByName(nullptr, "RACE_TYPE_1"), nullptr);
    EXPECT_EQ(texts->GetTextByName("General", ""), nullptr);
    EXPECT_EQ(texts->GetTextByName("General", nullptr), nullptr);
    EXPECT_EQ(texts->GetTextByName("General", "NO_SUCH_TEXT"), nullptr);
    EXPECT_EQ(texts->FindTextIndex(6, "NO_SUCH_TEXT"), -1);
    EXPECT_EQ(texts->FindTextIndex(15, "RACE_TYPE_1"), -1);
    // The size is the highest index plus one, 216 + 1, although only seven rows of the table
    // belong to General.
    EXPECT_EQ(texts->GetPackSize("General"), 217);
    EXPECT_EQ(texts->GetPackSize("Credits"), 2);
    // A pack that is not loaded counts as empty, and so does an unknown name such as "credits"
    // below.
    EXPECT_EQ(texts->GetPackSize("Car_Models"), 0);
    EXPECT_EQ(texts->GetPackSize("credits"), 0);

    qxtest::RecordingLogger log;
    log.install();
    // The table holds a backslash and an n, which the packs store as a real line break. This text
    // is also written to the log when it is looked up, which the recorder checks.
    EXPECT_STREQ(texts->GetTextByName("MENU_TEXTS", "SP_UPDATE_NOTES"), "Ligne un\nLigne deux");
    log.uninstall();
    EXPECT_TRUE(log.contains("Ligne un\nLigne deux"));
}

TEST_F(TextManagerTest, StubsAreReplacedInStubOrderOnce) {
    ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    EXPECT_EQ(text(kGeneral | 215), "x <A> y <B> z");
    // Set in the opposite order on purpose: the result below shows that the replacement order
    // belongs to the stubs, not to the calls of SetStub.
    texts->SetStub("<B>", "beta");
    texts->SetStub("<A>", "alpha");
    EXPECT_EQ(text(kGeneral | 215), "x alpha y beta z");
    // The search for each stub goes on behind the last replacement. <A> is found first, and the
    // <B> in front of it is already passed.
    EXPECT_EQ(text(kGeneral | 216), "x <B> y alpha z") << "B stands before A, which is replaced first";
    texts->SetStub("<A>", "ALPHA");
    // Each stub is replaced once: the first <A> becomes ALPHA, the second stays, and <B> is then
    // found behind it. Setting <A> again has replaced "alpha".
    EXPECT_STREQ(texts->ReplaceStubs("<A><A><B>"), "ALPHA<A>beta");
    EXPECT_STREQ(texts->ReplaceStubs("none here"), "none here");
    // %v is a stub as well, and as long as no value is set it stays in the text.
    EXPECT_EQ(text(kPackCredits << 16 | 1), "Version %v\tbuilt");
    texts->SetStub("%v", "1.0v");
    EXPECT_EQ(text(kPackCredits << 16 | 1), "Version 1.0v\tbuilt");
}

TEST_F(TextManagerTest, LongReplacementsAreCutAtACharacterBoundary) {
    std::string wide;
    // 600 times two bytes is 1200, more than a result can hold.
    for (int i = 0; i < 600; ++i) wide += "é";
    texts->SetStub("<A>", wide.c_str());
    const std::string result = texts->ReplaceStubs("aa<A>");
    // 2 + 2 x 510 bytes: the 511th "é" would be cut in half at byte 1023.
    EXPECT_EQ(result.size(), 1022u);
    EXPECT_EQ(result.substr(0, 4), "aaé");
    // The second byte of "é" in UTF-8 (C3 A9), so the last character is complete.
    EXPECT_EQ(static_cast<unsigned char>(result.back()), 0xA9);
    texts->SetStub("<A>", std::string(2000, 'x').c_str());
    // One-byte characters fill the limit exactly: 1023 bytes of text.
    EXPECT_EQ(std::strlen(texts->ReplaceStubs("<A>")), 1023u);
}

TEST_F(TextManagerTest, IntegersFollowEachLanguagesGrouping) {
    // French and Spanish group only from five digits on: 1234 stays whole, 12345 becomes 12 345.
    // Italian already groups four digits, and so does an unknown language. The magnitude of
    // INT_MIN does not fit an int32_t, so both of its rows need a wider type for the digits.
    const struct {
        const char* language;
        int32_t value;
        bool absolute;
        const char* expected;
    } cases[] = {
        {"french", 1234, false, "1234"},        {"french", 12345, false, "12 345"},
        {"spanish", 1234, false, "1234"},       {"spanish", 12345, false, "12 345"},
        {"french", -1234, false, "-1234"},      {"english", 12345, false, "12,345"},
        {"german", 12345, false, "12.345"},     {"italian", 1234, false, "1 234"},
        {"japanese", 1234567, false, "1,234,567"}, {"brazilian", 1234567, false, "1.234.567"},
        {"chinese", 1000, false, "1,000"},      {"korean", 999, false, "999"},
        {"klingon", 1234, false, "1 234"},      {"english", 0, false, "0"},
        {"english", -1234567, false, "-1,234,567"}, {"english", -1234, true, "1,234"},
        {"english", INT_MIN, false, "-2,147,483,648"}, {"french", INT_MIN, true, "2 147 483 648"},
        {"german", INT_MAX, false, "2.147.483.647"},
    };
    std::string out;
    for (const auto& c : cases) {
        // Formatting needs only the language name; no pack is loaded in this test.
        texts->SetLanguageByName(c.language);
        texts->FormatInt(c.value, out, c.absolute);
        EXPECT_EQ(out, c.expected) << c.language << " " << c.value;
    }
}

TEST_F(TextManagerTest, FloatsTruncateTheirFraction) {
    // Digits are cut, not rounded: 1234.5678 with two decimals ends in .56. The double nearest to
    // 2.3 lies just below it and must still give 2,30, so plainly cutting the value times 100 is
    // not enough. -0.5 keeps its sign although its whole part is 0, and negative decimals count as
    // none.
    const struct {
        const char* language;
        double value;
        int decimals;
        bool absolute;
        const char* expected;
    } cases[] = {
        {"english", 1234.5678, 0, false, "1,234"},   {"english", 1234.5678, 1, false, "1,234.5"},
        {"english", 1234.5678, 2, false, "1,234.56"}, {"english", 1234.5678, 3, false, "1,234.567"},
        {"french", 1234.5678, 2, false, "1234,56"},  {"german", 2.3, 2, false, "2,30"},
        {"italian", 0.05, 1, false, "0,0"},          {"brazilian", 7.25, 2, false, "7,25"},
        {"japanese", 7.25, 2, false, "7.25"},        {"english", 0.999, 2, false, "0.99"},
        {"english", 9.9999, 3, false, "9.999"},      {"english", -3.75, 1, false, "-3.7"},
        {"english", -3.75, 1, true, "3.7"},          {"english", -3.75, 0, false, "-3"},
        {"english", -3.75, -2, false, "-3"},         {"english", -0.5, 1, false, "-0.5"},
        {"english", -2147483648.25, 2, false, "-2,147,483,648.25"},
    };
    std::string out;
    for (const auto& c : cases) {
        texts->SetLanguageByName(c.language);
        texts->FormatFloat(c.value, c.decimals, out, c.absolute);
        EXPECT_EQ(out, c.expected) << c.language << " " << c.value << " " << c.decimals;
    }
}

TEST_F(TextManagerTest, TimesWriteTheRequestedFields) {
    // 3 723 450 ms: 1 h, 62 min, 3723 s, 450 ms.
    const struct {
        const char* h;
        const char* m;
        const char* s;
        const char* f;
        int precision;
        bool separators;
    } cases[] = {
        {"1", ":02", ":03", ".45", 2, true}, {"1", ":02", ":03", nullptr, 2, true},
        {"1", ":02", nullptr, "372345", 2, true}, {"1", ":02", nullptr, nullptr, 2, true},
        {"1", nullptr, "3723", ".45", 2, true}, {"1", nullptr, "3723", nullptr, 2, true},
        {"1", nullptr, nullptr, "372345", 2, true}, {"1", nullptr, nullptr, nullptr, 2, true},
        {nullptr, "62", ":03", ".45", 2, true}, {nullptr, "62", ":03", nullptr, 2, true},
        {nullptr, "62", nullptr, "372345", 2, true}, {nullptr, "62", nullptr, nullptr, 2, true},
        {nullptr, nullptr, "3723", ".45", 2, true}, {nullptr, nullptr, "3723", nullptr, 2, true},
        {nullptr, nullptr, nullptr, "372345", 2, true}, {nullptr, nullptr, nullptr, nullptr, 2, true},
        {"1", ":02", ":03", ".4", 1, true}, {"1", ":02", ":03", ".450", 3, true},
        {"1", ":02", ":03", ".45", 0, true}, {"1", "02", "03", "45", 2, false},
        {"1", "02", "03", "4", 1, false}, {"1", "02", "03", "450", 3, false},
        {nullptr, "62", "03", "450", 3, false}, {nullptr, nullptr, nullptr, "37234", 1, true},
        {nullptr, nullptr, nullptr, "3723450", 3, false},
    };
    for (const auto& c : cases) {
        // No field is ever formatted as "?", so an output that was not asked for can be seen to be
        // untouched.
        std::string h = "?", m = "?", s = "?", f = "?";
        texts->FormatTime(3723450, c.h ? &h : nullptr, c.m ? &m : nullptr, c.s ? &s : nullptr, c.f ? &f : nullptr,
                          c.precision, c.separators);
        const std::string trace = std::string(c.h ? "h" : "-") + (c.m ? "m" : "-") + (c.s ? "s" : "-") +
                                  (c.f ? "f" : "-") + " precision " + std::to_string(c.precision) +
                                  (c.separators ? " with" : " without") + " separators";
        EXPECT_EQ(h, c.h ? c.h : "?") << trace;
        EXPECT_EQ(m, c.m ? c.m : "?") << trace;
        EXPECT_EQ(s, c.s ? c.s : "?") << trace;
        EXPECT_EQ(f, c.f ? c.f : "?") << trace;
    }
}

TEST_F(TextManagerTest, MoneyPlacesSignAndCurrencyByLanguage) {
    // Kind 0 drops the sign, kind 1 always writes one, even + for 0, and kind 2 writes only a
    // minus. The sign stands before a leading currency, as in -R$12.500. French, German and
    // Italian put the currency behind the number after a space; Spanish puts it in front.
    const struct {
        int language;
        int32_t amount;
        int kind;
        std::string expected;
    } cases[] = {
        {1, -12500, 1, "-$12,500"},  {1, -12500, 0, "$12,500"},     {1, -12500, 2, "-$12,500"},
        {1, 12500, 1, "+$12,500"},   {1, 12500, 2, "$12,500"},      {1, 0, 1, "+$0"},
        {2, -12500, 1, "-12 500 €"}, {2, -12500, 0, "12 500 €"},    {2, -12500, 2, "-12 500 €"},
        {2, 1234, 2, "1234 €"},      {3, 12500, 1, "+12.500 €"},    {5, -1234, 2, "-1 234 €"},
        {4, 1234, 2, "€1234"},       {6, 1234567, 2, "¥1,234,567"}, {7, -12500, 1, "-R$12.500"},
        {8, 800, 0, "¥800"},         {9, 12500, 2, "₩12,500"},     {1, INT_MIN, 2, "-$2,147,483,648"},
    };
    std::string out;
    for (const auto& c : cases) {
        // The currency sign is a text of the General pack, so the packs must really be loaded
        // here; setting the name alone is not enough.
        ASSERT_EQ(texts->SetLanguageIndex(c.language), 0);
        ASSERT_EQ(text(kCurrencyText), kCurrency[c.language]);
        texts->FormatMoney(c.amount, out, c.kind);
        EXPECT_EQ(out, c.expected) << kLanguageNames[c.language] << " " << c.amount << " kind " << c.kind;
    }
}

TEST_F(TextManagerTest, AppendedTextsJoinByLanguage) {
    ASSERT_EQ(texts->SetLanguageIndex(1), 0);
    std::string out;
    texts->FormatIntWithText(12345, out, kGeneral | 202);
    EXPECT_EQ(out, "12,345 km/h");
    // The id -1 appends nothing. The number replaces what the string held before.
    texts->FormatIntWithText(-5, out, -1);
    EXPECT_EQ(out, "-5");
    // An id outside the packs is not skipped: its failure text is appended like any other text.
    texts->AppendTextId(out, 0x000F0000);
    EXPECT_EQ(out, "-5 ERR!!");
    texts->AppendText(out, "m");
    EXPECT_EQ(out, "-5 ERR!! m");
    // Japanese joins number and text without the space that English puts between them. It stays
    // the language for the "%" below.
    ASSERT_EQ(texts->SetLanguageIndex(6), 0);
    texts->FormatIntWithText(12345, out, kGeneral | 202);
    EXPECT_EQ(out, "12,345km/h");
    out = "100";
    texts->AppendText(out, "%");
    EXPECT_EQ(out, "100%");
    out = "Go";
    texts->WrapFontColor(out, 0xFFCC00);
    EXPECT_EQ(out, "<font color=\"#FFCC00\">Go</font>");
    // The colour is written in hex without leading zeros, so 0xFF gives #FF and not #0000FF. A
    // second call wraps the first one's tags.
    texts->WrapFontColor(out, 0xFF);
    EXPECT_EQ(out, "<font color=\"#FF\"><font color=\"#FFCC00\">Go</font></font>");
}

TEST_F(TextManagerTest, LanguageNamesMapToIndexes) {
    EXPECT_EQ(texts->GetLanguageIndex(), 0);
    // Before a language is set there is no name at all, only index 0.
    EXPECT_EQ(texts->GetLanguageName(), nullptr);
    for (int i = 1; i < kFileCount; ++i) {
        texts->SetLanguageByName(kLanguageNames[i]);
        EXPECT_EQ(texts->GetLanguageIndex(), i);
    }
    texts->SetLanguageByName("English");
    EXPECT_EQ(texts->GetLanguageIndex(), 0) << "names match exactly";
    // The unknown name is kept as it was given, although its index is 0.
    EXPECT_STREQ(texts->GetLanguageName(), "English");

    ASSERT_EQ(texts->SetLanguageIndex(9), 0);
    swfplayer::smart_ptr<swfplayer::player> player(new swfplayer::player);
    swfplayer::as_environment env(player.get_ptr());
    swfplayer::as_value result;
    // A call without arguments: the native reads the language from the current text manager and
    // writes its answer into result.
    swfplayer::fn_call call(&result, nullptr, nullptr, &env, 0, env.get_top_index(), "getLanguage");
    NativeGetLanguage(call);
    ASSERT_TRUE(result.is_string());
    EXPECT_STREQ(result.to_string(), "korean");
}

TEST_F(TextManagerTest, MissingAndDamagedFilesAreRefused) {
    files.erase("FR.bar");
    EXPECT_EQ(texts->SetLanguageIndex(2), -1);
    // SetLanguageIndex reports each failure as -1; LoadPacks tells the reason.
    EXPECT_EQ(texts->LoadPacks(1), LOAD_FILE_NOT_OPEN);
    EXPECT_EQ(text(kGeneral | 4), "!!NOT LOADED!!");

    std::string bar = files["UK.bar"];
    // The file begins with its pack count, low byte first. A count other than the expected one
    // refuses the whole file.
    bar[0] = 14;
    files["UK.bar"] = bar;
    EXPECT_EQ(texts->SetLanguageIndex(1), -1);
    texts->SetLanguageByName("english");
    EXPECT_EQ(texts->LoadPacks(1), LOAD_BAD_PACK_COUNT);
}

// Damages one pack of UK.bar; the other packs still read.
class DamagedPackTest : public TextManagerTest {
protected:
    // The byte position of pack p's block, its string count and its data size.
    struct Block {
        size_t at;
        uint32_t count;
        uint32_t size;
    };
    // Walks the layout: a two-byte pack count, one four-byte size per pack, then for each pack a
    // two-byte string count, that many two-byte offsets and the data. Only meant for packs that
    // have data.
    Block block(const std::string& bar, int p) {
        // char may be signed, so each byte is made unsigned first; otherwise values from 0x80 up
        // would spoil the sum.
        auto u16 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bar[i]) | static_cast<uint8_t>(bar[i + 1]) << 8); };
        auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
        size_t at = 2 + 4 * kPackCount;
        // A pack of size 0 has no block at all, not even a string count, so nothing is skipped for
        // it.
        for (int i = 0; i < p; ++i)
            if (const uint32_t size = u32(2 + 4 * i)) at += 2 + 2 * u16(at) + size;
        return {at, u16(at), u32(2 + 4 * p)};
    }
    // Where string i of a block starts in the file.
    static size_t stringAt(const std::string& bar, const Block& b, uint32_t i) {
        // Offsets count from the start of the data, behind the offset table. With General's 217
        // strings the data begins 2 + 434 = 436 bytes into the block.
        const size_t entry = b.at + 2 + 2 * i;
        const size_t offset = static_cast<uint8_t>(bar[entry]) | static_cast<uint8_t>(bar[entry + 1]) << 8;
        return b.at + 2 + 2 * b.count + offset;
    }
};

TEST_F(DamagedPackTest, BadOffsetsMissingTerminatorsAndBadUtf8RefuseOnlyTheirPack) {
    const std::string good = files["UK.bar"];
    const Block general = block(good, kPackGeneral);
    // The positions below come from this walk, so a wrong one stops the test before it damages
    // some other bytes.
    ASSERT_EQ(general.count, 217u);
    // The first two rows change the offset of string 4: 65535 lies far outside, and the data size
    // itself is the first value that is no longer inside. The third overwrites the last byte of
    // the data, which ends the last string.
    const struct {
        const char* what;
        size_t at;
        std::string bytes;
    } damages[] = {
        {"an offset past the data", general.at + 2 + 2 * 4, std::string("\xFF\xFF", 2)},
        {"an offset at the data's end", general.at + 2 + 2 * 4,
         std::string{static_cast<char>(general.size & 0xFF), static_cast<char>(general.size >> 8)}},
        {"no terminator", general.at + 2 + 2 * general.count + general.size - 1, "x"},
        // Texts that are not UTF-8, in the middle of race type name 0.
        {"a stray continuation byte", stringAt(good, general, 4) + 1, "\x80"},
        {"an overlong slash", stringAt(good, general, 4) + 1, "\xC0\xAF"},
        {"a surrogate", stringAt(good, general, 4) + 1, "\xED\xA0\x80"},
        {"past U+10FFFF", stringAt(good, general, 4) + 1, "\xF4\x90\x80\x80"},
        {"a lead byte without its continuation", stringAt(good, general, 4) + 1, "\xE3\x81"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bar = good;
        // Overwrites as many bytes as it inserts, so the file keeps its length and the sizes and
        // offsets of the other packs stay right.
        bar.replace(d.at, d.bytes.size(), d.bytes);
        files["UK.bar"] = bar;
        qxtest::RecordingLogger log;
        log.install();
        // One refused pack makes the whole load report failure, although the others are loaded and
        // usable.
        EXPECT_EQ(texts->SetLanguageIndex(1), -1);
        log.uninstall();
        EXPECT_TRUE(log.contains("pack 6 of UK.bar refused"));
        EXPECT_EQ(text(kGeneral | 4), "!!NOT LOADED!!");
        // Credits lies behind General in the file and TROPHY_EVENTS, pack 0, before it, so loading
        // goes on past the refused pack.
        EXPECT_EQ(text(kPackCredits << 16), "Quorvex");
        EXPECT_EQ(text(30), "First Win");
    }
}

TEST_F(DamagedPackTest, AFileCutShortKeepsThePacksBeforeTheCut) {
    const std::string good = files["UK.bar"];
    const Block credits = block(good, kPackCredits);
    const struct {
        const char* what;
        // The cuts leave three bytes of the credits' data, one byte of their two-byte count, and
        // 20 bytes that end within the table of sizes.
        std::string bar;
    } cuts[] = {
        {"inside the credits' data", good.substr(0, credits.at + 2 + 2 * credits.count + 3)},
        {"inside the credits' count", good.substr(0, credits.at + 1)},
        {"inside the size table", good.substr(0, 20)},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.what);
        files["UK.bar"] = c.bar;
        // A new manager, so a text found below was read from this cut file and not kept from an
        // earlier one.
        reopen();
        ASSERT_EQ(texts->SetLanguageIndex(1), -1);
        // True for the first two cuts. The third loses part of the size table, and then no pack
        // can be read, not even those listed before the cut.
        const bool sizesRead = c.bar.size() > 2 + 4 * kPackCount;
        EXPECT_EQ(text(kGeneral | 4), sizesRead ? "Normal Race" : "!!NOT LOADED!!");
        EXPECT_EQ(text(kPackCredits << 16), "!!NOT LOADED!!");
        EXPECT_EQ(text(2 << 16), sizesRead ? "Line one\nLine two" : "!!NOT LOADED!!");
    }
    // A size that claims more than the file holds.
    std::string bar = good;
    // The highest byte of General's size, the fourth of its entry. The pack now claims about two
    // billion bytes and is refused, while pack 0 before it still reads.
    bar[2 + 4 * kPackGeneral + 3] = 0x7F;
    files["UK.bar"] = bar;
    EXPECT_EQ(texts->SetLanguageIndex(1), -1);
    EXPECT_EQ(text(kGeneral | 4), "!!NOT LOADED!!");
    EXPECT_EQ(text(30), "First Win");
}

} // namespace

} // namespace text_manager_test
