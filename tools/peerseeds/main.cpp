// Seed corpora for the peer broker's fuzz targets.
// Usage: peerseeds <frames|link|selector|peerinfo> <dir>
#include "platform/peer/PeerFrame.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace platform::peer;

namespace {

// Builds the byte strings of one seed kind in memory and then writes each to its own numbered
// file. main picks the kind and fills a single list, using EncodeFrame for the frame and link
// kinds and hand-laid bytes or plain text for the others. Write then stores the list in order,
// into a folder that must already exist.
bool Write(const std::string& dir, int n, const std::string& bytes) {
    std::string path = dir + "/seed" + std::to_string(n);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The size is passed along, so the zero bytes in many of the seeds do not end the output
    // early.
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: peerseeds <frames|link|selector|peerinfo> <dir>\n");
        return 2;
    }
    std::string kind = argv[1], dir = argv[2];
    std::vector<std::string> seeds;
    if (kind == "frames") {
        // the first byte is the fuzz target's chunk size
        std::vector<Frame> frames = {
            {FrameType::Hello, 0, kModeServer, {}, std::string("KorvalisBT\0Host|m=1|", 20)},
            {FrameType::Welcome, 77, 0, {}, {}},
            {FrameType::PeerState, 77, kPeerAvailable, {}, "Kart|m=17|i_3=5|b_3=ab|"},
            {FrameType::Send, 0, 0, {5, 6}, std::string("\0frame", 6)},
            {FrameType::Data, 5, 0, {}, std::string("\1frame", 6)},
            {FrameType::ConnectFailed, 5, kErrorRefused, {}, {}},
            {FrameType::FailSession, 5, kErrorBluetoothOff, {}, {}},
        };
        // Collects the seven frames back to back behind a single leading 3, so the list ends up
        // with seven one-frame seeds and an eighth holding the whole run.
        std::string all(1, '\3');
        for (const Frame& f : frames) {
            // The count and character form is needed for the leading zero: a plain "\0" literal
            // would convert to an empty string.
            seeds.push_back(std::string(1, '\0') + EncodeFrame(f));
            all += EncodeFrame(f);
        }
        seeds.push_back(all);
    } else if (kind == "link") {
        // what a client sends the broker: a session, then requests and data
        std::string hello = EncodeFrame({FrameType::Hello, 0, kModeClient, {}, std::string("KorvalisBT\0Joiner", 17)});
        // The first five seeds start with the same hello frame. The sixth is a Welcome with no
        // hello before it, and the last is four raw bytes that did not come from EncodeFrame.
        seeds = {hello,
                 hello + EncodeFrame({FrameType::Available, 0, 1, {}, {}}),
                 hello + EncodeFrame({FrameType::Connect, 1, 100, {}, {}}) + EncodeFrame({FrameType::Cancel, 1, 0, {}, {}}),
                 hello + EncodeFrame({FrameType::Send, 0, 0, {1, 2}, std::string("\0frame", 6)}),
                 hello + EncodeFrame({FrameType::RefuseRequests, 0, 1, {}, {}}) + EncodeFrame({FrameType::RefuseRequests, 0, 0, {}, {}}),
                 EncodeFrame({FrameType::Welcome, 5, 0, {}, {}}),
                 std::string("\xFF\xFF\xFF\x7F", 4)};
    } else if (kind == "selector") {
        // packets: a 16-bit length, then the selector byte and the payload (transport frames)
        auto packet = [](const std::string& bytes) {
            // Low byte first: 11 bytes give 0B 00, and 4098 bytes give 02 10. Two bytes hold
            // lengths up to 65535. The braces make a string of these two characters; parentheses
            // would mean a count and a character.
            return std::string{char(bytes.size() & 0xFF), char(bytes.size() >> 8)} + bytes;
        };
        // a frame on channel 2 with the payload "ab": magic, length 10, channel, a zero byte
        std::string frame("\xE5\xBE\x00\xB0\x0A\x00\x02\x00" "ab", 10);
        // The frame is 10 bytes, so one selector byte plus one frame makes a length of 11, and
        // with two frames 21. The last two seeds each join two packets, the final one starting
        // with an empty packet whose length is 0.
        seeds = {packet(std::string(1, '\0')), packet(std::string(1, '\0') + frame),
                 packet(std::string(1, '\1') + frame) + packet(std::string(1, '\0') + frame + frame),
                 packet(std::string()) + packet(std::string(4098, '\0'))};
    } else if (kind == "peerinfo") {
        seeds = {"|m=1|i_1=3|i_2=0|", "Kart|m=17|i_3=5|b_3=ab|", "Korvalis Device", "Bluetooth Device",
                 "x|m=99999999999999999999999999999999999999|i_7=-5|b_4=zz|"};
    } else {
        // Leaves before the write loop, so an unknown kind creates no file.
        std::fprintf(stderr, "peerseeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    // File names follow list positions, so a seed inserted in the middle renames those after it.
    // The first failure stops the loop and leaves the earlier files in place.
    for (size_t i = 0; i < seeds.size(); ++i)
        if (!Write(dir, int(i), seeds[i])) {
            std::fprintf(stderr, "peerseeds: cannot write into %s\n", dir.c_str());
            return 1;
        }
    return 0;
}
