/*
 * Turns each HTTP request into a PlayerRequest, keeps it, and lets a table of functions answer it.
 * HttpTestServer calls Respond through the responder that the constructor installs; Respond takes
 * the b value from the query or body, decodes and splits it, then looks up its kind and number.
 * Requests are recorded before they are answered, including ones that do not decode.
 */
#include "online_support/PlayerScriptServer.h"

#include "Online/XPlayerBlobAlphabet.h"

#include <cstring>

namespace online_test {

namespace {

// The value of name in "a=1&b=2"; none when absent.
std::optional<std::string> FormValue(const std::string& form, const std::string& name) {
    size_t at = 0;
    while (at <= form.size()) {
        size_t end = form.find('&', at);
        std::string pair = form.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t equals = pair.find('=');
        // Splits at the first '=' only, so later ones stay in the value; nothing is
        // percent-decoded.
        if (equals != std::string::npos && pair.substr(0, equals) == name) return pair.substr(equals + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DecodeBlob(const std::string& blob) {
    std::string out;
    uint32_t bits = 0;
    int held = 0;
    for (char c : blob) {
        const char* found = std::strchr(kXPlayerBlobAlphabet, c);
        if (c == '\0' || !found) return std::nullopt;
        // Each character adds 6 bits above those held. Alphabet positions 1 and 1 give 1 + 64 =
        // 65, the byte 'A', and leave four zero bits; positions 1 and 17 leave a 4 there, which
        // fails the padding test.
        bits |= static_cast<uint32_t>(found - kXPlayerBlobAlphabet) << held;
        held += 6;
        if (held >= 8) {
            out.push_back(static_cast<char>(bits & 0xffu));
            bits >>= 8;
            held -= 8;
        }
    }
    if (bits != 0) return std::nullopt;
    return out;
}

std::string PlayerRequest::Value(const std::string& key) const {
    for (size_t i = 2; i + 1 < fields.size(); i += 2)
        if (fields[i] == key) return fields[i + 1];
    return {};
}

PlayerScriptServer::PlayerScriptServer(std::map<std::pair<char, int32_t>, Answer> t, HttpTestServerOptions options)
    : table(std::move(t)) {
    options.responder = [this](const RecordedRequest& request) { return Respond(request); };
    // Created last, because requests can reach Respond as soon as the server runs.
    server = std::make_unique<HttpTestServer>(std::vector<HttpScript>{}, std::move(options));
}

HttpReply PlayerScriptServer::Respond(const RecordedRequest& request) {
    PlayerRequest r;
    r.http = request;
    std::string form;
    if (request.method == "GET") {
        size_t question = request.target.find('?');
        if (question != std::string::npos) form = request.target.substr(question + 1);
    } else {
        form = request.body;
    }
    std::optional<std::string> blob = FormValue(form, "b");
    std::optional<std::string> text = blob ? DecodeBlob(*blob) : std::nullopt;
    r.version = FormValue(form, "v").value_or("");
    if (text) {
        r.text = *text;
        size_t at = 0;
        for (;;) {
            size_t end = r.text.find('|', at);
            if (end == std::string::npos) {
                // A closing '|' adds no empty field: "f|7|a|" gives three fields, while "f|7|a||"
                // gives a fourth, empty one.
                if (at < r.text.size()) r.fields.push_back(r.text.substr(at));
                break;
            }
            r.fields.push_back(r.text.substr(at, end - at));
            at = end + 1;
        }
        if (r.fields.size() >= 2 && (r.fields[0] == "f" || r.fields[0] == "g")) {
            r.kind = r.fields[0][0];
            r.number = std::atoi(r.fields[1].c_str());
        }
    }
    Answer answer;
    {
        std::lock_guard<std::mutex> guard(lock);
        decoded.push_back(r);
        auto it = table.find({r.kind, r.number});
        if (it != table.end()) answer = it->second;
    }
    if (!answer) return HttpReply::Whole(HttpResponseText(404, "Not Found", "unknown function"));
    // Called without the lock, so an answer may itself use Requests() or RequestCount().
    return answer(r);
}

std::vector<PlayerRequest> PlayerScriptServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock);
    return decoded;
}

size_t PlayerScriptServer::RequestCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return decoded.size();
}

}  // namespace online_test
