// The portal text table: its shape, valid UTF-8 everywhere, and the rows the controller shows.
#include "KVLivePortal/KVLiveTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Walks the text one character at a time: the lead byte gives the number of following bytes, these
// are folded into a code point, and the finished value is checked against the ranges UTF-8 allows.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n counts the bytes after the lead byte: 0xC3 >> 5 is 6, so one follows. 99 marks a byte
        // that cannot start a character, such as a stray 0x80.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        // The length is checked before any following byte is read. For a lone "\xC3", i + n is 1
        // and the size is 1, so it is refused. Lead bytes 0xC0 and 0xC1 could only encode ASCII in
        // two bytes.
        if (n == 99 || (n == 1 && c < 0xC2) || (n > 0 && i + n >= s.size())) return false;
        // The mask keeps the payload bits of the lead byte: 0x1F for n = 1, 0x0F for 2 and 0x07
        // for 3.
        uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses values written with more bytes than they need, values above 0x10FFFF and the
        // surrogate range, which is not allowed in UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

TEST(PortalTexts, EveryCellIsValidUtf8AndTheLastSlotsAreEmpty) {
    const char* const* table = kvlive::PortalTextTable();
    for (int row = 0; row < kvlive::kTextRows; ++row) {
        for (int slot = 0; slot < kvlive::kTextSlotsPerRow; ++slot) {
            // The table is flat, row after row, and each row has more slots than languages. The
            // slots past the languages must be null.
            const char* cell = table[row * kvlive::kTextSlotsPerRow + slot];
            if (slot >= kvlive::kTextLanguages) {
                EXPECT_EQ(cell, nullptr) << row << "/" << slot;
                continue;
            }
            // Stops the test on a null cell, since strlen below would read through it.
            ASSERT_NE(cell, nullptr) << row << "/" << slot;
            EXPECT_GT(std::strlen(cell), 0u) << row << "/" << slot;
            EXPECT_TRUE(ValidUtf8(cell)) << row << "/" << slot;
        }
    }
    // Tests the checker itself with a cut-off character and an overlong one.
    EXPECT_FALSE(ValidUtf8("\xC3"));
    EXPECT_FALSE(ValidUtf8("\xC0\x80"));
}

TEST(PortalTexts, RowsOneAndTwoInEveryLanguage) {
    const char* codes[] = {"EN", "FR", "DE", "IT", "SP", "JP", "KR", "CN", "BR", "RU"};
    const char* rowOneStarts[] = {"No internet connection available.", "Aucune connexion Internet",
                                  "Keine Internetverbindung", "Connessione internet non disponibile.",
                                  "No hay ninguna conexión", "インターネット接続を利用できません\nデバイス",
                                  "인터넷에 연결되어", "无网络连接。", "Não há conexão disponível.",
                                  "Невозможно соединиться с сервером."};
    // l also indexes the two arrays above, which have ten entries each, so a new language needs an
    // entry in both.
    for (int l = 0; l < kvlive::kTextLanguages; ++l) {
        EXPECT_STREQ(kvlive::PortalTextIn(kvlive::kTextLanguageCode, l), codes[l]);
        EXPECT_EQ(std::string(kvlive::PortalTextIn(kvlive::kTextNoConnection, l)).rfind(rowOneStarts[l], 0), 0u) << l;
        EXPECT_STREQ(kvlive::PortalTextIn(kvlive::kTextAlertButton, l), l == 4 ? "Acep." : "OK");
        EXPECT_STREQ(kvlive::PortalTextIn(kvlive::kTextHeaderTitle, l), "Korvalis LIVE!");
    }
    EXPECT_STREQ(kvlive::PortalTextIn(kvlive::kTextNoConnection, 9),
                 "Невозможно соединиться с сервером. Сеть не найдена. Пожалуйста, попробуйте позже.");
    EXPECT_STREQ(kvlive::PortalTextIn(kvlive::kTextFriends, 2), "Freunde");
    EXPECT_STREQ(kvlive::PortalTextIn(27, 0), "Thumbs down");
    EXPECT_STREQ(kvlive::PortalTextIn(28, 0), "");
    // A row outside the table gives an empty string, not null. The next line shows that a language
    // past the last column still gives a text.
    EXPECT_STREQ(kvlive::PortalTextIn(-1, 0), "");
    EXPECT_STREQ(kvlive::PortalTextIn(2, 12), "OK");
}

TEST(PortalTexts, GameLanguagesMapToPortalColumns) {
    struct Case {
        // Game languages 0 and 1 share column 0, the order differs from 4 on, and numbers outside
        // the list, such as 10 and -1, fall back to column 0.
        int game, portal;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 3}, {6, 5}, {7, 8}, {8, 7}, {9, 6}, {10, 0}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(kvlive::PortalLanguageForGame(c.game), c.portal) << c.game;
    kvlive::SetPortalLanguage(4);
    EXPECT_STREQ(kvlive::PortalText(kvlive::kTextAlertButton), "Acep.");
    // The language is shared state that outlasts the test. An unknown number resets it to 0, so
    // this step also undoes the 4 set above.
    kvlive::SetPortalLanguage(11);
    EXPECT_EQ(kvlive::PortalLanguage(), 0);
}

}  // namespace
