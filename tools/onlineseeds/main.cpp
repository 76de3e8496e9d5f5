// Writes seed inputs for the online services' reply readers (fuzz/online_*.cpp): good replies,
// damaged ones and the shapes the readers skip.
//   onlineseeds config|locator|authorization|messages|gift <corpus dir>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Nesting deeper than the readers take.
std::string Deep(char open) { return std::string(300, open); }

// Keeps a table of reply texts grouped by kind and writes the group named on the command line into
// a folder, one text per file. main checks the kind against the table before it touches the disk,
// then walks that group in order and names the files seed0, seed1 and so on. Both steps read the
// same table, which is built on the first call and shared afterwards.
const std::map<std::string, std::vector<std::string>>& Seeds() {
    // Being static, the map outlives the call, so main can loop over a list inside it through the
    // returned reference.
    static const std::map<std::string, std::vector<std::string>> seeds = {
        {"config",
         {R"({"status":"ok","strovel":"https://locator.example:8443"})",
          R"({"count":5,"live":true,"off":false,"none":null})",
          R"({"real":1.5,"list":[1,2],"object":{"a":"b"},"big":18446744073709551615})",
          R"(// comment
{"strovel":"http://a" /* inline */})",
          "[1,2,3]", "\"text\"", "{\"unterminated\":", "not json", "", Deep('['), "{\"a\":" + Deep('[')}},
        {"locator",
         {"host:8443", "host:", "host", "a:b:c", "", ":80", "host:70000", "host:-1", " host: 12x",
          "host:99999999999999999999999", "10.0.0.1:443"}},
        {"authorization",
         {R"({"access_token":"T1","expires_in":3600})", R"({"access_token":null})", "{}",
          R"({"access_token":42})", R"({"access_token":[1]})", "[]", "\"x\"", "{\"access_token\":\"cut",
          "not json", Deep('[')}},
        {"messages",
         {"[]", "{}", R"({"id":"1"})", "null",
          R"([{"id":"1","created":"2026","to_deliver_on":"x","to":"me","from":"you","body":"b","reply_to":"r","attachment":"a","replace_label":"l","payload":"p"}])",
          R"([{"id":7,"priority":3,"note":null,"flag":true}])", R"(["bare",{"id":"2"},3,null])",
          R"([{"id":1.5,"list":[1],"obj":{"a":1}}])", "[{\"id\":", "garbage", "[" + Deep('{')}},
        {"gift",
         {R"({"message":"Thanks","gifts":[{"name":"cash","value":"500"},{"name":"Stars","value":"9"}]})",
          R"({"gifts":[{"name":"Stars","value":"12"}]})", R"({"gifts":[{"name":"cash"}]})",
          R"({"gifts":[{"name":"cash","value":"0"}]})", R"({"gifts":[{"name":"cash","value":"-5"}]})",
          R"({"gifts":[{"name":"","value":"5"}]})", R"({"gifts":[{"value":"5"}]})",
          R"({"gifts":[{"name":7,"value":"5"}]})", R"({"gifts":[{"name":"cash","value":"99999999999"}]})",
          R"({"gifts":{"name":"cash"},"message":3})", R"({"gifts":["cash"],"message":null})",
          R"({"gifts":[{"name":"cash","value":500}]})", "[]", "not json", Deep('[')}},
    };
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it is there. An unknown kind ends
    // here with 2, before a folder is made.
    if (argc != 3 || !Seeds().count(argv[1])) {
        std::fprintf(stderr, "usage: onlineseeds config|locator|authorization|messages|gift <corpus dir>\n");
        return 2;
    }
    // Makes missing parent folders too and accepts a folder that exists. Without an error_code
    // argument, a failure throws.
    std::filesystem::create_directories(argv[2]);
    int n = 0;
    // at() would throw for a missing kind, but the check above has already found it.
    for (const std::string& seed : Seeds().at(argv[1])) {
        // The number is the text's place in its list: the eleven config texts become seed0 to
        // seed10. Binary mode keeps the line break inside one of them as it stands.
        std::ofstream out(std::filesystem::path(argv[2]) / ("seed" + std::to_string(n++)), std::ios::binary);
        out << seed;
        // A failed open leaves the stream in a failed state and the output above then does
        // nothing, so this one test covers opening as well.
        if (!out) {
            std::fprintf(stderr, "onlineseeds: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
