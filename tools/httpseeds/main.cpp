// Writes seed inputs for the HTTP response parser's fuzz target (fuzz/http_response.cpp): each
// file is one byte choosing how the rest is cut into pieces, then response bytes, good and
// damaged.
//   httpseeds <corpus dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds HTTP responses as literal byte strings, well-formed and damaged, and writes them with
// different leading cutting bytes into the corpus folder. Response joins its parts exactly as
// given and computes no length, so a declared Content-Length can disagree with the body. Chunked
// does the same for chunked transfers, with an ending the caller can replace. main numbers the
// files in list order, so unchanged lists give the same names and bytes on a rerun.
std::string Response(const std::string& status, const std::string& headers, const std::string& body) {
    return status + "\r\n" + headers + "\r\n" + body;
}

// last replaces the closing zero-size chunk, which lets a caller add a trailer or stop in the
// middle of a chunk.
std::string Chunked(const std::vector<std::string>& chunks, const std::string& last = "0\r\n\r\n") {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string& chunk : chunks) {
        std::string size;
        // Digits come out lowest first, so they go in at the front: 300 gives c, 2, 1 and ends as
        // "12c". The size.empty() test makes an empty chunk yield "0" instead of no digits.
        for (size_t n = chunk.size(); n > 0 || size.empty(); n /= 16) size.insert(size.begin(), kHex[n % 16]);
        out += size + ";ext=1\r\n" + chunk + "\r\n";
    }
    return out + last;
}

std::vector<std::string> Responses() {
    return {
        Response("HTTP/1.1 200 OK", "Content-Length: 5\r\nContent-Type: text/plain\r\n", "hello"),
        Response("HTTP/1.1 404 Not Found", "CONTENT-LENGTH: 9\r\nConnection: close\r\n", "not found"),
        Response("HTTP/1.1 204 ", "Content-Length: 0\r\nX-Empty:\r\nX-Blank:   \r\n", ""),
        Response("HTTP/1.1 200", "Content-Length : 3\r\nSet: a\r\nset: b\r\n", "abc"),
        Response("HTTP/1.0 200 OK", "", "until the close"),
        Chunked({"hello", " world"}),
        Chunked({std::string(300, 'x'), "y"}, "0\r\nTrailer: t\r\n\r\n"),
        Chunked({"cut"}, "5\r\nab"),
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nbad\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\nx\r\n",
        Response("HTTP/1.1 200 OK", "Content-Length: 99999999999\r\n", "x"),
        Response("HTTP/1.1 200 OK", "Content-Length: -1\r\n", "x"),
        Response("HTTP/1.1 200 OK", "Content-Length: 2\r\n", "abcdef"),
        Response("HTTP/1.1 200 OK", "X-Long: " + std::string(2000, 'l') + "\r\nContent-Length: 1\r\n", "z"),
        "\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab",
        "no header end at all",
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: httpseeds <corpus dir>\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int n = 0;
    // Whole, one byte per call, and two seeded cuttings.
    const unsigned char cuttings[] = {0, 1, 7, 200};
    // With 17 responses and 4 cuttings this gives seed0 to seed67; response r with cutting c lands
    // in file 4r + c.
    for (const std::string& response : Responses()) {
        for (unsigned char cutting : cuttings) {
            // Binary mode keeps the CR LF pairs as built on platforms that translate line ends.
            std::ofstream out(folder / ("seed" + std::to_string(n++)), std::ios::binary);
            out.put(static_cast<char>(cutting));
            out.write(response.data(), static_cast<std::streamsize>(response.size()));
        }
    }
    return 0;
}
