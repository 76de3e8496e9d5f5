// The game's side of the online services: it owns an authentication and a message component,
// holds the process's configuration component, and turns their results into game effects. A
// successful sign-in copies the user name into the current profile and saves it (the password goes
// to the secret store when the player asked to be remembered);
// retrieved messages are read for gifts, which are credited to the player.
//
// Made on first use and destroyed by the game's teardown (never a static object: its components
// use the log and the configuration singleton). With no configuration server set nothing is sent.
#pragma once

#include "OnlineLib/APIBase.h"
#include "OnlineLib/Pellin.h"

#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string>

namespace KVonlineLib {
class Uzo;
class Tavon;
}  // namespace KVonlineLib

// What the glue asks of the profile and the game. Unset: nothing is stored or credited (logged).
struct QuellariumHooks {
    // Writes the sign-in into the current profile (user name, password, the field after them)
    // and saves it.
    std::function<void(const std::string& username, const std::string& password, const std::string& extra)>
        storeSignIn;
    // Game::RefundGiftReceived: type, amount, message text (null for none).
    std::function<void(const char* type, int32_t amount, const char* message)> refundGift;
};
QuellariumHooks& GetQuellariumHooks();

// The profile's side of storeSignIn: the current slot's user name and third text, then
// ProfileManager::Save. The password is kept in the secret store under kOnlinePasswordSecret and
// the user name when the player asked to be remembered (the online session's remember flag), and
// forgotten otherwise; the profile's password field stays empty.
inline constexpr const char* kOnlinePasswordSecret = "online password:";
void StoreSignInInCurrentProfile(const std::string& username, const std::string& password, const std::string& extra);

class QuellariumManager : public Singleton<QuellariumManager> {
public:
    // The profile's online texts hold 31 characters and a terminating zero.
    static constexpr size_t kProfileTextMax = 31;

    // A gift read from a message: credited only with a type and an amount of 1 to 2^31-1.
    struct Gift {
        std::string type;
        int32_t amount = 0;
        std::string message;
    };

    QuellariumManager();
    ~QuellariumManager() override;

    void OnTavonEvent(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void OnPellinEvent(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);
    void StoreCredentials();

    // Driving the services. The sign-in record is used by every step that follows.
    void SetAuthorizeParam(const KVonlineLib::AuthorizeParam& param) { authorizeParam = param; }
    // Requests the configuration (the locator's address); false when it did not go out.
    bool FetchConfiguration();
    // Locates the authentication service and authorizes once it is found.
    bool SignIn();
    // Sets up the message service (its own authorization and locate).
    bool StartMessages();
    // Asks for the player's messages; their gifts are credited when they arrive.
    bool RetrieveMessages(const std::string& transport, bool deleteAfterReading);
    // Pumps the configuration, authentication and message components; once per frame.
    void Update();

    // The gift of one message body; false when there is none to credit.
    static bool ReadGift(const std::string& body, Gift& gift);

    int32_t GetStateValue() const { return state; }
    KVonlineLib::Uzo* GetConfig() const { return config; }
    KVonlineLib::Tavon* GetTavon() const { return tavon; }
    KVonlineLib::Pellin* GetPellin() const { return pellin; }
    const std::string& GetLastUsername() const { return lastUsername; }

private:
    KVonlineLib::Uzo* config = nullptr;
    KVonlineLib::Tavon* tavon = nullptr;
    KVonlineLib::Pellin* pellin = nullptr;
    int32_t state = 0;
    KVonlineLib::AuthorizeParam authorizeParam;
    std::string lastUsername;
    std::string lastPassword;
    std::string extraText;
    // SignIn asked for an authorization once the service is located.
    bool authorizeWhenReady = false;
};
