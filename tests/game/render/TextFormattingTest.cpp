// The HUD's text formats against a text table installed as the text source: race times and time
// fields truncated, never rounded, including the most negative time; signed gaps; unsigned
// numbers; positions; player names at and over their limit, unnamed cars by control mode, and a
// name filling its whole array without a terminator.
#include "render/TextFormatting.h"

#include "race/RaceCar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>

// Everything below stays inside this file when unity builds join test files.
namespace text_formatting_test {
namespace {

// Installs a table as the text source (and the time formatter given) for the test's life.
class TextTable {
public:
    explicit TextTable(std::map<int32_t, std::string> texts, bool withFormatter = false) : m_texts(std::move(texts)) {
        GameTextSource& source = GetGameTextSource();
        m_saved = source;
        source.getText = [this](int32_t id) {
            auto it = m_texts.find(id);
            return it == m_texts.end() ? std::string("ERR!!") : it->second;
        };
        source.formatTime = nullptr;
        if (withFormatter)
            source.formatTime = [this](uint32_t ms, std::string* h, std::string* m, std::string* s, std::string* f,
                                       int32_t precision, bool separators) {
                ++Calls;
                EXPECT_EQ(h, nullptr);
                EXPECT_EQ(m, nullptr);
                EXPECT_EQ(precision, 2);
                EXPECT_TRUE(separators);
                if (s) *s = "S" + std::to_string(ms / 1000u);
                if (f) *f = ",F";
            };
    }
    ~TextTable() { GetGameTextSource() = m_saved; }
    int Calls = 0;

private:
    std::map<int32_t, std::string> m_texts;
    GameTextSource m_saved;
};

std::unique_ptr<RaceCar> carInMode(int mode) {
    return std::make_unique<RaceCar>(0, nullptr, 0, mode == 0, mode, mode != 0, mode != 1, nullptr, -1, nullptr,
                                     nullptr);
}

void setName(RaceCar& car, const char* name) {
    std::memset(car.m_netPlayerName, 0, sizeof car.m_netPlayerName);
    std::memcpy(car.m_netPlayerName, name, std::min(std::strlen(name), sizeof car.m_netPlayerName));
}

TEST(RaceTimeText, TruncatesAndDropsTheHour) {
    const struct {
        int32_t Ms;
        const char* Text;
    } cases[] = {
        {83456, "01:23.45"},   {-83456, "-01:23.45"},      {3600000, "00:00.00"}, {0, "00:00.00"},
        {9, "00:00.00"},       {-9, "-00:00.00"},          {59999, "00:59.99"},   {3599999, "59:59.99"},
        {INT_MAX, "31:23.64"}, {INT_MIN, "-31:23.64"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRaceTime(c.Ms), c.Text) << c.Ms;
}

TEST(TimeFieldsText, WritesTheChosenFieldsWithoutFoldingTheOthers) {
    const struct {
        int32_t Ms;
        int32_t Mask;
        const char* Text;
    } cases[] = {
        {3723450, 15, "01:02:03:45"},
        {3723450, 7, "02:03:45"},
        {3723450, 1, "45"},
        {3723450, 0, ""},
        {-3723450, 0, "-"},
        {-3723450, 15, "-01:02:03:45"},
        {3723450, 10, "01:03"},
        {3723459, 3, "03:45"},
        // Hours of 100 or more keep all their digits.
        {360000000, 8, "100"},
        {INT_MAX, 15, "596:31:23:64"},
        {INT_MIN, 15, "-596:31:23:64"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTimeFields(c.Ms, c.Mask), c.Text) << c.Ms << " mask " << c.Mask;
}

TEST(SignedNumberText, SignFollowsTheValueAndDigitsAreTruncated) {
    TextTable table({});
    const struct {
        int32_t Ms;
        const char* Text;
    } cases[] = {
        {0, "+0.00"},  {-5, "-0.00"},          {-1234, "-1.23"},
        {61000, "+61.00"}, {3723459, "+3723.45"}, {INT_MIN, "-2147483.64"}, {INT_MAX, "+2147483.64"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSignedNumber(c.Ms), c.Text) << c.Ms;
}

TEST(SignedNumberText, DigitsComeFromTheTimeFormatter) {
    TextTable table({}, true);
    EXPECT_EQ(FormatSignedNumber(-61999), "-S61,F");
    EXPECT_EQ(FormatSignedNumber(INT_MIN), "-S2147483,F") << "the magnitude of the most negative time";
    EXPECT_EQ(table.Calls, 2);
}

TEST(UnsignedText, IsPlainDecimal) {
    EXPECT_EQ(UIntToString(0), "0");
    EXPECT_EQ(UIntToString(1234567), "1234567");
    EXPECT_EQ(UIntToString(UINT_MAX), "4294967295");
    EXPECT_EQ(std::string(zorvik::core::int2stringc(INT_MIN).c_str()), "-2147483648");
}

TEST(PositionText, OnlyPositionsOneToSixHaveAText) {
    TextTable table({{0x60023, "1st"}, {0x60024, "2nd"}, {0x60028, "6th"}});
    const struct {
        int32_t Position;
        const char* Text;
    } cases[] = {{1, "1st"}, {2, "2nd"}, {6, "6th"}, {0, ""}, {7, ""}, {-1, ""}, {INT_MIN, ""}, {INT_MAX, ""}};
    for (const auto& c : cases) EXPECT_EQ(GetPositionText(c.Position), c.Text) << c.Position;
}

TEST(PlayerNameText, ShortensOverTheLimit) {
    auto car = carInMode(0);
    const struct {
        const char* Name;
        uint32_t Limit;
        const char* Text;
    } cases[] = {
        {"Robert", 0, "Robert"},   {"Robert", 6, "Robert"},   {"Robert", 5, "Ro..."},
        {"Robert", 2, "R..."},     {"Robert", 4, "R..."},     {"Bob", 2, "Bob"},
        {"Abcd", 1, "Abcd"},       {"Abcde", 1, "A..."},      {"Roberta", 100, "Roberta"},
    };
    for (const auto& c : cases) {
        setName(*car, c.Name);
        EXPECT_EQ(FormatPlayerName(car.get(), c.Limit), c.Text) << c.Name << " limit " << c.Limit;
    }
    EXPECT_EQ(FormatPlayerName(nullptr, 0), "");
}

TEST(PlayerNameText, NameFillingItsArrayWithoutTerminatorIsReadToTheArraysEnd) {
    auto car = carInMode(2);
    // The array's end is followed by other members; whatever they hold is not part of the name.
    std::memset(car->m_netPlayerName, 'Q', sizeof car->m_netPlayerName);
    car->m_actionTimerMs = 0x52525252;
    for (int32_t& v : car->m_actionValues) v = 0x53535353;
    const std::string name = FormatPlayerName(car.get(), 0);
    EXPECT_EQ(name, std::string(textformat::kPlayerNameSize, 'Q'));
    EXPECT_EQ(FormatPlayerName(car.get(), 15), std::string(12, 'Q') + "...");
}

TEST(PlayerNameText, UnnamedCarsTakeTheTextOfTheirControlMode) {
    TextTable table({{0x4004E, "CPU %i"}, {0x40017, "Player"}});
    const struct {
        int Mode;
        const char* Text;
    } cases[] = {{0, "Player"}, {1, "CPU "}, {2, "Player"}, {3, "CPU "}, {5, "Player"}};
    for (const auto& c : cases) {
        auto car = carInMode(c.Mode);
        setName(*car, "");
        EXPECT_EQ(FormatPlayerName(car.get(), 0), c.Text) << "mode " << c.Mode;
    }
    // Only the first "%i" goes; a text without one stays whole; the limit applies to the text.
    TextTable other({{0x4004E, "Rival %i of %i"}, {0x40017, "Unnamed driver"}});
    auto ai = carInMode(1);
    setName(*ai, "");
    EXPECT_EQ(FormatPlayerName(ai.get(), 0), "Rival  of %i");
    auto player = carInMode(0);
    setName(*player, "");
    EXPECT_EQ(FormatPlayerName(player.get(), 8), "Unnam...");
    TextTable plain({{0x4004E, "Rival"}});
    EXPECT_EQ(FormatPlayerName(ai.get(), 0), "Rival");
}

TEST(SourceText, WordsAreEmptyAndDigitsPlainWithoutASource) {
    GameTextSource saved = GetGameTextSource();
    GetGameTextSource() = GameTextSource();
    EXPECT_EQ(GetPositionText(1), "");
    EXPECT_EQ(FormatSignedNumber(1234), "+1.23");
    // A formatter that writes nothing (no text manager yet) leaves the plain digits.
    GetGameTextSource().formatTime = [](uint32_t, std::string*, std::string*, std::string*, std::string*, int32_t,
                                        bool) {};
    EXPECT_EQ(FormatSignedNumber(-98765), "-98.76");
    GetGameTextSource() = saved;
}

} // namespace
} // namespace text_formatting_test
