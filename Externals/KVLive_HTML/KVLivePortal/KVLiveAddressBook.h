// The address book the mail invitation picks recipients from. On Linux it is a file the user puts
// into the game's data folder (a vCard or CSV export), read only when present; without one the
// book is empty.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kvlive {

struct AddressBookEntry {
    std::string firstName;
    std::string lastName;
    std::vector<std::string> emails;
};

// First name and one blank when there is one, then the last name; "No Name" when both are empty.
std::string DisplayName(const AddressBookEntry& person);

// The text lower-cased with the accents of Latin letters taken off (for sorting, sections and
// search); bytes outside those letters stay as they are.
std::string FoldForCompare(const std::string& text);
// Orders by display name, case and accents ignored.
bool DisplayNameLess(const AddressBookEntry& a, const AddressBookEntry& b);

struct AddressBookReadResult {
    std::vector<AddressBookEntry> people;
    std::string error;  // empty when the whole text was read
};

constexpr size_t kAddressBookMaxBytes = 4u << 20;
constexpr size_t kAddressBookMaxPeople = 20000;

// vCard 2.1/3.0/4.0: N (last;first), FN when there is no N, every EMAIL.
AddressBookReadResult ParseVCardText(const std::string& text);
// CSV with a header row naming first name, last name and e-mail columns.
AddressBookReadResult ParseAddressCsv(const std::string& text);

class AddressBook {
public:
    virtual ~AddressBook() = default;
    virtual std::vector<AddressBookEntry> People() const = 0;
};

class InMemoryAddressBook : public AddressBook {
public:
    InMemoryAddressBook() = default;
    explicit InMemoryAddressBook(std::vector<AddressBookEntry> p) : people(std::move(p)) {}
    std::vector<AddressBookEntry> People() const override { return people; }
    std::vector<AddressBookEntry> people;
};

// "addressbook.vcf", else "addressbook.csv", in a folder; read at every People() call. A file
// that cannot be read or parsed whole logs one line saying why (the people read before the fault
// are kept; the file is never written).
class FileAddressBook : public AddressBook {
public:
    static constexpr const char* kVCardName = "addressbook.vcf";
    static constexpr const char* kCsvName = "addressbook.csv";

    explicit FileAddressBook(std::string folder) : folder(std::move(folder)) {}
    std::vector<AddressBookEntry> People() const override;
    const std::string& LastError() const { return lastError; }

private:
    std::string folder;
    mutable std::string lastError;
};

}  // namespace kvlive
