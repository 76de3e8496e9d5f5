// Writes seed inputs for the player client's fuzz targets:
//   xplayerseeds reply <corpus dir>  HTTP replies as the socket receives them (fuzz/xplayer_reply.cpp):
//                                    one byte choosing the cutting, then the reply bytes
//   xplayerseeds split <corpus dir>  reply bodies for the split (fuzz/xplayer_reply_split.cpp)
//   xplayerseeds lobby <corpus dir>  lobby sessions (fuzz/lobby_replies.cpp): records of a byte
//                                    choosing the pending request, then a 16-bit length frame
//   xplayerseeds config <corpus dir> configuration file texts (fuzz/xplayer_config_files.cpp)
//   xplayerseeds services <dir>      service reply payloads (fuzz/xplayer_services.cpp): one byte
//                                    picking the function, then the payload
//   xplayerseeds academy <dir>       academy reply payloads (fuzz/academy_replies.cpp): one byte
//                                    picking the reply (bit 7: challenge running), then the payload
//   xplayerseeds xml <corpus dir>    XML documents and feeds (fuzz/xplayer_xml.cpp, fuzz/xplayer_rss.cpp,
//                                    fuzz/ads_feed.cpp)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds lists of byte strings, one builder per kind, and writes each string to its own numbered
// file, from seed0 upward. main picks the builder from the first argument and passes its results
// through one write lambda, which advances the shared counter. Lobby sessions are put together
// from Be, Text16 and Record, and chunked replies from Chunked; the other lists are mostly
// literals. Many entries are cut short, oversized or malformed, so tidying one changes the input
// it gives.
std::string Chunked(const std::vector<std::string>& chunks, const std::string& last = "0\r\n\r\n") {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[16];
    for (const std::string& c : chunks) {
        // The size line is the chunk's length in hex without leading zeros: "g|30|" gives 5, and
        // 16 bytes would give 10.
        std::snprintf(size, sizeof size, "%zx", c.size());
        out += std::string(size) + "\r\n" + c + "\r\n";
    }
    // A caller's own last replaces the closing zero chunk, so a reply can end in trailers, a bad
    // size or a cut chunk: a size line of 10 followed by abc announces 16 bytes and brings 3.
    return out + last;
}

std::vector<std::string> Replies() {
    // Declared and real lengths differ in several entries: a Content-Length of 3 stands before six
    // bytes, and 99999999999 does not fit in 32 bits. The chunk size of nine f digits needs 36
    // bits.
    return {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nContent-length: 9\r\n\r\nf|1|r|s|x",
        "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 5\r\n\r\nhello",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
        "HTTP/1.1 200 OK\r\n\r\nuntil the close",
        Chunked({"g|30|", "r|s|7|"}),
        Chunked({"ab"}, "0;x=1\r\nTrailer: t\r\n\r\n"),
        Chunked({}, "zz\r\nbad\r\n0\r\n\r\n"),
        Chunked({}, "fffffffff\r\nx\r\n"),
        Chunked({"cut"}, "10\r\nabc"),
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nx",
        "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx",
        "HTTP/1.1 200 OK\r\nX: " + std::string(3000, 'h') + "\r\n\r\n",
        "\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
    };
}

std::vector<std::string> Bodies() {
    // The entry with a zero byte needs its count of 12, since a plain literal would end after
    // f|1|r|s|a. The value -2147483649 is one below the smallest signed 32-bit number.
    return {
        "g|30|r|s|7|", "f|52|r|e|-3|", "f|52|r|e", "f|52|r|s", "f|52|x|s|", "f|52|r|q|1|", "",
        "z|1|r|s|", "f|53|r|s|1|", "f|1|r|s|XplayerURL|u1|type|t|XPPHPVerNo|3|", "f|99999999|r|s|",
        "f|-5|r|e|-2147483649|", std::string("f|1|r|s|a\0b|", 12), "||||", "f|1|r|s|" + std::string(5000, '|'),
    };
}

// Writes the low bytes of value, highest first: Be(5000, 2) gives 13 88. bytes must not exceed 4,
// because shifting this type by 32 or more is undefined.
std::string Be(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}
// The length does not count itself: "room" becomes 00 04 and four characters, and an empty text is
// 00 00. Texts must stay within 65535 bytes, as Be drops the higher bytes of the length.
std::string Text16(const std::string& text) { return Be(static_cast<uint32_t>(text.size()), 2) + text; }
// The pending-request byte, then the frame of the reply.
std::string Record(uint8_t pending, uint32_t type, const std::string& fields) {
    // Two fixed bytes and the type precede the fields, so the shortest body is six bytes. The
    // frame length counts the body only: with one 4-byte field it is 10, and the whole record
    // takes 13 bytes.
    std::string body = std::string("\x01\x02", 2) + Be(type, 4) + fields;
    return std::string(1, static_cast<char>(pending)) + Be(static_cast<uint32_t>(body.size()), 2) + body;
}

std::vector<std::string> LobbySessions() {
    const std::string ok = Be(0, 4);
    const std::string hello = Record(0, 2, Be(1, 4));
    const std::string login = Record(1, 6, ok);
    const std::string member = Text16("name") + Text16("detail") + "\x01" + Text16("param");
    // "abcd" goes in raw, four bytes without a length in front, unlike the texts around it.
    const std::string lobby = Be(7, 4) + Text16("room") + Text16("d") + "abcd" + Be(1, 4) + Be(2, 4) + Text16("gp");
    // Some list counts do not match what follows: 100000 stands before one member and 0x7fffffff
    // before nothing. The last two entries bypass Record: one frame claims 65535 bytes and holds
    // one, the other is a single byte long, too short for a type. Their explicit sizes keep the
    // leading zero byte from ending the string.
    return {
        hello,
        hello + login,
        hello + login + Record(2, 12, ok + Be(7, 4)),
        hello + login + Record(3, 16, ok + Be(1, 4) + member),
        hello + login + Record(3, 16, ok + Be(100000, 4) + member),
        hello + login + Record(11, 97, ok + Be(1, 4) + lobby),
        hello + login + Record(11, 97, ok + Be(0x7fffffff, 4)),
        hello + login + Record(10, 53, ok + Be(2, 4) + lobby + lobby),
        hello + login + Record(4, 16, ok) + Record(0, 20, ok),
        hello + login + Record(9, 43, ok) + Record(0, 50, Text16("10.0.0.1") + Be(5000, 2) + Be(5001, 2) + Be(1, 4)),
        hello + login + Record(0, 17, member) + Record(0, 21, Text16("a") + Text16("b")) +
            Record(0, 32, Text16("x") + Text16("me")) + Record(0, 38, Text16("m") + Text16("") + Text16("p")) +
            Record(0, 41, Text16("m") + Text16("") + "\x03") + Record(0, 44, "") + Record(0, 80, ""),
        hello + Record(1, 6, Be(16399, 4) + Text16("refused")),
        hello + Record(1, 6, ""),
        hello + login + Record(13, 4, ""),
        hello + login + Record(0, 10, ok) + Record(0, 104, ok),
        hello + login + Record(7, 37, ok) + Record(6, 34, ok) + Record(8, 40, ok) + Record(5, 25, ok),
        std::string("\x00\xff\xff\x01", 4),
        std::string("\x00\x00\x01\x09", 4),
    };
}

std::vector<std::string> ConfigTexts() {
    // The last entry's size of 9 covers eight written characters and the literal's own terminating
    // zero.
    return {
        "QZN: 42\nGAME_PARAM_COUNT:3\nGAME_PARAM_TYPE:1|2|3|4\nXPlayMPURL: socket://127.0.0.1:5000\n",
        "GameVer: 1.0\r\nQZN: 42\r\nDate: 112-45\r\nXplayerURL: https://h/x.php\r\ntype: t\r\nXPPHPVerNo: 3\r\n",
        "a:1\n\nb:2\n",
        "GAME_PARAM_COUNT:99\nGAME_PARAM_TYPE:||||||||||||\n",
        "GAME_PARAM_TYPE:1|2\nGAME_PARAM_COUNT:2\n",
        "XPlayMPURL: socket://host\n",
        "XPlayMPURL: socket://host:99999999999/more\n",
        "Date: -\nDate: 1-2-3\n",
        std::string(40, 'k') + ":v\nk:" + std::string(300, 'v') + "\n",
        "no colon at all",
        std::string("a\0b:c\0d\n", 9),
    };
}

std::vector<std::string> XmlTexts() {
    std::string nested;
    // All 40 elements open before the first one closes, so they nest 40 deep, with d running from
    // 0 outside to 39 inside.
    for (int i = 0; i < 40; ++i) nested += "<n d=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < 40; ++i) nested += "</n>";
    return {
        "<?xml version=\"1.0\"?><!DOCTYPE rss><rss version=\"2.0\"><channel><title>T</title><link>http://h/</link>"
        "<description>D</description><item><id>1</id><title>A &amp; B</title><width>64</width><height>32</height>"
        "<button_left>L</button_left><button_right>R</button_right></item><item><id>2</id></item></channel>"
        "<channel><title>U</title></channel></rss>",
        "<rss><channel><item><id>5</id></item><item><id>9</id></item><item><id>9</id></item><item><id>-3</id>"
        "</item><item><id>99999999999</id></item><item><title>no id</title></item></channel></rss>",
        "<a x=\"1\" y=\"two words\"><b/><c>  text\r\n </c><!-- note --></a>",
        "<a x='1' y=\"2\"/>",
        "<a><b>t</c></a>",
        "<a></a></a>",
        "<a><!x></a>",
        "<a><!--",
        "<a b=\"",
        "\xEF\xBB\xBF<a/>",
        nested,
    };
}

// Indexes into the function table of fuzz/xplayer_services.cpp.
std::vector<std::string> ServicePayloads() {
    // The first byte is built apart from the text because a hex escape takes in every hex digit
    // after it, so \x00 followed by a would be read as one escape. This also keeps a zero byte,
    // which would end a plain literal.
    return {
        std::string(1, '\x81') + "y|4|x|me|321|1|ann|ta|100|2|cid|tb|c|",
        std::string(1, '\x01') + "y|-1|x|1|a|10|",
        std::string(1, '\x01') + "n|1|a|10|2|b|20|",
        std::string(1, '\x22') + "1|a|10|7|2|b|20|8|",
        std::string(1, '\x00') + "a|b|c|17|",
        std::string(1, '\x03') + "x^1^2^3|x^4^5^6",
        std::string(1, '\x04') + "x|2|x|5^6^a^b^c^d^1|7^8^e^f^g^h^0",
        std::string(1, '\x06') + "x|1|x|3^p^q^r^s",
        std::string(1, '\x08') + "x|1|x|ann^b^c^1.5,3,4^40^50^six^70^GB^nine^ten",
        std::string(1, '\x09') + "99999",
        std::string(1, '\x0d') + "t|5|key|k|a|9",
        std::string(1, '\x12') + "x|B|x|A",
        std::string(1, '\x13') + "<rss><channel><title>A</title><item><id>1</id></item></channel></rss>",
        std::string(1, '\x0c') + "n|nm|a^b^1|c^d^2",
    };
}

std::vector<std::string> AcademyPayloads() {
    // Bit 7 is added to the reply number: 0x84 is reply 4 with the bit set, 0x04 the same reply
    // without it.
    return {
        std::string(1, '\x00') + "1|",
        std::string(1, '\x00') + "5|",
        std::string(1, '\x01') + "1|2|n|",
        std::string(1, '\x82') + "7|1|2|12|",
        std::string(1, '\x83') + "x|4|5|36|",
        std::string(1, '\x84') + "8|9|y|3|x|65000|1|1|ann|61000|0|2|bo|62500|0|",
        std::string(1, '\x04') + "8|9|y|-1|x|x|x|1|a|800|3|",
        std::string(1, '\x05') + "1|2|1|p0|1000|0|2|p1|1001|0|",
        std::string(1, '\x84') + "8|9|n|",
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xplayerseeds reply|split|lobby|config|xml|services|academy <corpus dir>\n");
        return 2;
    }
    const std::string kind = argv[1];
    // This overload throws when the directory cannot be made. It runs before the kind is checked,
    // so an unknown kind still leaves a directory behind.
    std::filesystem::create_directories(argv[2]);
    int n = 0;
    // The temporary stream closes its file at the end of the statement. Inserting a std::string
    // writes its full size, zero bytes included, and binary mode leaves line ends alone. Running
    // again writes over the same names.
    auto write = [&](const std::string& bytes) {
        std::ofstream(std::string(argv[2]) + "/seed" + std::to_string(n++), std::ios::binary) << bytes;
    };
    if (kind == "reply") {
        // Each of the 15 replies is written with the cutting bytes 0, 1, 7 and 64, which makes 60
        // files.
        for (const std::string& r : Replies())
            for (char cutting : {'\0', '\1', '\7', '\x40'}) write(std::string(1, cutting) + r);
    } else if (kind == "split") {
        for (const std::string& b : Bodies()) write(b);
    } else if (kind == "lobby") {
        for (const std::string& b : LobbySessions()) write(b);
    } else if (kind == "config") {
        for (const std::string& b : ConfigTexts()) write(b);
    } else if (kind == "services") {
        for (const std::string& b : ServicePayloads()) write(b);
    } else if (kind == "academy") {
        for (const std::string& b : AcademyPayloads()) write(b);
    } else if (kind == "xml") {
        for (const std::string& b : XmlTexts()) write(b);
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    return 0;
}
