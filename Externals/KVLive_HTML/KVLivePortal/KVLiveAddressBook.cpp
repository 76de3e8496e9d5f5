/*
 * Turns the text of a vCard or CSV file into a list of people and supplies the helpers that name,
 * fold and order them. People() picks the file, reads it into one string and hands it to one of
 * the two parsers. Each parser first cuts the text into unfolded lines or CSV records, then fills
 * one entry at a time. A fault ends the parse with a message in error, while people completed
 * before it stay in the result, so a caller has to look at both.
 */
#include "KVLivePortal/KVLiveAddressBook.h"

#include "KVLiveManager/KVLivePort.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kvlive {

namespace {

// Base letters of U+00C0..U+017F ('#' where there is none).
constexpr char kLatin1[] = "aaaaaaaceeeeiiiidnooooo#ouuuuyts"
                           "aaaaaaaceeeeiiiidnooooo#ouuuuyty";
constexpr char kLatinA[] = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllllllln"
                           "nnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
// FoldForCompare indexes these tables by code point minus 0xC0 or 0x100, so a letter dropped or
// added would shift all that follow it. The minus 1 leaves out the terminating zero.
static_assert(sizeof(kLatin1) - 1 == 64 && sizeof(kLatinA) - 1 == 128);

// Changes ASCII letters only, so the bytes of UTF-8 sequences pass through unchanged and the
// locale plays no part.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// vCard value escapes: "\n", "\,", "\;", "\\".
std::string Unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept. An escaped line break
        // becomes a blank, which keeps a name on one line.
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += (n == 'n' || n == 'N') ? ' ' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits at unescaped separators.
std::vector<std::string> SplitValue(const std::string& v, char sep) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < v.size(); ++i) {
        // The escape is copied with its backslash because Unescape runs on the parts afterwards:
        // "O\;Neil;Ann" splits into "O\;Neil" and "Ann", and the first then becomes "O;Neil".
        if (v[i] == '\\' && i + 1 < v.size()) {
            parts.back() += v[i];
            parts.back() += v[++i];
        } else if (v[i] == sep) {
            parts.emplace_back();
        } else {
            parts.back() += v[i];
        }
    }
    return parts;
}

// A line that begins with a blank or tab continues the one before it and loses just that
// character: "FN:Ann Sm" followed by " ith" gives "FN:Ann Smith".
std::vector<std::string> UnfoldedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

}  // namespace

// The blank is added even when the last name is empty, so "Ann" alone gives "Ann " with a trailing
// blank.
std::string DisplayName(const AddressBookEntry& person) {
    std::string name;
    if (!person.firstName.empty()) name = person.firstName + " ";
    name += person.lastName;
    return name.empty() ? "No Name" : name;
}

std::string FoldForCompare(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xC3 to 0xC5 cover exactly U+00C0 to U+017F. For the bytes C3 A9, (3 << 6) |
        // 0x29 is 0xE9, entry 41 of kLatin1, which is 'e'. A '#' entry falls through, and both
        // bytes are then copied unchanged.
        if (i + 1 < text.size() && c >= 0xC3 && c <= 0xC5) {
            unsigned char d = static_cast<unsigned char>(text[i + 1]);
            if ((d & 0xC0) == 0x80) {
                unsigned cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
                char base = '#';
                if (cp >= 0xC0 && cp < 0x100) base = kLatin1[cp - 0xC0];
                else if (cp >= 0x100 && cp < 0x180) base = kLatinA[cp - 0x100];
                if (base != '#') {
                    out += base;
                    ++i;
                    continue;
                }
            }
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
    return out;
}

// Names that differ only in case or accents compare equal, so a plain sort leaves their order
// among themselves open.
bool DisplayNameLess(const AddressBookEntry& a, const AddressBookEntry& b) {
    return FoldForCompare(DisplayName(a)) < FoldForCompare(DisplayName(b));
}

AddressBookReadResult ParseVCardText(const std::string& text) {
    AddressBookReadResult r;
    if (text.size() > kAddressBookMaxBytes) {
        r.error = "address book larger than " + std::to_string(kAddressBookMaxBytes) + " bytes";
        return r;
    }
    bool inCard = false;
    bool haveN = false;
    std::string fn;
    AddressBookEntry person;
    size_t lineNo = 0;
    // Line numbers in the messages count lines after unfolding, so a folded property counts once.
    for (const std::string& raw : UnfoldedLines(text)) {
        ++lineNo;
        const std::string line = Trim(raw);
        if (line.empty()) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (inCard) continue;  // an unknown line inside a card
            r.error = "line " + std::to_string(lineNo) + ": not a vCard line";
            return r;
        }
        std::string name = Lower(line.substr(0, colon));
        const std::string value = line.substr(colon + 1);
        // Parameters go first, so that a dot inside one is not taken for the end of a group
        // prefix: "item1.EMAIL;TYPE=work" becomes "item1.email" and then "email".
        name = name.substr(0, name.find(';'));
        if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
        if (name == "begin" && Lower(Trim(value)) == "vcard") {
            if (inCard) {
                r.error = "line " + std::to_string(lineNo) + ": card begun inside a card";
                return r;
            }
            inCard = true;
            haveN = false;
            fn.clear();
            person = {};
        } else if (!inCard) {
            r.error = "line " + std::to_string(lineNo) + ": property outside a card";
            return r;
        } else if (name == "end" && Lower(Trim(value)) == "vcard") {
            // FN is applied only here because N may come after it in the card. It goes into
            // lastName, so DisplayName shows it without a leading first name. An N with both parts
            // empty leaves haveN false and FN still counts.
            if (!haveN && !fn.empty()) person.lastName = fn;
            if (r.people.size() >= kAddressBookMaxPeople) {
                r.error = "more than " + std::to_string(kAddressBookMaxPeople) + " people";
                return r;
            }
            r.people.push_back(std::move(person));
            person = {};
            inCard = false;
        } else if (name == "n") {
            // Splitting has to come before unescaping, or an escaped semicolon would divide the
            // name. SplitValue returns at least one part, so parts[0] exists even for an empty
            // value.
            std::vector<std::string> parts = SplitValue(value, ';');
            person.lastName = Trim(Unescape(parts[0]));
            person.firstName = parts.size() > 1 ? Trim(Unescape(parts[1])) : std::string();
            haveN = !person.lastName.empty() || !person.firstName.empty();
        } else if (name == "fn") {
            fn = Trim(Unescape(value));
        } else if (name == "email") {
            std::string mail = Trim(Unescape(value));
            if (mail.size() > 7 && Lower(mail.substr(0, 7)) == "mailto:") mail = mail.substr(7);
            if (!mail.empty()) person.emails.push_back(mail);
        }
    }
    // The unfinished card is dropped, since a person is added only at END.
    if (inCard) r.error = "the last card has no END";
    return r;
}

namespace {

// RFC 4180 records; false with a message on a broken quote.
bool CsvRecords(const std::string& text, std::vector<std::vector<std::string>>& out, std::string& error) {
    std::vector<std::string> record(1);
    bool quoted = false, any = false;
    // quoteLine remembers where a quote opened, because a missing end is noticed only when the
    // text runs out.
    size_t lineNo = 1, quoteLine = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one: "a""b" in the text is read as a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    record.back() += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++lineNo;
                record.back() += c;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is empty; later in an unquoted field
        // it is an ordinary character.
        if (c == '"' && record.back().empty()) {
            quoted = true;
            quoteLine = lineNo;
            any = true;
        } else if (c == ',') {
            record.emplace_back();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // A blank line gives no record, but a line holding just "" does, because the quote has
            // set any.
            if (any || record.size() > 1 || !record[0].empty()) out.push_back(std::move(record));
            // The record was just moved from or is blank; it must again hold one empty field,
            // since record.back() is used for the next character.
            record.assign(1, {});
            any = false;
            ++lineNo;
        } else {
            record.back() += c;
            any = true;
        }
    }
    if (quoted) {
        error = "line " + std::to_string(quoteLine) + ": quote not closed";
        return false;
    }
    // The last record may end without a line break.
    if (any || record.size() > 1 || !record[0].empty()) out.push_back(std::move(record));
    return true;
}

}  // namespace

AddressBookReadResult ParseAddressCsv(const std::string& text) {
    AddressBookReadResult r;
    if (text.size() > kAddressBookMaxBytes) {
        r.error = "address book larger than " + std::to_string(kAddressBookMaxBytes) + " bytes";
        return r;
    }
    std::string body = text;
    // With the UTF-8 byte order mark left in place, the first header cell would not match a column
    // name, and a quote at its start would not open a quoted field.
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
    std::vector<std::vector<std::string>> records;
    std::string error;
    bool whole = CsvRecords(body, records, error);
    // A quote left open in the header row leaves no records either, so the quote message takes
    // precedence over the missing header.
    if (records.empty()) {
        r.error = whole ? "no header row" : error;
        return r;
    }
    int first = -1, last = -1;
    std::vector<size_t> mails;
    for (size_t c = 0; c < records[0].size(); ++c) {
        std::string h = Lower(Trim(records[0][c]));
        if (h == "first name" || h == "first" || h == "given name" || h == "firstname") first = static_cast<int>(c);
        else if (h == "last name" || h == "last" || h == "family name" || h == "surname" || h == "lastname")
            last = static_cast<int>(c);
        else if (h.find("e-mail") != std::string::npos || h.find("email") != std::string::npos) mails.push_back(c);
    }
    if (first < 0 && last < 0 && mails.empty()) {
        r.error = "the header row names no first name, last name or e-mail column";
        return r;
    }
    // A column the header lacks (-1) and a row too short to reach the column both read as empty.
    auto cell = [](const std::vector<std::string>& rec, int c) {
        return c >= 0 && static_cast<size_t>(c) < rec.size() ? Trim(rec[static_cast<size_t>(c)]) : std::string();
    };
    for (size_t i = 1; i < records.size(); ++i) {
        if (r.people.size() >= kAddressBookMaxPeople) {
            r.error = "more than " + std::to_string(kAddressBookMaxPeople) + " people";
            return r;
        }
        AddressBookEntry p;
        p.firstName = cell(records[i], first);
        p.lastName = cell(records[i], last);
        for (size_t m : mails) {
            std::string v = cell(records[i], static_cast<int>(m));
            if (!v.empty()) p.emails.push_back(v);
        }
        r.people.push_back(std::move(p));
    }
    // An unclosed quote costs only the record it is in; the people from earlier rows are kept
    // along with the message.
    if (!whole) r.error = error;
    return r;
}

std::vector<AddressBookEntry> FileAddressBook::People() const {
    lastError.clear();
    for (const char* name : {kVCardName, kCsvName}) {
        const std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
        std::ifstream in(path, std::ios::binary);
        // The first file that opens decides: a faulty vCard file is reported, and the CSV file is
        // not tried in its place.
        if (!in) continue;
        std::string text;
        char chunk[4096];
        // The last, partly filled chunk makes read() fail, so gcount() is needed to keep its
        // bytes.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            text.append(chunk, static_cast<size_t>(in.gcount()));
            // Stops soon after the limit; the parser then sees a text that is too large and
            // reports it, with no people.
            if (text.size() > kAddressBookMaxBytes) break;
        }
        AddressBookReadResult r = name == std::string(kVCardName) ? ParseVCardText(text) : ParseAddressCsv(text);
        if (!r.error.empty()) {
            lastError = std::string(name) + ": " + r.error;
            PortPrint("address book %s\n", lastError.c_str());
        }
        return std::move(r.people);
    }
    return {};
}

}  // namespace kvlive
