// The address-book picker of the mail invitation: people in 27 sections "A".."Z" and "#" with a
// side index, a multi-selection with check marks, a prefix search on the display name (case and
// accents ignored) and the dimming overlay that lies over the list while the search is empty.
#pragma once

#include "KVLivePortal/KVLiveAddressBook.h"

#include <string>
#include <vector>

namespace kvlive {

class AddressBookPicker {
public:
    static constexpr int kSections = 27;

    enum class NameMatch { Prefix, Contains };

    // people: sorted by the owner; a person is the same record wherever it is listed.
    explicit AddressBookPicker(std::vector<AddressBookEntry> people);
    // Rows of plain names shown as they are (sorted by the owner), found by the given match.
    AddressBookPicker(const std::vector<std::string>& shownNames, NameMatch match);
    // How the search text finds a name (prefix by default).
    void SetNameMatch(NameMatch match) { nameMatch = match; }
    // Whether the keyboard stays when the search field stops editing (it goes by default).
    void SetKeyboardKeptOnEnd(bool keep) { keyboardKeptOnEnd = keep; }

    static const std::vector<std::string>& IndexTitlesAll();
    // The section a display name belongs in (0..25 for "A".."Z", 26 for "#").
    static int SectionOf(const std::string& displayName);

    // Table answers.
    int SectionCount() const { return searching ? 1 : kSections; }
    std::string SectionTitle(int section) const;
    // The side index: the 27 titles, none while searching.
    std::vector<std::string> IndexTitles() const;
    int RowCount(int section) const;
    // The person shown at a row (-1: none), an index into People().
    int PersonAt(int section, int row) const;
    std::string RowText(int section, int row) const;
    bool RowChecked(int section, int row) const;
    // A tap on a row: toggles its person while rows may be chosen (false otherwise).
    bool ChooseRow(int section, int row);

    // Search field.
    void BeginSearch();
    void SetSearchText(const std::string& text);
    // A touch on the overlay: the search is cancelled and its text cleared.
    void TapOverlay();
    void EndSearch();

    bool Searching() const { return searching; }
    bool RowsSelectable() const { return letUserSelectRow; }
    bool Scrollable() const { return scrollable; }
    bool OverlayShown() const { return overlayShown; }
    bool OverlayExists() const { return overlayExists; }
    bool SearchHasKeyboard() const { return searchKeyboard; }
    const std::string& SearchText() const { return searchText; }

    const std::vector<AddressBookEntry>& People() const { return people; }
    // The chosen people in the order they were chosen.
    std::vector<AddressBookEntry> Selected() const;
    bool IsChosen(int person) const;

private:
    void ShowAll();
    void BuildSections();

    std::vector<AddressBookEntry> people;
    std::vector<std::string> names;
    std::vector<std::vector<int>> sections;
    std::vector<int> tableData;
    std::vector<int> selected;
    std::string searchText;
    bool searching = false;
    bool letUserSelectRow = true;
    bool scrollable = true;
    bool overlayShown = false;
    bool overlayExists = false;
    bool searchKeyboard = false;
    bool keyboardKeptOnEnd = false;
    NameMatch nameMatch = NameMatch::Prefix;
};

}  // namespace kvlive
