// Writes seed inputs for the player client's fuzz targets:
//   xplayerseeds reply <corpus dir>  HTTP replies as the socket receives them (fuzz/xplayer_reply.cpp):
//                                    one byte choosing the cutting, then the reply bytes
//   xplayerseeds split <corpus dir>  reply bodies for the split (fuzz/xplayer_reply_split.cpp)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Chunked(const std::vector<std::string>& chunks, const std::string& last = "0\r\n\r\n") {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[16];
    for (const std::string& c : chunks) {
        std::snprintf(size, sizeof size, "%zx", c.size());
        out += std::string(size) + "\r\n" + c + "\r\n";
    }
    return out + last;
}

std::vector<std::string> Replies() {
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
    return {
        "g|30|r|s|7|", "f|52|r|e|-3|", "f|52|r|e", "f|52|r|s", "f|52|x|s|", "f|52|r|q|1|", "",
        "z|1|r|s|", "f|53|r|s|1|", "f|1|r|s|XplayerURL|u1|type|t|XPPHPVerNo|3|", "f|99999999|r|s|",
        "f|-5|r|e|-2147483649|", std::string("f|1|r|s|a\0b|", 12), "||||", "f|1|r|s|" + std::string(5000, '|'),
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xplayerseeds reply|split <corpus dir>\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::filesystem::create_directories(argv[2]);
    int n = 0;
    auto write = [&](const std::string& bytes) {
        std::ofstream(std::string(argv[2]) + "/seed" + std::to_string(n++), std::ios::binary) << bytes;
    };
    if (kind == "reply") {
        for (const std::string& r : Replies())
            for (char cutting : {'\0', '\1', '\7', '\x40'}) write(std::string(1, cutting) + r);
    } else if (kind == "split") {
        for (const std::string& b : Bodies()) write(b);
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    return 0;
}
