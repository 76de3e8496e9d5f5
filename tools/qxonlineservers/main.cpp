// The online services on this machine, for trying online play without the real ones:
//   qxonlineservers [--info-file FILE]
// It makes a certificate authority of its own for this run, then serves on loopback the
// multiplayer configuration script (plain HTTP), the player service's scripts (HTTPS: login,
// keep-alive, logout, the lobby's address, friends, password reminders, high scores) and the
// lobby in room mode (TLS). The first login of a name registers it with its password; a later
// login under that name needs the same password. High scores are kept while it runs.
// Standard output is one JSON object a line: "ready" with the game's options, then one line per
// login, logout and score; passwords never appear. --info-file writes the "ready" line there
// too, once everything listens. Stops on SIGINT or SIGTERM; its certificates go with it.
#include "online_support/LobbyRoomServer.h"
#include "online_support/PlayerScriptServer.h"
#include "online_support/TestCertificateAuthority.h"

#include <openssl/evp.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace {

std::mutex gPrintLock;

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

void PrintLine(const std::string& line) {
    std::lock_guard<std::mutex> hold(gPrintLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Digest(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), out, &size, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

int32_t Number(const std::string& text, int32_t fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' ? int32_t(value) : fallback;
}

// The most entries one list answer holds.
constexpr int32_t kLongestList = 100;

using online_test::HttpReply;
using online_test::PlayerRequest;
using online_test::PlayerScriptServer;

HttpReply Body(const std::string& text) { return PlayerScriptServer::Body(text); }

// The players known this run: a name, a digest of its password, an id.
class Accounts {
public:
    // The id of the player; -1 when the password does not match the name's.
    int32_t LogIn(const std::string& name, const std::string& password) {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_accounts.find(name);
        if (found == m_accounts.end())
            found = m_accounts.emplace(name, Account{Digest(password), int32_t(m_accounts.size()) + 1}).first;
        return found->second.digest == Digest(password) ? found->second.id : -1;
    }

private:
    struct Account {
        std::string digest;
        int32_t id;
    };
    std::mutex m_lock;
    std::map<std::string, Account> m_accounts;
};

// High scores by board (the l and t values of a request): each player's best, with its extra
// values. Race times rank the lowest first, every other board the highest.
class Boards {
public:
    static constexpr int32_t kRaceTimeBoard = 2;

    // Stores the score groups of a 110 request; the player's rank on the last board named.
    int32_t Submit(const PlayerRequest& r) {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::string user = r.Value("u");
        int32_t rank = -1;
        Entry* group = nullptr;
        int32_t l = 0, t = 0, slot = 0;
        for (size_t i = 2; i + 1 < r.fields.size(); i += 2) {
            const std::string& key = r.fields[i];
            const int32_t value = Number(r.fields[i + 1], 0);
            if (key == "l") l = value;
            if (key == "t") t = value;
            if (key == "sl") slot = value;
            if (key != "s") continue;
            if (slot == 0) {
                std::vector<Entry>& board = m_boards[{l, t}];
                auto found = std::find_if(board.begin(), board.end(), [&](const Entry& e) { return e.name == user; });
                if (found == board.end()) {
                    board.push_back(Entry{user, value, {}});
                    group = &board.back();
                } else if (Better(t, value, found->score)) {
                    found->score = value;
                    found->extras.clear();
                    group = &*found;
                } else {
                    group = nullptr;
                }
                Sort(t, board);
                group = group ? &*std::find_if(board.begin(), board.end(), [&](const Entry& e) { return e.name == user; })
                              : nullptr;
                rank = RankOf(board, user);
                PrintLine("{\"event\":\"score\",\"user\":" + Quoted(user) + ",\"l\":" + std::to_string(l) +
                          ",\"t\":" + std::to_string(t) + ",\"score\":" + std::to_string(value) + "}");
            } else if (group && slot > 0 && slot < 16) {
                if (group->extras.size() < size_t(slot)) group->extras.resize(size_t(slot), 0);
                group->extras[size_t(slot) - 1] = value;
            }
        }
        return rank;
    }

    // "rank|name|score|extras..." for count entries from the first place given.
    std::string Entries(int32_t l, int32_t t, int32_t first, int32_t count, bool withTexts) {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::vector<Entry>& board = m_boards[{l, t}];
        size_t extras = 0;
        for (const Entry& e : board) extras = std::max(extras, e.extras.size());
        std::string out;
        for (int32_t i = std::max(first, 0); i < int32_t(board.size()) && i < first + count; ++i) {
            const Entry& e = board[size_t(i)];
            out += std::to_string(i + 1) + "|" + e.name + "|";
            if (withTexts) out += "|";
            out += std::to_string(e.score) + "|";
            for (size_t k = 0; k < extras; ++k) out += std::to_string(k < e.extras.size() ? e.extras[k] : 0) + "|";
        }
        return out;
    }

    // The player's place from 0; -1 without a score on the board.
    int32_t Place(int32_t l, int32_t t, const std::string& user) {
        std::lock_guard<std::mutex> hold(m_lock);
        return RankOf(m_boards[{l, t}], user) - 1;
    }

private:
    struct Entry {
        std::string name;
        int32_t score;
        std::vector<int32_t> extras;
    };
    static bool Better(int32_t t, int32_t a, int32_t b) { return t == kRaceTimeBoard ? a < b : a > b; }
    static void Sort(int32_t t, std::vector<Entry>& board) {
        std::stable_sort(board.begin(), board.end(), [t](const Entry& a, const Entry& b) { return Better(t, a.score, b.score); });
    }
    static int32_t RankOf(const std::vector<Entry>& board, const std::string& user) {
        for (size_t i = 0; i < board.size(); ++i)
            if (board[i].name == user) return int32_t(i) + 1;
        return -1;
    }

    std::mutex m_lock;
    std::map<std::pair<int32_t, int32_t>, std::vector<Entry>> m_boards;
};

std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> ServiceScripts(Accounts& accounts, Boards& boards,
                                                                               const std::string& lobbyAddress) {
    std::map<std::pair<char, int32_t>, PlayerScriptServer::Answer> table;
    table[{'f', 15}] = [&accounts](const PlayerRequest& r) {
        const std::string user = r.Value("u");
        const int32_t id = user.empty() ? -1 : accounts.LogIn(user, r.Value("p"));
        PrintLine("{\"event\":\"login\",\"user\":" + Quoted(user) + ",\"accepted\":" + (id > 0 ? "true" : "false") + "}");
        if (id <= 0) return Body("f|15|r|e|1|");
        return Body("f|15|r|s|u|" + user + "|t|9|un|" + std::to_string(id) + "|");
    };
    table[{'f', 16}] = [](const PlayerRequest&) { return Body("f|16|r|s|"); };
    table[{'f', 17}] = [](const PlayerRequest& r) {
        PrintLine("{\"event\":\"logout\",\"user\":" + Quoted(r.Value("u")) + "}");
        return Body("f|17|r|s|");
    };
    table[{'f', 107}] = [lobbyAddress](const PlayerRequest&) { return Body("f|107|r|s|" + lobbyAddress); };
    // Nobody has friends here: an empty list.
    table[{'f', 61}] = [](const PlayerRequest&) { return Body("f|61|r|s|x|0|x|"); };
    // There is no mail to send a reminder through.
    table[{'f', 52}] = [](const PlayerRequest&) { return Body("f|52|r|e|3|"); };
    table[{'f', 110}] = [&boards](const PlayerRequest& r) {
        const int32_t rank = boards.Submit(r);
        return Body("f|110|r|s|x|x|x|" + std::to_string(rank) + "|");
    };
    table[{'f', 111}] = [&boards](const PlayerRequest& r) {
        const int32_t l = Number(r.Value("l"), 0), t = Number(r.Value("t"), 0);
        const int32_t first = std::clamp(Number(r.Value("x"), 0), 0, kLongestList);
        const int32_t count = std::clamp(Number(r.Value("p"), 10), 0, kLongestList);
        return Body("f|111|r|s|n|" + boards.Entries(l, t, first, count, r.Value("c") == "1"));
    };
    table[{'f', 112}] = [&boards](const PlayerRequest& r) {
        const int32_t l = Number(r.Value("l"), 0), t = Number(r.Value("t"), 0);
        const int32_t around = std::clamp(Number(r.Value("p"), 0), 0, kLongestList);
        const int32_t place = boards.Place(l, t, r.Value("u"));
        if (place < 0) return Body("f|112|r|s|");
        return Body("f|112|r|s|" + boards.Entries(l, t, place - around, 2 * around + 1, false));
    };
    return table;
}

bool WriteInfoFile(const std::string& path, const std::string& line) {
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    const bool written = std::fprintf(f, "%s\n", line.c_str()) > 0;
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string infoFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--info-file" && i + 1 < argc) {
            infoFile = argv[++i];
        } else {
            std::fprintf(stderr, "usage: qxonlineservers [--info-file FILE]\n");
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    // The servers' threads leave the stop signals to the main thread, which waits for them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    try {
        online_test::TestCertificateAuthority authority;
        const online_test::CertificateFiles& certificate = authority.Server();
        online_test::LobbyRoomServer lobby(certificate.certFile, certificate.keyFile);
        const std::string lobbyAddress = "127.0.0.1:" + std::to_string(lobby.Port());

        Accounts accounts;
        Boards boards;
        online_test::HttpTestServerOptions tls;
        tls.tls = true;
        tls.certFile = certificate.certFile;
        tls.keyFile = certificate.keyFile;
        PlayerScriptServer service(ServiceScripts(accounts, boards, lobbyAddress), tls);
        const std::string configReply = "f|1|r|s|XplayerURL|https://127.0.0.1:" + std::to_string(service.Port()) +
                                        "/ope/xplayer.php|type|t|XPPHPVerNo|3|";
        PlayerScriptServer config({{{'f', 1}, [configReply](const PlayerRequest&) { return Body(configReply); }}});

        const std::string configUrl = "http://127.0.0.1:" + std::to_string(config.Port());
        const std::string ready = "{\"event\":\"ready\",\"config\":" + Quoted(configUrl) + ",\"ca\":" +
                                  Quoted(authority.CaFile()) + ",\"service\":" + std::to_string(service.Port()) +
                                  ",\"lobby\":" + std::to_string(lobby.Port()) + "}";
        if (!infoFile.empty() && !WriteInfoFile(infoFile, ready)) {
            std::fprintf(stderr, "qxonlineservers: cannot write %s\n", infoFile.c_str());
            return 1;
        }
        PrintLine(ready);
        std::fprintf(stderr, "qxonlineservers: start each game with --multiplayer-config %s --online-ca %s\n",
                     configUrl.c_str(), authority.CaFile().c_str());
        int received = 0;
        sigwait(&stops, &received);
        if (!infoFile.empty()) std::remove(infoFile.c_str());
        PrintLine("{\"event\":\"exit\"}");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qxonlineservers: %s\n", e.what());
        return 1;
    }
    return 0;
}
