// The portal's server script on loopback, for the portal client's tests: the player-script
// server answering the portal's five functions (86 trophy list, 85 trophy award, 71 user photo,
// 65 store read, 66 store write) from its own state. A request whose "b" value is not exactly
// the portal's encoding length (no extra character), whose game id is not the configured one or
// whose user is empty gets "f|<id>|r|e|1|"; an unknown function gets a 404.
#pragma once

#include "online_support/PlayerScriptServer.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace online_test {

class PortalScriptServer {
public:
    explicit PortalScriptServer(int32_t gameId, std::string trophyList = "1^a^b^5^c");

    uint16_t Port() const { return server->Port(); }
    std::vector<PlayerRequest> Requests() const { return server->Requests(); }
    std::vector<RecordedRequest> HttpRequests() const { return server->HttpRequests(); }

    // The store, keyed by (user, key).
    void Store(const std::string& user, const std::string& key, const std::string& value);
    std::map<std::pair<std::string, std::string>, std::string> StoreContents() const;
    std::vector<int32_t> Awarded() const;
    std::string Photo() const;
    // The next request of the function gets this reply instead of its answer (failures, cut or
    // missing replies); replies queued for one function are used in order.
    void ReplaceNext(int32_t function, HttpReply reply);

private:
    HttpReply Answer(const PlayerRequest& request);

    int32_t gameId;
    std::string trophyList;
    mutable std::mutex lock;
    std::map<std::pair<std::string, std::string>, std::string> store;
    std::vector<int32_t> awarded;
    std::string photo;
    std::map<int32_t, std::vector<HttpReply>> replacements;
    std::unique_ptr<PlayerScriptServer> server;
};

}  // namespace online_test
