// Writes seed inputs for the portal client's fuzz targets:
//   kvliveseeds reply <corpus dir>   one byte choosing the cuts, then an HTTP reply as received
//                                    (fuzz/kvlive_reply.cpp)
//   kvliveseeds config <corpus dir>  portal configuration files (fuzz/kvlive_config.cpp)
//   kvliveseeds page <corpus dir>    portal pages: title, links, forms, declared variables
//                                    (fuzz/kvlive_page.cpp)
//   kvliveseeds files <corpus dir>   the portal manager's files and trophy lists, each read by
//                                    every reader (fuzz/kvlive_files.cpp)
//   kvliveseeds signals <corpus dir> a control byte, an address and a page with the portal's
//                                    page variables (fuzz/kvlive_signals.cpp)
//   kvliveseeds social <corpus dir>  job flags and the social-network client's answers
//                                    (fuzz/kvlive_social.cpp)
//   kvliveseeds ticker <corpus dir>  a control byte and a ticker message source
//                                    (fuzz/kvlive_ticker.cpp)
//   kvliveseeds addressbook <dir>    a control byte and a vCard or CSV address book
//                                    (fuzz/kvlive_addressbook.cpp)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds seed inputs for several fuzz targets and writes the kind named on the command line as
// numbered files. For most kinds one function returns the finished list of byte strings, already
// carrying any leading control byte; for replies and pages main combines the list with cut bytes
// or expressions first. The social answers are put together from small encoders that nest inside
// one another. Everything is held in std::string with explicit lengths where zero bytes occur, and
// main writes the strings unchanged in list order. This helper computes the Content-Length, so
// replies that need a wrong one are spelled out by hand.
std::string Reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Entries made through Reply have a matching length, so what varies is the body. The handwritten
// ones have a lower-case header name, a length with a stray letter, one of eleven digits, none at
// all, or one shorter than the body. The body with a zero byte passes its length explicitly, as a
// plain literal would end at that byte.
std::vector<std::string> Replies() {
    return {
        Reply("f|86|r|s|1^a^b^5^c"),
        Reply("g|3|r|s|"),
        Reply("f|65|r|e|64|"),
        Reply("f|65|r|s|n|bob|value|"),
        Reply("f|103|r|s|sa:b^x^3|other^y^4"),
        Reply("f|63|r|s|n|bob|a^b^1|c^d^2|"),
        Reply("f|64|r|s|t|0|a|x^y^7"),
        Reply("f|81|r|s|id|77|name|bob|c|x|d|1|e|y|f|s:1|g|z|h|9|i|j|k|l|m|1|n|o|p|5|q|6|"),
        Reply("f|90|r|s|a|t|b|ABCDEFGHIJ|c|12|"),
        Reply("f|11|r|e|48|u|newname|"),
        Reply(std::string("f|65|r|s|a\0b|", 12)),
        "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nx",
        "HTTP/1.1 200 OK\r\n\r\nno length",
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
        "x|86|r|s|",
        "",
    };
}

// The entries mix LF, CR LF and lone CR line ends, blanks around the value, lines without a colon,
// values that contain colons themselves, and one value of 300 characters.
std::vector<std::string> Configs() {
    return {
        "QZN: 7\nXPlayerURL: http://portal.example/kvlive/xplayer.php\nXPPHPVerNo: 3\nGameVer: 1.0.0\n",
        "QZN:7\r\nXPlayerURL:http://H:8080/p/q\r\nXPPHPVerNo:3\r\n\r\nGameVer:x\r\n",
        "QZN:5\rXPPHPVerNo:4\r",
        "XPlayerURL:nothing\nQZN:7x\nno colon\n",
        "  \tQZN:  42\nGameVer:a:b:c\n",
        "XPPHPVerNo:" + std::string(300, 'v') + "\n",
        "\n\nQZN:1\n",
    };
}

// A trophy file: the header, the account id (little-endian) and the flags.
std::string TrophyFile(int32_t account, std::initializer_list<int> flags, size_t size = 1024) {
    // Built at full size first, whatever size asks for, so that the writes below stay in bounds.
    // Bytes 0 to 14 hold the header, 15 to 18 the account and the flags start at 19, so a flag
    // must lie between 0 and 1004; 1004 is the last byte.
    std::string f(1024, '\0');
    f.replace(0, 15, "_Trophy_Header_");
    // The unsigned cast avoids shifting a negative number: -1 gives four 0xFF bytes, and 42 gives
    // 2A 00 00 00.
    for (int i = 0; i < 4; ++i) f[15 + i] = static_cast<char>((static_cast<uint32_t>(account) >> (8 * i)) & 0xff);
    for (int flag : flags) f[19 + flag] = 1;
    // Cuts or pads the finished file. Size 21 keeps just flags 0 and 1, while size 2000 adds zeros
    // after the flags.
    f.resize(size, '\0');
    return f;
}

// The result is 64 bytes: a 30-byte head and a zero, the remember byte at 31, the user at 32 and
// the password at 48. Cutting to 40 bytes leaves half of the user field, and cutting to 31 ends
// just before the remember byte.
std::string Profile(char remember, const std::string& user, const std::string& password) {
    std::string f("_KVLive_Profile_Head_V_0.0.0.1", 30);
    f.push_back('\0');
    f.push_back(remember);
    // Each text fills a field of 16 bytes: "racer" gets 11 zeros, and a 16-letter name gets none,
    // so it has no terminator. The min keeps the unsigned subtraction from wrapping for longer
    // texts.
    f += user.substr(0, 16) + std::string(16 - std::min<size_t>(16, user.size()), '\0');
    f += password.substr(0, 16) + std::string(16 - std::min<size_t>(16, password.size()), '\0');
    return f;
}

std::vector<std::string> Files() {
    std::string foreign = TrophyFile(42, {3});
    // Index 14 is the last character of the 15-byte header, so this file differs from a
    // well-formed one in a single byte.
    foreign[14] = '-';
    return {
        TrophyFile(-1, {0}),
        TrophyFile(42, {3, 7, 1004}),
        TrophyFile(7, {1}, 21),
        TrophyFile(7, {1}, 2000),
        foreign,
        Profile(1, "racer", "secret"),
        Profile(0, "sixteen-letters!", ""),
        Profile(1, "sixteen-letters!", "sixteen-letters!").substr(0, 40),
        Profile(1, "x", "y").substr(0, 31),
        "5^a^b^10^c|9^d^e^20^f",
        "5^a^b^10^c|",
        " 12abc^^^ -3x|99999999999^a^b^-99999999999",
        "1^" + std::string(300, 'a') + "^b^4^c",
        std::string(50, '|'),
        "Save1.DAT",
        "../escape.dat",
        "",
    };
}

}  // namespace

// main pairs each page with every expression it lists. The first page declares sButton and ids,
// the third declares s, and in the other combinations the name has no declaration on the page.
std::vector<std::string> Pages() {
    return {
        "<html><head><title>Home &amp; more</title><script>var sButton = \"edit-account\";\n"
        "var iInboxMessages = 12;\nvar ids = [\"1\", \"2\"];</script></head>"
        "<body><p>Hello</p><a href=\"/kvlive/friends/\">Friends</a></body></html>",
        "<form action=\"/kvlive/login\" method=\"post\"><input name=\"u\" value=\"a\">"
        "<input type=\"password\" name=\"p\"><input type=\"hidden\" name=\"t\" value=\"x\">"
        "<input type=\"submit\" value=\"Go\"></form>",
        "<script>function f() { var inner = 'x'; }\n/* var c = 1; */ var s = 'a\\u00e9\\n';"
        "var e = [];</script><!-- <a href=x>y</a> --><title>&#x41;&#66;&bogus;",
        "<title>cut<a href='/x'>open<script>var a = \"unterminated",
    };
}

// Control byte: navigation type (low bits), an interaction sheet (0x40), the friend-search page (0x80).
std::vector<std::string> Signals() {
    const std::string base = "https://portal.test:4433";
    // The list varies the letter case of the path, puts a portal address inside a query string,
    // and ends with another host and with plain http without the port.
    const std::vector<std::string> addresses = {
        base + "/kvlive/account/signal-upload",
        base + "/KVLIVE/ACCOUNT/SIGNAL-DOWNLOAD",
        base + "/kvlive/account/signal-user-camera",
        base + "/kvlive/logout?x=portal.test:4433/kvlive/account/signal-upload",
        base + "/kvlive/account/facebook-login/id/5/name/Jo_Ann",
        base + "/kvlive/friends/show-invite-email",
        base + "/kvlive/friends/signal-facebook-invite",
        base + "/kvlive/x/?transition=TRANSITION_LEFT",
        base + "/kvlive/x/?iDelete=2&bNoBackground",
        "https://other.test/kvlive/account/signal-upload",
        "http://portal.test:4433/kvlive/logout",
    };
    const std::string page =
        "<html><head><title>P</title><script>var sButton = \"LOGIN\"; var iIdsNo = 3;\n"
        "var aNotFoundIds = [\"1\", \"2\", \"3\"]; var sUserUid = \"u1\"; var iUserId = 9;\n"
        "var strPassword = \"pw\"; var strUserName = \"racer\"; var blnRememberMe = 1;\n"
        "var strFacebookMessage = \"hi\"; var iInboxMessages = 4; var bHasSentInvitation = \"1\";\n"
        "var strFacebookInvite = \"join\";</script></head><body>x</body></html>";
    std::vector<std::string> out;
    const char controls[] = {'\x00', '\x05', '\x41', '\xc1', '\x83'};
    // The control byte follows from the position in the list, wrapping after five, so address 5
    // gets 0x00 again. Inserting an address shifts the pairing for all later ones.
    for (size_t i = 0; i < addresses.size(); ++i)
        out.push_back(std::string(1, controls[i % 5]) + addresses[i] + "\n" + page);
    return out;
}

// Control byte: icons arrive (1), busy steps (2), a dismissal (4), an end (8), late steps (high bits).
std::vector<std::string> TickerSources() {
    const std::vector<std::string> sources = {
        "0||Ann raced",
        "123||https://images.test/a.png||Ann won;0||Three friends raced",
        "1||https://images.test/a.png||A;1||http://plain.test/b.png||B;0||C;",
        ";;1||||empty address;x;1||2||3||4||5",
        "",
    };
    const char controls[] = {'\x00', '\x01', '\x07', '\x0b', '\xe3'};
    std::vector<std::string> out;
    // Each source is written with two neighbouring controls, ten seeds in total: source 0 with
    // 0x00 and 0x01, source 4 with 0xE3 and, after wrapping, 0x00.
    for (size_t i = 0; i < sources.size(); ++i)
        for (size_t c = 0; c < 2; ++c) out.push_back(std::string(1, controls[(i + c) % 5]) + sources[i]);
    return out;
}

namespace social {
// Tag 1, a length byte, then the characters: "77" becomes 01 02 37 37. The length has one byte, so
// texts must stay below 256 characters.
std::string Text(const std::string& t) { return std::string(1, '\x01') + static_cast<char>(t.size()) + t; }
// Tag 3, a count byte, then for each field a one-byte name and its value. The values must already
// be encoded, for instance by Text: field 0 holding "1" gives 03 01 00 01 01 31.
std::string Dict(const std::vector<std::pair<int, std::string>>& fields) {
    std::string out = std::string(1, '\x03') + static_cast<char>(fields.size());
    for (const auto& [name, value] : fields) out += static_cast<char>(name) + value;
    return out;
}
// Tag 2, a count byte, then the items, which must be encoded already. An empty list is the two
// bytes 02 00.
std::string Array(const std::vector<std::string>& items) {
    std::string out = std::string(1, '\x02') + static_cast<char>(items.size());
    for (const std::string& i : items) out += i;
    return out;
}
// method index, ok byte 1, value
std::string Ok(int method, const std::string& value) { return std::string(1, static_cast<char>(method)) + '\x01' + value; }
std::string Fail(int method, int code, const std::string& text) {
    // The offset of 1000 lets negative codes down to -1000 fit an unsigned 16-bit field, sent high
    // byte first. Code 250 becomes 1250 = 0x04E2, so the bytes are 04 E2.
    const int wire = code + 1000;
    return std::string(1, static_cast<char>(method)) + '\x00' + static_cast<char>(wire >> 8) +
           static_cast<char>(wire & 0xFF) + static_cast<char>(text.size()) + text;
}
}  // namespace social

// Job flags: search 1, status 2, login 4, logout 8, stored login 16, refused dialog 32.
std::vector<std::string> SocialAnswers() {
    using namespace social;
    const std::string login = Ok(0, Array({Dict({{0, Text("77")}, {1, Text("Ann")}})}));
    const std::string friends = Ok(1, Array({Dict({{0, Text("1")}}), Dict({{0, Text("2")}})}));
    // The second entry holds a bare zero byte where the first has an encoded text. Zed stands
    // before amy in byte order but after it when case is ignored.
    const std::string info = Ok(2, Array({Dict({{1, Text("Zed")}, {2, Text("https://p/1")}}),
                                          Dict({{1, Text("amy")}, {2, std::string(1, '\x00')}})}));
    // Each string is the flag byte followed by answers that start with their method index. 0x11 is
    // a search with a stored login, 0x12 a status with a stored login, 0x06 a status with a login,
    // 0x18 a logout with a stored login, and 0x21 a search with a refused dialog.
    return {
        std::string(1, '\x11') + login + friends + info,
        std::string(1, '\x12') + login + Ok(3, Text("1")) + Fail(4, 250, "perm") + Fail(4, 250, "perm") +
            Fail(4, 250, "perm") + Fail(4, 250, "perm"),
        std::string(1, '\x06') + login + Ok(3, Text("0")) + Ok(4, Text("1")),
        std::string(1, '\x18') + login,
        std::string(1, '\x21') + Fail(1, 2, "x"),
        std::string(1, '\x11') + login + Ok(1, Array({})) + Ok(2, Array({})),
    };
}

std::vector<std::string> AddressBooks() {
    // The cards cover both line ends, a grouped EMAIL, a card without N, a mailto: prefix, a
    // folded line, a UTF-8 name and an empty name. The doubled backslash writes a single one, so
    // O\;Brien has an escaped semicolon that belongs to the name instead of separating fields.
    const std::string cards =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nEMAIL;TYPE=work:ann@work.org\r\n"
        "item1.EMAIL:ann@home.org\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\nFN:Solo\nEMAIL:mailto:solo@x.org\nEND:VCARD\n"
        "BEGIN:VCARD\nN:O\\;Brien;Pat\\, Jr\nEMAIL:p@x\nNOTE:a\n  folded\nEND:VCARD\n"
        "BEGIN:VCARD\nN:\xC3\x89milie;\nEMAIL:e@x\nEND:VCARD\nBEGIN:VCARD\nN:;;\nEMAIL:n@x\nEND:VCARD\n";
    // The byte order mark is a literal of its own because F is a hex digit: joined on, it would be
    // read as part of the \xBF escape. The rows hold a quoted comma, a doubled quote that stands
    // for one, an empty record and a line break inside quotes.
    const std::string csv =
        "\xEF\xBB\xBF" "First Name,Last Name,E-mail Address,E-mail 2 Address\r\n"
        "Ann,Lee,ann@x.org,\r\n\"Jo, Jr\",\"O\"\"Neil\",jo@x.org,jo2@x.org\n,,,\n2Pac,,t@x,\n"
        "\"multi\nline\",Z,z@x\n";
    // The lowest control bit is clear for the vCard seeds and set for the CSV ones. The short
    // inputs at the end are a card without END, a quote that is never closed and a header without
    // an e-mail column. The zero byte is made with a count, since the literal "\x00" would convert
    // to an empty string.
    return {std::string(1, '\x00') + cards, std::string(1, '\x06') + cards, std::string(1, '\x01') + csv,
            std::string(1, '\x07') + csv, std::string(1, '\x00') + "BEGIN:VCARD\nN:A;B\n",
            std::string(1, '\x01') + "email\na@x\n\"b@x\n", std::string(1, '\x01') + "name,phone\nx,1\n"};
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: kvliveseeds reply|config|page|files|signals|ticker|social|addressbook <corpus dir>\n");
        return 2;
    }
    const std::string kind = argv[1];
    // Runs before the kind is checked, so an unknown kind still leaves the folder behind. A
    // failure here throws.
    std::filesystem::create_directories(argv[2]);
    std::vector<std::string> seeds;
    // The cut byte is the piece length less one: 0x60 is 96, for pieces of 97. The 18 replies thus
    // become 54 seeds.
    if (kind == "reply") {
        // In pieces of 97 bytes, bytewise and in pieces of 7.
        for (const std::string& r : Replies())
            for (char cut : {'\x60', '\x00', '\x06'}) seeds.push_back(std::string(1, cut) + r);
    } else if (kind == "config") {
        seeds = Configs();
    } else if (kind == "page") {
        // The first line is the expression the target evaluates.
        for (const char* e : {"document.title", "sButton", "ids[1]", "s"})
            for (const std::string& p : Pages()) seeds.push_back(std::string(e) + "\n" + p);
    } else if (kind == "files") {
        seeds = Files();
    } else if (kind == "signals") {
        seeds = Signals();
    } else if (kind == "social") {
        seeds = SocialAnswers();
    } else if (kind == "ticker") {
        seeds = TickerSources();
    } else if (kind == "addressbook") {
        seeds = AddressBooks();
    } else {
        std::fprintf(stderr, "kvliveseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    // Names depend on the position alone, and nothing is deleted, so a shorter list leaves the
    // higher-numbered files of an earlier run in place.
    int i = 0;
    for (const std::string& s : seeds) {
        std::ofstream out(std::filesystem::path(argv[2]) / ("seed" + std::to_string(i++)), std::ios::binary);
        // Writes the full size of the string, zero bytes included. An empty seed becomes a file of
        // no bytes and does not count as a failure.
        out << s;
        if (!out) {
            std::fprintf(stderr, "kvliveseeds: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
