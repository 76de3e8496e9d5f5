// The player service's scripts on loopback, for the player client's tests: an HttpTestServer
// whose requests are read as the service reads them. The "b=" value of the GET query or the form
// body is decoded with the shared alphabet (by this file's own decoder, not the client's code),
// split at '|', and answered from a table keyed by kind and function number; a request the table
// does not know, or one that does not decode, gets a 404.
#pragma once

#include "online_support/HttpTestServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace online_test {

// The bytes of an encoded request; none when a character is outside the alphabet or the padding
// bits are not zero.
std::optional<std::string> DecodeBlob(const std::string& blob);

struct PlayerRequest {
    RecordedRequest http;
    // The decoded request text and its '|'-separated fields.
    std::string text;
    std::vector<std::string> fields;
    // The "v" value sent beside "b".
    std::string version;
    char kind = 0;
    int32_t number = -1;
    // The value after the key (keys at the even places from the third field on); empty when
    // absent.
    std::string Value(const std::string& key) const;
};

class PlayerScriptServer {
public:
    using Answer = std::function<HttpReply(const PlayerRequest&)>;

    // A body with its Content-Length.
    static HttpReply Body(const std::string& body) { return HttpReply::Whole(HttpResponseText(200, "OK", body)); }

    explicit PlayerScriptServer(std::map<std::pair<char, int32_t>, Answer> table, HttpTestServerOptions options = {});

    uint16_t Port() const { return server->Port(); }
    // The decoded requests in arrival order.
    std::vector<PlayerRequest> Requests() const;
    size_t RequestCount() const;
    std::vector<RecordedRequest> HttpRequests() const { return server->Requests(); }

private:
    HttpReply Respond(const RecordedRequest& request);

    std::map<std::pair<char, int32_t>, Answer> table;
    mutable std::mutex lock;
    std::vector<PlayerRequest> decoded;
    std::unique_ptr<HttpTestServer> server;
};

}  // namespace online_test
