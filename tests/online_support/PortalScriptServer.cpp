/*
 * Keeps the portal's trophies, photo and key-value store in memory and answers player-script
 * requests from them. The constructor routes five function numbers to Answer, which serves a
 * queued replacement first, then checks the request, then reads or changes the state. One mutex
 * covers that state, because tests call the accessors while the server may be answering. The
 * accessors return copies, so a test can inspect a result without holding the lock.
 */
#include "online_support/PortalScriptServer.h"

#include <cstdlib>

namespace online_test {

namespace {

// Returns the raw "b" value, with no percent-decoding, because the caller compares its exact
// length. A GET carries its form in the query and other methods in the body. No "b" field gives an
// empty string.
std::string BlobOf(const RecordedRequest& http) {
    std::string form = http.body;
    if (http.method == "GET") {
        size_t question = http.target.find('?');
        form = question == std::string::npos ? std::string() : http.target.substr(question + 1);
    }
    size_t at = 0;
    // The bound includes form.size() so that a form ending in '&' leaves one last empty pair, for
    // which substr is still valid.
    while (at <= form.size()) {
        size_t end = form.find('&', at);
        std::string pair = form.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.rfind("b=", 0) == 0) return pair.substr(2);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

}  // namespace

PortalScriptServer::PortalScriptServer(int32_t id, std::string trophies) : gameId(id), trophyList(std::move(trophies)) {
    std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> table;
    for (int32_t f : {86, 85, 71, 65, 66})
        table[{'f', f}] = [this](const PlayerRequest& r) { return Answer(r); };
    // The handlers capture this. server is the last member declared, so it is destroyed before the
    // state they use.
    server = std::make_unique<PlayerScriptServer>(std::move(table));
}

HttpReply PortalScriptServer::Answer(const PlayerRequest& r) {
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = replacements.find(r.number);
        // A queued reply is used up before any check, so even a malformed request receives it. The
        // guard ends with this block because the mutex is not recursive and is taken again below.
        if (it != replacements.end() && !it->second.empty()) {
            HttpReply reply = it->second.front();
            it->second.erase(it->second.begin());
            return reply;
        }
    }
    const std::string head = "f|" + std::to_string(r.number) + "|r|";
    // Six bits per character, rounded up, without padding: 10 bytes of text give (80 + 5) / 6 = 14
    // characters.
    const size_t portalLength = (r.text.size() * 8 + 5) / 6;
    if (BlobOf(r.http).size() != portalLength || std::atoi(r.Value("i").c_str()) != gameId || r.Value("u").empty())
        return PlayerScriptServer::Body(head + "e|1|");
    std::lock_guard<std::mutex> guard(lock);
    switch (r.number) {
    case 86:
        return PlayerScriptServer::Body(head + "s|" + trophyList);
    case 85: {
        std::string list = r.Value("t");
        size_t at = 0;
        // Splits on commas: "3,7" appends 3 and 7, and an empty piece counts as 0. Repeated awards
        // are kept, in order of arrival.
        while (!list.empty() && at <= list.size()) {
            size_t end = list.find(',', at);
            awarded.push_back(std::atoi(list.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str()));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return PlayerScriptServer::Body(head + "s|");
    }
    case 71:
        photo = r.Value("d");
        return PlayerScriptServer::Body(head + "s|");
    case 65: {
        // "un" names another user whose entry is wanted; without it the caller reads their own. A
        // foreign read puts "n" and the owner before the value, as in "f|65|r|s|n|bob|v|".
        std::string owner = r.Value("un").empty() ? r.Value("u") : r.Value("un");
        auto it = store.find({owner, r.Value("k")});
        if (it == store.end()) return PlayerScriptServer::Body(head + "e|64|");
        if (owner != r.Value("u")) return PlayerScriptServer::Body(head + "s|n|" + owner + "|" + it->second + "|");
        return PlayerScriptServer::Body(head + "s|" + it->second + "|");
    }
    case 66:
        store[{r.Value("u"), r.Value("k")}] = r.Value("d");
        return PlayerScriptServer::Body(head + "s|");
    default:
        return HttpReply::Whole(HttpResponseText(404, "Not Found", "unknown function"));
    }
}

void PortalScriptServer::Store(const std::string& user, const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(lock);
    store[{user, key}] = value;
}

std::map<std::pair<std::string, std::string>, std::string> PortalScriptServer::StoreContents() const {
    std::lock_guard<std::mutex> guard(lock);
    return store;
}

std::vector<int32_t> PortalScriptServer::Awarded() const {
    std::lock_guard<std::mutex> guard(lock);
    return awarded;
}

void PortalScriptServer::ReplaceNext(int32_t function, HttpReply reply) {
    std::lock_guard<std::mutex> guard(lock);
    replacements[function].push_back(std::move(reply));
}

std::string PortalScriptServer::Photo() const {
    std::lock_guard<std::mutex> guard(lock);
    return photo;
}

}  // namespace online_test
