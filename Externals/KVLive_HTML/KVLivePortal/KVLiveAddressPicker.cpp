/*
 * Answers the table's questions about sections, rows and check marks from lists of indices into
 * people, which stays as the constructor received it. While searching, the rows come from
 * tableData as one section; otherwise they come from the 27 sections. The choice is stored by
 * person and not by row, so it holds when a search changes what a row shows. The search calls
 * switch the flags for selection, scrolling, keyboard and overlay together.
 */
#include "KVLivePortal/KVLiveAddressPicker.h"

#include <algorithm>

namespace kvlive {

AddressBookPicker::AddressBookPicker(std::vector<AddressBookEntry> list)
    : people(std::move(list)), sections(kSections) {
    // names runs parallel to people, and the loop reads people because list has been moved from.
    // Each section keeps the order of the incoming list.
    for (size_t i = 0; i < people.size(); ++i) {
        names.push_back(DisplayName(people[i]));
        sections[static_cast<size_t>(SectionOf(names.back()))].push_back(static_cast<int>(i));
    }
    ShowAll();
}

// Built once, on first use. Position i must be the title of section i, as SectionTitle looks it up
// by section number.
const std::vector<std::string>& AddressBookPicker::IndexTitlesAll() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t;
        const std::string all = "A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z|#";
        size_t at = 0;
        while (at <= all.size()) {
            size_t bar = all.find('|', at);
            t.push_back(all.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        return t;
    }();
    return titles;
}

// Folding comes first, so "Émile" gives 'e' and section 4, "E". An empty name, a digit or a letter
// without a Latin base goes to "#".
int AddressBookPicker::SectionOf(const std::string& displayName) {
    const std::string folded = FoldForCompare(displayName);
    if (!folded.empty() && folded[0] >= 'a' && folded[0] <= 'z') return folded[0] - 'a';
    return kSections - 1;
}

std::string AddressBookPicker::SectionTitle(int section) const {
    if (searching || section < 0 || section >= kSections) return "";
    return IndexTitlesAll()[static_cast<size_t>(section)];
}

std::vector<std::string> AddressBookPicker::IndexTitles() const {
    if (searching) return {};
    return IndexTitlesAll();
}

int AddressBookPicker::RowCount(int section) const {
    if (searching) return section == 0 ? static_cast<int>(tableData.size()) : 0;
    if (section < 0 || section >= kSections) return 0;
    return static_cast<int>(sections[static_cast<size_t>(section)].size());
}

int AddressBookPicker::PersonAt(int section, int row) const {
    // RowCount is 0 for a section out of range, so this one test covers both section and row
    // before the lists are indexed.
    if (row < 0 || row >= RowCount(section)) return -1;
    if (searching) return tableData[static_cast<size_t>(row)];
    return sections[static_cast<size_t>(section)][static_cast<size_t>(row)];
}

std::string AddressBookPicker::RowText(int section, int row) const {
    int p = PersonAt(section, row);
    return p < 0 ? std::string() : names[static_cast<size_t>(p)];
}

bool AddressBookPicker::IsChosen(int person) const {
    return std::find(selected.begin(), selected.end(), person) != selected.end();
}

bool AddressBookPicker::RowChecked(int section, int row) const {
    int p = PersonAt(section, row);
    return p >= 0 && IsChosen(p);
}

bool AddressBookPicker::ChooseRow(int section, int row) {
    if (!letUserSelectRow) return false;
    int p = PersonAt(section, row);
    if (p < 0) return false;
    // A person chosen again after being removed goes to the end, which is the order Selected()
    // returns.
    auto at = std::find(selected.begin(), selected.end(), p);
    if (at == selected.end()) selected.push_back(p);
    else selected.erase(at);
    return true;
}

void AddressBookPicker::ShowAll() {
    tableData.clear();
    for (size_t i = 0; i < people.size(); ++i) tableData.push_back(static_cast<int>(i));
}

void AddressBookPicker::BeginSearch() {
    searching = true;
    letUserSelectRow = false;
    scrollable = false;
    searchKeyboard = true;
    overlayExists = true;
    overlayShown = true;
}

void AddressBookPicker::SetSearchText(const std::string& text) {
    searchText = text;
    if (text.empty()) {
        // With the text emptied, the sections come back under the overlay, and rows cannot be
        // chosen or scrolled until text is typed or the overlay is tapped.
        if (overlayExists) overlayShown = true;
        searching = false;
        letUserSelectRow = false;
        scrollable = false;
        ShowAll();
        return;
    }
    searching = true;
    letUserSelectRow = true;
    scrollable = true;
    overlayShown = false;
    const std::string wanted = FoldForCompare(text);
    tableData.clear();
    for (size_t i = 0; i < people.size(); ++i)
        if (FoldForCompare(names[i]).rfind(wanted, 0) == 0) tableData.push_back(static_cast<int>(i));
}

void AddressBookPicker::TapOverlay() {
    if (!overlayShown) return;
    searching = false;
    letUserSelectRow = true;
    scrollable = true;
    ShowAll();
    searchKeyboard = false;
    searchText.clear();
    overlayShown = false;
    overlayExists = false;
}

void AddressBookPicker::EndSearch() {
    searching = false;
    searchKeyboard = false;
    overlayShown = false;
    overlayExists = false;
}

std::vector<AddressBookEntry> AddressBookPicker::Selected() const {
    std::vector<AddressBookEntry> out;
    for (int p : selected) out.push_back(people[static_cast<size_t>(p)]);
    return out;
}

}  // namespace kvlive
