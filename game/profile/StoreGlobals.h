// The store's process-wide values, shared by the store front, the transaction observer, the
// server client, the facade and the catalogue. Main thread only.
#pragma once

#include "platform/store/StoreBackend.h"

#include <cstdint>
#include <optional>
#include <string>

class IStoreFacade;

extern IStoreFacade* g_storeFacade;
extern bool g_storeAvailable;
// 0 English, 1 French, 2 German, 3 Spanish, 4 Italian, 5 Japanese (6-8: Portuguese, Chinese,
// Korean, which the store shows in English where its tables have six entries).
extern int32_t g_storeLanguage;
// What the running product request is for.
enum StoreRequestMode : int32_t { kRequestAllProducts = 1, kRequestProductToBuy = 2 };
extern int32_t g_storeRequestMode;
extern bool g_noNetworkNoticeGiven;
extern bool g_reportBlocked;
extern bool g_storeTimeoutAlert;
extern bool g_contentWaitShown;
// The pending store alert: -1 none, 0 cancelled, 1 failed (with the message), 2 no network.
extern int32_t g_storeAlertCode;
extern std::string g_storeAlertMessage;
// The last purchased transaction handed to the facade.
extern std::optional<platform::store::Transaction> g_lastReportedTransaction;
// The transaction being delivered while the facade hands a validated purchase to the glue (for a
// restore, the purchase it restores).
extern std::string g_deliveryTransactionId;
// The game code sent to the store server (empty).
extern std::string g_storeGameCode;

// The store server: "http://host[:port]" or "https://host[:port]", no default. Without one no
// server request is sent and every server callback hears "no reply" at once.
constexpr const char* kStoreServerPath = "/partners/igcontents/";
// False with the reason when the text is not such an address; the setting is then unchanged.
bool SetStoreServer(const std::string& base, std::string* error = nullptr);
// Whether the text is such an address (or empty), without changing the setting.
bool CheckStoreServer(const std::string& base, std::string* error = nullptr);
const std::string& GetStoreServer();
// The endpoint every server request goes to; empty without a server.
std::string GetStoreServerEndpoint();

// Puts every value above back to its start (tests, and the store's end).
void ResetStoreGlobals();

// A language's entry of a six-entry store table (English for 6-8 and anything else).
const char* StoreTableText(const char* const table[6], int32_t language);
