/*
 * Checks the way from address book text to the rows a user picks from. The vCard and CSV parsers
 * turn text into people plus an error string, and FileAddressBook applies them to the files of a
 * folder. The picker is handed a list of people and sorts them into lettered sections, filters
 * them by a search text and remembers who was chosen. The display name ties these together, since
 * sections, search and row texts all go by it. The picker's answers depend on the calls before
 * them, so the order of calls in its tests matters; each test builds its own objects.
 */
#include "KVLivePortal/KVLiveAddressBook.h"
#include "KVLivePortal/KVLiveAddressPicker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kvlive::AddressBookEntry;
using kvlive::AddressBookPicker;
using kvlive::DisplayName;

// The default address lets tests that are only about names leave it out.
AddressBookEntry P(const std::string& first, const std::string& last, std::vector<std::string> mails = {"m@x.org"}) {
    return {first, last, std::move(mails)};
}

// With a first name alone the joining blank stays, so "Ann" is shown as "Ann "; the picker tests
// below expect that trailing blank too. With a last name alone there is no leading blank.
TEST(AddressBookNames, DisplayNameRule) {
    struct Case {
        const char* first;
        const char* last;
        const char* shown;
    } cases[] = {
        {"Ann", "Lee", "Ann Lee"}, {"Ann", "", "Ann "}, {"", "Lee", "Lee"}, {"", "", "No Name"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayName(P(c.first, c.last)), c.shown);
}

// The strings are UTF-8 bytes. The sharp s becomes a single "s", and a sequence that is not a
// known accented letter must come back byte for byte.
TEST(AddressBookNames, FoldingTakesOffCaseAndAccentsOnly) {
    EXPECT_EQ(kvlive::FoldForCompare("\xC3\x89milie"), "emilie");           // É
    EXPECT_EQ(kvlive::FoldForCompare("\xC5\x81ukasz \xC3\x9F"), "lukasz s");  // Ł, ß
    EXPECT_EQ(kvlive::FoldForCompare("\xC3\x97x"), "\xC3\x97x");            // × is no letter
    EXPECT_EQ(kvlive::FoldForCompare("\xD0\x96"), "\xD0\x96");              // Cyrillic stays
    EXPECT_EQ(kvlive::FoldForCompare("\xC3"), "\xC3");                      // a cut sequence stays
    // Compared as raw bytes, the accented name would come after "Fred", as 0xC3 is greater than
    // "F"; folded, "eva" comes first.
    EXPECT_TRUE(kvlive::DisplayNameLess(P("\xC3\xA9va", ""), P("Fred", "")));
    // Names that differ only in case are equal, so less-than must be false, as a sort comparison
    // requires.
    EXPECT_FALSE(kvlive::DisplayNameLess(P("bob", ""), P("Bob", "")));
}

// Covers parameters after the property name, a group prefix ("item1."), lower-case keywords, bare
// LF line ends, a "mailto:" prefix, escaped separators and a folded line. N lists the last name
// before the first.
TEST(AddressBookFiles, VCardsGiveNamesAndEveryAddress) {
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nEMAIL;TYPE=work:ann@work.org\r\n"
        "item1.EMAIL;type=INTERNET:ann@home.org\r\nTEL:123\r\nEND:VCARD\r\n"
        "begin:vcard\nfn:Solo Name\nemail:mailto:solo@x.org\nend:vcard\n"
        "BEGIN:VCARD\nN:O\\;Brien;Pat\\, Jr;\nEMAIL:pat@x.org\nNOTE:long\n  folded line\nEND:VCARD\n"
        "BEGIN:VCARD\nN:;;;;\nEND:VCARD\n";
    kvlive::AddressBookReadResult r = kvlive::ParseVCardText(text);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.people.size(), 4u);
    EXPECT_EQ(r.people[0].firstName, "Ann");
    EXPECT_EQ(r.people[0].lastName, "Lee");
    EXPECT_EQ(r.people[0].emails, (std::vector<std::string>{"ann@work.org", "ann@home.org"}));
    // This card has FN but no N, so only the name shown is checked, not how it is split into first
    // and last.
    EXPECT_EQ(DisplayName(r.people[1]), "Solo Name");
    EXPECT_EQ(r.people[1].emails, (std::vector<std::string>{"solo@x.org"}));
    EXPECT_EQ(r.people[2].lastName, "O;Brien");
    EXPECT_EQ(r.people[2].firstName, "Pat, Jr");
    // A card with neither name nor address is kept as a person, not skipped.
    EXPECT_EQ(DisplayName(r.people[3]), "No Name");
    EXPECT_TRUE(r.people[3].emails.empty());
}

TEST(AddressBookFiles, BrokenVCardsSayWhyAndKeepWhatCameBefore) {
    struct Case {
        std::string text;
        size_t people;
        const char* error;
    } cases[] = {
        {"hello\n", 0, "line 1: not a vCard line"},
        {"BEGIN:VCARD\nN:A;B\nEND:VCARD\nEMAIL:x@y\n", 1, "line 4: property outside a card"},
        {"BEGIN:VCARD\nN:A;B\nBEGIN:VCARD\n", 0, "line 3: card begun inside a card"},
        {"BEGIN:VCARD\nN:A;B\n", 0, "the last card has no END"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        kvlive::AddressBookReadResult r = kvlive::ParseVCardText(c.text);
        EXPECT_EQ(r.people.size(), c.people) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
    // One byte over the limit must give an error.
    EXPECT_NE(kvlive::ParseVCardText(std::string(kvlive::kAddressBookMaxBytes + 1, ' ')).error, "");
}

TEST(AddressBookFiles, CsvWithAHeaderRow) {
    // The byte order mark must not become part of the first column's name. The literal is split
    // after it because the "F" of "First" would otherwise be read as a further hex digit of the
    // escape.
    const std::string text =
        "\xEF\xBB\xBF" "First Name,Last Name,E-mail Address,E-mail 2 Address,Phone\r\n"
        "Ann,Lee,ann@x.org,,1\r\n"
        "\"Jo, Jr\",\"O\"\"Neil\",jo@x.org,jo2@x.org,2\n"
        ",,,,\n"
        "\"multi\nline\",Z,z@x.org\n";
    kvlive::AddressBookReadResult r = kvlive::ParseAddressCsv(text);
    EXPECT_EQ(r.error, "");
    // Four people from four records, though the text has more lines: the quoted line break belongs
    // to a field. The record of bare commas counts as a person, and the last one may have fewer
    // fields than the header.
    ASSERT_EQ(r.people.size(), 4u);
    EXPECT_EQ(DisplayName(r.people[0]), "Ann Lee");
    // The empty second e-mail column adds no address.
    EXPECT_EQ(r.people[0].emails, (std::vector<std::string>{"ann@x.org"}));
    EXPECT_EQ(r.people[1].firstName, "Jo, Jr");
    EXPECT_EQ(r.people[1].lastName, "O\"Neil");
    EXPECT_EQ(r.people[1].emails.size(), 2u);
    EXPECT_EQ(DisplayName(r.people[2]), "No Name");
    EXPECT_EQ(r.people[3].firstName, "multi\nline");

    EXPECT_EQ(kvlive::ParseAddressCsv("name,phone\nx,1\n").error,
              "the header row names no first name, last name or e-mail column");
    EXPECT_EQ(kvlive::ParseAddressCsv("").error, "no header row");
    kvlive::AddressBookReadResult open = kvlive::ParseAddressCsv("email\na@x\n\"b@x\n");
    EXPECT_EQ(open.error, "line 3: quote not closed");
    EXPECT_EQ(open.people.size(), 1u);
}

class AddressBookFolder : public ::testing::Test {
protected:
    // The name combines process id and test name, so that tests running side by side do not share
    // a folder. Anything left under the same name is removed first.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kvlive_book_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. Binary mode keeps the line ends as written.
    void Write(const char* name, const std::string& text) { std::ofstream(folder / name, std::ios::binary) << text; }
    std::filesystem::path folder;
};

// The same book object is asked again after each write, so People must look at the folder anew
// instead of keeping its first answer. A missing file gives an empty list and no error.
TEST_F(AddressBookFolder, EmptyWithoutAFileAndTheVCardBeforeTheCsv) {
    kvlive::FileAddressBook book(folder.string());
    EXPECT_TRUE(book.People().empty());
    EXPECT_EQ(book.LastError(), "");
    Write("addressbook.csv", "first name,email\nCsv,c@x\n");
    ASSERT_EQ(book.People().size(), 1u);
    EXPECT_EQ(book.People()[0].firstName, "Csv");
    Write("addressbook.vcf", "BEGIN:VCARD\nN:Card;V\nEMAIL:v@x\nEND:VCARD\n");
    // Still one person: the CSV file is in the folder too, but the vCard file replaces it and the
    // two are not merged.
    ASSERT_EQ(book.People().size(), 1u);
    EXPECT_EQ(book.People()[0].lastName, "Card");
}

TEST_F(AddressBookFolder, ABrokenFileIsReportedAndLeftAsItWas) {
    const std::string text = "BEGIN:VCARD\nN:A;B\nEMAIL:a@x\nEND:VCARD\nBEGIN:VCARD\nN:C;D\n";
    Write("addressbook.vcf", text);
    kvlive::FileAddressBook book(folder.string());
    std::vector<AddressBookEntry> people = book.People();
    ASSERT_EQ(people.size(), 1u);
    // The parser's message is prefixed with the file name, while the complete first card is still
    // returned.
    EXPECT_EQ(book.LastError(), "addressbook.vcf: the last card has no END");
    // Reads the raw bytes back to show that reading a broken file does not alter it.
    std::ifstream in(folder / "addressbook.vcf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

// ---- picker ----

struct PickerCase {
    std::vector<AddressBookEntry> people;
};

// Gives -1 when no section has the title. During a search the only title is empty, so letters have
// to be looked up while the whole list is shown.
int SectionNamed(const AddressBookPicker& p, const std::string& title) {
    for (int s = 0; s < p.SectionCount(); ++s)
        if (p.SectionTitle(s) == title) return s;
    return -1;
}

std::vector<std::string> Rows(const AddressBookPicker& p, int section) {
    std::vector<std::string> out;
    for (int r = 0; r < p.RowCount(section); ++r) out.push_back(p.RowText(section, r));
    return out;
}

// The sections are the 26 letters at 0 to 25 and "#" at 26, and they are there even without rows.
TEST(AddressPicker, AnEmptyListStillHas27TitledSections) {
    AddressBookPicker p({});
    ASSERT_EQ(p.SectionCount(), 27);
    std::vector<std::string> titles = p.IndexTitles();
    ASSERT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles.front(), "A");
    EXPECT_EQ(titles[25], "Z");
    EXPECT_EQ(titles.back(), "#");
    for (int s = 0; s < 27; ++s) {
        EXPECT_EQ(p.SectionTitle(s), titles[static_cast<size_t>(s)]);
        EXPECT_EQ(p.RowCount(s), 0);
    }
}

// The letter comes from the display name, so "anna Berg" is under A, not B, and the nameless
// person is under N for "No Name". Digits, signs and Cyrillic letters go to "#".
TEST(AddressPicker, SectionsByTheUnaccentedFirstLetter) {
    // Sorted as the owner sorts them.
    std::vector<AddressBookEntry> people = {P("", "", {"a@x"}), P("2Pac", ""), P("", "#hash"), P("anna", "Berg"),
                                            P("\xC3\x89milie", "Roy"), P("Eve", ""), P("\xD0\x96" "enya", "")};
    // The picker keeps the order it is given, so the sort decides the order of rows: "emilie roy"
    // comes before "eve ".
    std::stable_sort(people.begin(), people.end(), kvlive::DisplayNameLess);
    AddressBookPicker p(people);
    EXPECT_EQ(Rows(p, SectionNamed(p, "N")), (std::vector<std::string>{"No Name"}));
    EXPECT_EQ(Rows(p, SectionNamed(p, "A")), (std::vector<std::string>{"anna Berg"}));
    EXPECT_EQ(Rows(p, SectionNamed(p, "E")), (std::vector<std::string>{"\xC3\x89milie Roy", "Eve "}));
    std::vector<std::string> hash = Rows(p, SectionNamed(p, "#"));
    ASSERT_EQ(hash.size(), 3u);
    EXPECT_EQ(hash, (std::vector<std::string>{"#hash", "2Pac ", "\xD0\x96" "enya "}));
    int total = 0;
    for (int s = 0; s < 27; ++s) total += p.RowCount(s);
    // Seven people in and seven rows out, so nobody is lost or listed twice.
    EXPECT_EQ(total, 7);
    // Not sorted: each person still lands in its own section.
    AddressBookPicker unsorted({P("Zed", ""), P("Al", ""), P("Zoe", "")});
    // Al stands between the two in the input, so a section cannot be taken as one unbroken run of
    // the list.
    EXPECT_EQ(Rows(unsorted, SectionNamed(unsorted, "Z")), (std::vector<std::string>{"Zed ", "Zoe "}));
    EXPECT_EQ(Rows(unsorted, SectionNamed(unsorted, "A")), (std::vector<std::string>{"Al "}));
}

// The match starts at the beginning of the display name: "lee" finds "Leeds" but not "Ann Lee".
// Both sides are folded, so a plain "e" and a small accented one find the same person.
TEST(AddressPicker, PrefixSearchOnTheWholeDisplayName) {
    AddressBookPicker p({P("", ""), P("Ann", "Lee"), P("", "Leeds"), P("\xC3\x89" "lise", "")});
    struct Case {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"No N", {"No Name"}},       {"lee", {"Leeds"}},  {"ANN L", {"Ann Lee"}},
        {"e", {"\xC3\x89" "lise "}},    {"x", {}},           {"\xC3\xA9l", {"\xC3\x89" "lise "}},
    };
    // One BeginSearch is enough; each new text replaces the last one and filters the whole list
    // again.
    p.BeginSearch();
    for (const Case& c : cases) {
        p.SetSearchText(c.text);
        EXPECT_TRUE(p.Searching());
        ASSERT_EQ(p.SectionCount(), 1);
        EXPECT_EQ(p.SectionTitle(0), "");
        EXPECT_TRUE(p.IndexTitles().empty());
        EXPECT_EQ(Rows(p, 0), c.found) << c.text;
        EXPECT_TRUE(p.RowsSelectable());
        EXPECT_FALSE(p.OverlayShown());
    }
}

// A choice belongs to the person, not to the row number. Ann is chosen as row 0 of the search
// result and must be checked as row 0 of section A afterwards.
TEST(AddressPicker, ChoicesSurviveACancelledSearch) {
    AddressBookPicker p({P("Ann", "Lee"), P("Bob", "Ray"), P("Cy", "")});
    int b = SectionNamed(p, "B");
    ASSERT_TRUE(p.ChooseRow(b, 0));
    p.BeginSearch();
    // Until text is typed the overlay covers the list and rows cannot be chosen.
    EXPECT_TRUE(p.OverlayShown());
    EXPECT_FALSE(p.RowsSelectable());
    EXPECT_FALSE(p.Scrollable());
    EXPECT_FALSE(p.ChooseRow(0, 0));  // nothing chosen under the overlay
    p.SetSearchText("ann");
    ASSERT_EQ(Rows(p, 0), (std::vector<std::string>{"Ann Lee"}));
    ASSERT_TRUE(p.ChooseRow(0, 0));
    EXPECT_TRUE(p.RowChecked(0, 0));
    p.SetSearchText("");  // emptied: the overlay comes back over the whole list
    EXPECT_TRUE(p.OverlayShown());
    EXPECT_FALSE(p.Searching());
    EXPECT_EQ(p.SectionCount(), 27);
    EXPECT_FALSE(p.RowsSelectable());
    // Tapping the overlay ends the search altogether: text, keyboard and overlay go, but the
    // choices stay.
    p.TapOverlay();
    EXPECT_FALSE(p.Searching());
    EXPECT_FALSE(p.OverlayShown());
    EXPECT_FALSE(p.OverlayExists());
    EXPECT_EQ(p.SearchText(), "");
    EXPECT_FALSE(p.SearchHasKeyboard());
    EXPECT_TRUE(p.RowsSelectable());
    EXPECT_EQ(p.SectionCount(), 27);
    EXPECT_TRUE(p.RowChecked(SectionNamed(p, "A"), 0));
    EXPECT_TRUE(p.RowChecked(b, 0));
    EXPECT_FALSE(p.RowChecked(SectionNamed(p, "C"), 0));
    std::vector<AddressBookEntry> chosen = p.Selected();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].firstName, "Bob");  // in the order chosen
    EXPECT_EQ(chosen[1].firstName, "Ann");
    // A second tap takes the choice back.
    ASSERT_TRUE(p.ChooseRow(b, 0));
    // ChooseRow returns true for taking a choice back as well, so its result tells only that the
    // row was accepted.
    EXPECT_FALSE(p.RowChecked(b, 0));
    EXPECT_EQ(p.Selected().size(), 1u);
}

TEST(AddressPicker, TouchingTheOverlayBeforeTypingCancelsTheSearch) {
    AddressBookPicker p({P("Ann", "")});
    p.TapOverlay();  // no overlay yet: nothing happens
    EXPECT_FALSE(p.Searching());
    p.BeginSearch();
    EXPECT_TRUE(p.SearchHasKeyboard());
    p.TapOverlay();
    EXPECT_FALSE(p.Searching());
    EXPECT_FALSE(p.OverlayExists());
    EXPECT_TRUE(p.RowsSelectable());
    EXPECT_EQ(p.RowCount(SectionNamed(p, "A")), 1);
    // Out-of-range rows answer nothing.
    EXPECT_FALSE(p.ChooseRow(0, 5));
    EXPECT_FALSE(p.ChooseRow(40, 0));
    EXPECT_EQ(p.RowText(-1, 0), "");
}

}  // namespace
