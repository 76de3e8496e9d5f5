// The address-book file reader over arbitrary files: the first byte picks vCard (even) or CSV
// (odd) and the search text's length, the rest is the file. The people read are sorted, listed in
// the picker's sections and searched. Checked: every person is in exactly one section, search
// results are people of the list, and a choice survives a cancelled search.
#include "KVLivePortal/KVLiveAddressBook.h"
#include "KVLivePortal/KVLiveAddressPicker.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    kvlive::AddressBookReadResult r = (control & 1) ? kvlive::ParseAddressCsv(text) : kvlive::ParseVCardText(text);
    if (r.people.size() > kvlive::kAddressBookMaxPeople) std::abort();
    std::stable_sort(r.people.begin(), r.people.end(), kvlive::DisplayNameLess);
    kvlive::AddressBookPicker picker(r.people);
    size_t listed = 0;
    for (int s = 0; s < kvlive::AddressBookPicker::kSections; ++s) {
        for (int row = 0; row < picker.RowCount(s); ++row) {
            int p = picker.PersonAt(s, row);
            if (p < 0 || static_cast<size_t>(p) >= r.people.size()) std::abort();
            if (kvlive::AddressBookPicker::SectionOf(picker.RowText(s, row)) != s) std::abort();
        }
        listed += static_cast<size_t>(picker.RowCount(s));
    }
    if (listed != r.people.size()) std::abort();
    if (r.people.empty()) return 0;
    picker.ChooseRow(kvlive::AddressBookPicker::SectionOf(kvlive::DisplayName(r.people[0])), 0);
    const std::string name = kvlive::DisplayName(r.people[0]);
    picker.BeginSearch();
    picker.SetSearchText(name.substr(0, (control >> 1) % (name.size() + 1)));
    for (int row = 0; row < picker.RowCount(0); ++row)
        if (picker.PersonAt(0, row) < 0) std::abort();
    picker.TapOverlay();
    picker.SetSearchText("");
    picker.EndSearch();
    if (picker.Selected().size() != 1) std::abort();
    return 0;
}
