// Writes seed inputs for the promotion services' fuzz targets: online constants files and portal
// login files, notification records and user defaults, pushed notification payloads, good ones
// and broken copies (cut, without header, long keys and values).
//   promoseeds constants|profile|notifications|push <corpus dir>
#include "platform/notify/LocalNotifications.h"
#include "KVLiveManager/PortalProfile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Produces seed texts for one of four input kinds and stores each as a numbered file. Each kind
// has a function that returns its whole list, partly from the program's own encoders and partly
// written by hand, and main picks one by name and passes the entries to write in order. The target
// folder is not created here, so it has to exist beforehand.
void write(const std::string& folder, int index, const std::string& bytes) {
    std::ofstream out(folder + "/seed" + std::to_string(index), std::ios::binary);
    out << bytes;
}

// The texts vary line endings (LF, CRLF and a doubled CR), blank lines, a repeated key, a line
// without a colon and a lone colon with nothing on either side. The long line has a 64-character
// key and a 400-character value, and the negative number does not fit in 32 bits.
std::vector<std::string> constantsSeeds() {
    return {
        "QZN:1234\n",
        "SERVER:example.invalid\r\nQZN: 77\r\nPORT:80\r\n",
        "A:1\n\nQZN:2\n",
        "QZN:1\nQZN:2\nno colon line\n:\n",
        std::string(64, 'k') + ":" + std::string(400, 'v') + "\n",
        "URL:http://host:8080/path\r\r\n",
        "QZN:-99999999999999\n",
        "",
    };
}

// Encodes one good profile and derives the damaged ones from it, so they follow the encoder when
// its layout changes. substr returns the whole string when the length asked for is past the end,
// so the cuts are real cuts only while the encoded profile is longer than 63 bytes.
std::vector<std::string> profileSeeds() {
    const std::string good = portal::EncodeProfile(true, "racer", "secret");
    std::string foreign = good;
    // Changes the first byte alone and leaves the rest as encoded. The index needs a non-empty
    // result from the encoder.
    foreign[0] = 'x';
    return {
        good,
        portal::EncodeProfile(false, "abcdefghijklmnop", "pass"),
        good.substr(0, 31),
        good.substr(0, 32),
        good.substr(0, 40),
        good.substr(0, 63),
        foreign,
        good + std::string(16, 'z'),
    };
}

std::vector<std::string> notificationSeeds() {
    platform::notify::LocalNotification n;
    n.fireDateUs = 1772600767000000;
    n.timeZone = "UTC";
    n.body = "Come back";
    n.action = "Play";
    n.badge = 1;
    n.userInfo = {{"EVENT_KEY0", "Come back"}, {"reminderType", "4"}};
    // The same record goes in twice, giving a list with more than one element. The half-length
    // copy below is cut from this text and so loses its end.
    const std::string two = platform::notify::EncodeNotifications({n, n});
    return {two, platform::notify::EncodeNotifications({}), two.substr(0, two.size() / 2),
            "[{\"fireDateUs\":\"x\"}]", "localNotificationsAcceptedByUser=1\n", "a=b\r\n=c\nd\n",
            // Nesting past the reader's limit: brackets left open, and a list nested deep.
            std::string(1005, '['), std::string(20000, '[') + std::string(20000, ']')};
}

std::vector<std::string> pushSeeds() {
    // The two raw literals are joined into one JSON text without a break. The string is kept by
    // name because a later seed is its first half.
    const std::string invite = R"({"type":"play","fromQZN":1790,"username":"ann","button_ignore":"Later",)"
                               R"("button_play":"Race","aps":{"alert":{"body":"ann invites you"}}})";
    // The same fields return with other JSON types: fromQZN as a number, as text with a leading
    // space and trailing letters, and as 1e40, which is beyond any 64-bit integer; alert as an
    // object, a string and a list. The byte FF never occurs in valid UTF-8.
    return {
        invite,
        R"({"type":"igpcode","igpcode":"QRX2","button_ignore":"No","aps":{"alert":{"body":"New!","action-loc-key":"Show"}}})",
        R"({"type":"news","button_ok":"OK","aps":{"alert":"Hello"}})",
        R"({"type":"play","fromQZN":" -12abc","username":"テスト"})",
        R"({"fromQZN":1e40,"aps":{"alert":[1,2]}})",
        invite.substr(0, invite.size() / 2),
        "[\"play\"]",
        "{\"username\":\"\xff\"}",
        "{\"aps\":" + std::string(300, '[') + std::string(300, ']') + "}",
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: promoseeds constants|profile|notifications|push <corpus dir>\n");
        return 2;
    }
    std::vector<std::string> seeds;
    if (std::strcmp(argv[1], "constants") == 0) seeds = constantsSeeds();
    else if (std::strcmp(argv[1], "profile") == 0) seeds = profileSeeds();
    else if (std::strcmp(argv[1], "notifications") == 0) seeds = notificationSeeds();
    else if (std::strcmp(argv[1], "push") == 0) seeds = pushSeeds();
    else {
        // Returns before the loop below, so a misspelt kind writes nothing.
        std::fprintf(stderr, "promoseeds: unknown kind %s\n", argv[1]);
        return 2;
    }
    // The index becomes the file name: the nine push texts become seed0 to seed8. Files left from
    // a longer earlier list are not removed.
    for (std::size_t i = 0; i < seeds.size(); ++i) write(argv[2], static_cast<int>(i), seeds[i]);
    return 0;
}
