// The sample text packs made by qxcontent from content/text, read through the built data folder's
// file index: every text id of the list in docs/text-packs.md in every language, none a failure
// text, and the languages really differ.
#include "game/menus/SamplePacksFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace sample_packs_test {

namespace {

// The ids of the table under "## Texts the game asks for".
std::vector<int32_t> listedTextIds() {
    std::istringstream doc(qxtest::readFileBytes(qxtest::sourceDir() + "/docs/text-packs.md"));
    std::vector<int32_t> ids;
    std::string line;
    bool inList = false;
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) inList = line == "## Texts the game asks for";
        if (!inList || line.size() < 3 || line[0] != '|' || line[2] < '0' || line[2] > '9') continue;
        const int pack = std::atoi(line.c_str() + 2);
        const size_t start = line.find('|', 1) + 1;
        std::istringstream cell(line.substr(start, line.find('|', start) - start));
        std::string range;
        while (std::getline(cell, range, ',')) {
            const int first = std::atoi(range.c_str());
            const size_t dash = range.find('-');
            const int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
            for (int i = first; i <= last; ++i) ids.push_back(pack << 16 | i);
        }
    }
    return ids;
}

class SamplePacksTest : public SamplePacksFixture {};

TEST_F(SamplePacksTest, EveryListedTextExistsInEveryLanguage) {
    const std::vector<int32_t> ids = listedTextIds();
    ASSERT_GT(ids.size(), 200u) << "the list in docs/text-packs.md was not found";
    std::vector<std::string> english(ids.size());
    for (int language = 1; language < textpacks::kFileCount; ++language) {
        SCOPED_TRACE(textpacks::kLanguageNames[language]);
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        int differing = 0;
        for (size_t k = 0; k < ids.size(); ++k) {
            const char* text = texts->GetText(ids[k]);
            ASSERT_NE(text, nullptr);
            const std::string t = text;
            EXPECT_TRUE(!t.empty() && t != "ERR!!" && t != "!!NOT LOADED!!") << std::hex << ids[k] << ": " << t;
            if (language == 1) english[k] = t;
            differing += t != english[k] ? 1 : 0;
        }
        // A language switch shows the language: most texts change (names, units and the currency
        // may stay).
        if (language > 1) EXPECT_GT(differing, static_cast<int>(ids.size()) * 6 / 10);
    }
}

TEST_F(SamplePacksTest, TheGameReadsItsFormatsFromThem) {
    ASSERT_EQ(texts->SetLanguageIndex(2), 0);
    std::string money;
    texts->FormatMoney(-12500, money, 1);
    EXPECT_EQ(money, "-12 500 $");
    EXPECT_STREQ(GetRaceTypeText(1), "Élimination");
    EXPECT_EQ(texts->GetPackSize("Credits"), 3);
    EXPECT_NE(std::string(texts->GetTextByName("Credits", "CREDITS_VERSION")).find("%v"), std::string::npos);
    const char* formats[] = {"STORE_DISCOUNT", "STARS_PROMPT_AMOUNT", "MONEY_PROMPT_AMOUNT"};
    for (int language = 1; language < textpacks::kFileCount; ++language) {
        ASSERT_EQ(texts->SetLanguageIndex(language), 0);
        for (const char* name : formats) {
            const std::string f = texts->GetTextByName("MENU_TEXTS", name);
            EXPECT_NE(f.find("%d"), std::string::npos) << name << " " << language;
        }
        EXPECT_NE(std::string(texts->GetText(6 << 16 | 367)).find("%s"), std::string::npos);
        EXPECT_NE(std::string(texts->GetText(2 << 16 | 142)).find("%s"), std::string::npos);
    }
    ASSERT_EQ(texts->SetLanguageIndex(6), 0);
    EXPECT_STREQ(GetRaceTypeText(2), "タイムアタック");
    ASSERT_EQ(texts->SetLanguageIndex(9), 0);
    EXPECT_STREQ(texts->GetText(5 << 16 | 21), "도쿄");
}

} // namespace

} // namespace sample_packs_test
