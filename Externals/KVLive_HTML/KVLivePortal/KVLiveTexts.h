// The portal's text table (one copy serves both portal screens) and the process-wide portal
// language index that selects its column.
#pragma once

namespace kvlive {

constexpr int kTextRows = 28;
constexpr int kTextSlotsPerRow = 12;
constexpr int kTextLanguages = 10;

// Rows the controller reads.
enum PortalTextRow {
    kTextLanguageCode = 0,
    kTextNoConnection = 1,
    kTextAlertButton = 2,
    kTextHeaderTitle = 3,
    kTextEdit = 4,
    kTextHome = 5,
    kTextInbox = 6,
    kTextFriends = 7,
    kTextGames = 8,
};

// The whole table, kTextRows * kTextSlotsPerRow slots; slots 10 and 11 of a row are null.
const char* const* PortalTextTable();
// Row r in language l (UTF-8); "" for a row outside the table, language 0 for one outside 0-9.
const char* PortalTextIn(int row, int language);

// The language index of the open portal (0-9; others become 0).
void SetPortalLanguage(int language);
int PortalLanguage();
// Row r in the portal language.
const char* PortalText(int row);

// The game's language number as the portal's index: 2->1, 3->2, 4->4, 5->3, 6->5, 7->8, 8->7,
// 9->6, anything else 0.
int PortalLanguageForGame(int gameLanguage);

}  // namespace kvlive
