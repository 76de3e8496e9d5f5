/*
 * Defines the store's shared state and keeps the server address behind checked setters.
 * SetStoreServer and CheckStoreServer run the same normalisation, and only the first stores its
 * result. Stored addresses carry no trailing slash, which lets GetStoreServerEndpoint append the
 * path directly.
 */
#include "profile/StoreGlobals.h"

#include <cctype>

IStoreFacade* g_storeFacade = nullptr;
bool g_storeAvailable = false;
int32_t g_storeLanguage = 0;
int32_t g_storeRequestMode = kRequestAllProducts;
bool g_noNetworkNoticeGiven = false;
bool g_reportBlocked = false;
bool g_storeTimeoutAlert = false;
bool g_contentWaitShown = false;
// Starts at -1 because 0 already means a cancelled purchase.
int32_t g_storeAlertCode = -1;
std::string g_storeAlertMessage;
std::optional<platform::store::Transaction> g_lastReportedTransaction;
std::string g_deliveryTransactionId;
std::string g_storeGameCode;

namespace {
// Built on first use, so it is ready even if another file's static initialiser asks for it.
std::string& Server() {
    static std::string server;
    return server;
}

// The address in its kept form (without trailing slashes), or false with the reason.
bool NormaliseStoreServer(const std::string& base, std::string& out, std::string* error) {
    auto refuse = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    out.clear();
    // Empty text is accepted and gives an empty address, so SetStoreServer("") removes the server.
    if (base.empty()) return true;
    std::string lower;
    for (char c : base.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t hostAt;
    if (lower.rfind("https://", 0) == 0)
        hostAt = 8;
    else if (lower.rfind("http://", 0) == 0)
        hostAt = 7;
    else
        return refuse("the store server must be http://HOST[:PORT] or https://HOST[:PORT]");
    std::string rest = base.substr(hostAt);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return refuse("the store server has no host");
    for (char c : rest) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Trailing slashes are already gone, so a slash found here means a path. The unsigned
        // value makes bytes of 0x80 and above fail the range test.
        if (u <= 0x20 || u >= 0x7f || c == '/' || c == '@' || c == '?' || c == '#')
            return refuse("the store server is a host and a port, without a path");
    }
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        // Five digits at most keep value at or below 99999, so the sum cannot overflow before the
        // range test.
        if (port.empty() || port.size() > 5) return refuse("the store server's port is not 1 to 65535");
        long value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return refuse("the store server's port is not 1 to 65535");
            value = value * 10 + (c - '0');
        }
        // A colon at position 0, as in ":80", means there is no host.
        if (value < 1 || value > 65535 || colon == 0) return refuse("the store server's port is not 1 to 65535");
    }
    out = base.substr(0, hostAt) + rest;
    return true;
}
} // namespace

bool SetStoreServer(const std::string& base, std::string* error) {
    // Normalised into a local first, so a refused address leaves the current one in place.
    std::string server;
    if (!NormaliseStoreServer(base, server, error)) return false;
    Server() = server;
    return true;
}

bool CheckStoreServer(const std::string& base, std::string* error) {
    std::string server;
    return NormaliseStoreServer(base, server, error);
}

const std::string& GetStoreServer() { return Server(); }

std::string GetStoreServerEndpoint() { return Server().empty() ? std::string() : Server() + kStoreServerPath; }

void ResetStoreGlobals() {
    // Only forgets the facade; nothing is deleted here.
    g_storeFacade = nullptr;
    g_storeAvailable = false;
    g_storeLanguage = 0;
    g_storeRequestMode = kRequestAllProducts;
    g_noNetworkNoticeGiven = false;
    g_reportBlocked = false;
    g_storeTimeoutAlert = false;
    g_contentWaitShown = false;
    g_storeAlertCode = -1;
    g_storeAlertMessage.clear();
    g_lastReportedTransaction.reset();
    g_deliveryTransactionId.clear();
}

const char* StoreTableText(const char* const table[6], int32_t language) {
    // The table must have all six entries: 5 reads the last one, while -1 or 7 falls back to the
    // first.
    return language >= 0 && language < 6 ? table[language] : table[0];
}
