/*
 * Signs the player in through one service object, then opens a second one for messages and hands
 * the gifts found there to the game. SignIn only starts the work: the ready event sends the
 * authorization, and its success stores the credentials through a hook. StartMessages and
 * RetrieveMessages follow the same pattern, with replies arriving in OnPellinEvent. Both handlers
 * report progress through the shared state: 3 ready, 5 authorized, 7 messages usable, 2 failed
 * sign-in.
 */
#include "net/QuellariumManager.h"

#include "BaseLib/Log.h"
#include "OnlineLib/ServiceText.h"
#include "OnlineLib/Tavon.h"
#include "OnlineLib/Uzo.h"
#include "net/COnlineSession.h"
#include "platform/device/Secrets.h"
#include "profile/ProfileManager.h"

#include <cstdio>
#include <cstring>
#include <limits>

using namespace KVonlineLib;
using namespace KVBaseLib;

namespace {

// Always terminates the field and zeroes its tail, so nothing of a longer earlier text remains.
// With a size of 16, a text of 20 bytes keeps its first 15. The size must be at least 1, since
// size - 1 would wrap at 0.
void CopyText(char* field, size_t size, const std::string& text) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}
}  // namespace

// One set shared by all callers, built on the first call. refundGift starts out null, so gifts are
// only logged until the game sets it.
QuellariumHooks& GetQuellariumHooks() {
    static QuellariumHooks hooks{StoreSignInInCurrentProfile, nullptr};
    return hooks;
}

void StoreSignInInCurrentProfile(const std::string& username, const std::string& password, const std::string& extra) {
    ProfileManager* profiles = ProfileManager::ManageInstance();
    Profile* profile = profiles->GetProfile(profiles->GetCurrentSlot());
    if (!profile) {
        KV_LOG(kError, "%s", "No current profile: the sign-in is not stored.");
        return;
    }
    CopyText(profile->m_accountText1, sizeof(profile->m_accountText1), username);
    // The password never goes into the profile or its backup: it is kept in the secret store, and
    // only when the player asked to be remembered.
    std::memset(profile->m_accountText2, 0, sizeof(profile->m_accountText2));
    CopyText(profile->m_accountText3, sizeof(profile->m_accountText3), extra);
    profiles->Save();
    // The secret's name contains the username, so each account has its own entry. Without a
    // session, or without the remember choice, an entry kept earlier for this username is erased.
    const COnlineSession* session = COnlineSession::Find();
    const std::string name = kOnlinePasswordSecret + username;
    if (session && session->GetRemember()) {
        std::string error;
        if (!platform::device::storeSecret(name, password, &error))
            KV_LOG(kError, "The password is not remembered: %s", error.c_str());
    } else {
        platform::device::eraseSecret(name);
    }
}

QuellariumManager::QuellariumManager() {
    config = ServerConfig::Instance();
    tavon = Tavon::Create();
    for (int32_t type = 0; type <= 3; ++type) tavon->AddMemberListener(type, this, &QuellariumManager::OnTavonEvent);
    pellin = Pellin::Create();
    for (int32_t type = 0; type <= 3; ++type) pellin->AddMemberListener(type, this, &QuellariumManager::OnPellinEvent);
}

// The two created services are owned here; config comes from Instance() and is left alone.
QuellariumManager::~QuellariumManager() {
    delete tavon;
    tavon = nullptr;
    delete pellin;
    pellin = nullptr;
}

void QuellariumManager::OnTavonEvent(EventDispatcher&, KVXEvent& e) {
    auto& event = static_cast<APIBaseEvent&>(e);
    // Any failure (also a 200 reply the service could not read, type 1 with status 0).
    if (event.type != APIBaseEvent::kSuccess || event.status != 0) {
        state = 2;
        return;
    }
    switch (event.opCode) {
    case APIBaseEvent::OP_AUTH_READY:
        state = 3;
        // Cleared before sending, so that another ready event does not authorize a second time.
        if (authorizeWhenReady) {
            authorizeWhenReady = false;
            tavon->SendAuthorize(authorizeParam, "auth", std::string(), std::string());
        }
        break;
    case APIBaseEvent::OP_AUTHORIZE:
        state = 5;
        StoreCredentials();
        break;
    case APIBaseEvent::OP_ADD_CREDENTIALS: break;
    default: state = 2; break;
    }
}

void QuellariumManager::StoreCredentials() {
    // Set before the length check, so these hold the latest accepted sign-in even when it is not
    // stored.
    lastUsername = authorizeParam.username;
    lastPassword = authorizeParam.password;
    // A cut password would be a wrong one: texts that do not fit are not stored at all.
    if (lastUsername.size() > kProfileTextMax || lastPassword.size() > kProfileTextMax) {
        KV_LOG(kNotice, "Sign-in not stored: the profile holds %d characters per text.",
               static_cast<int>(kProfileTextMax));
        return;
    }
    QuellariumHooks& hooks = GetQuellariumHooks();
    if (!hooks.storeSignIn) {
        KV_LOG(kNotice, "%s", "Sign-in not stored: no profile.");
        return;
    }
    hooks.storeSignIn(lastUsername, lastPassword, extraText);
}

// Reads only the first entry of the gifts array. The message may already be filled when false is
// returned, so the gift counts only on true.
bool QuellariumManager::ReadGift(const std::string& body, Gift& gift) {
    gift = Gift();
    Json::Value root;
    if (!ReadJson(body, root) || !root.isObject()) return false;
    const Json::Value& message = root["message"];
    if (message.isString()) gift.message = message.asString();
    const Json::Value& gifts = root["gifts"];
    if (!gifts.isArray() || gifts.empty() || !gifts[0].isObject()) return false;
    const Json::Value& first = gifts[0];
    const Json::Value& name = first["name"];
    if (name.isString() || name.isIntegral()) JsonValueText(name, gift.type);
    // A boolean name is refused even if it passed as integral above: the emptied type fails the
    // check below.
    if (name.isBool()) gift.type.clear();
    const Json::Value& value = first["value"];
    // The amount must come as text: "250" is read as 250, while a bare number 250 becomes 0 and is
    // rejected.
    int64_t amount = value.isString() ? ReadDecimal(value.asString()) : 0;
    // The range is checked in 64 bits before the cast: 2147483647 passes, 2147483648 does not.
    if (gift.type.empty() || amount <= 0 || amount > std::numeric_limits<int32_t>::max()) return false;
    gift.amount = static_cast<int32_t>(amount);
    return true;
}

void QuellariumManager::OnPellinEvent(EventDispatcher&, KVXEvent& e) {
    auto& event = static_cast<APIBaseEvent&>(e);
    if (event.type != APIBaseEvent::kSuccess || event.status != 0) {
        // Back to the authorized state rather than 2, so a message failure does not look like a
        // failed sign-in.
        state = 5;
        return;
    }
    if (event.opCode == APIBaseEvent::OP_MESSAGE_READY) {
        state = 7;
        return;
    }
    if (event.opCode != APIBaseEvent::OP_RCV_MSG) {
        state = 5;
        return;
    }
    const std::vector<PellinRetrieveMessagesEvent::Message> messages =
        static_cast<PellinRetrieveMessagesEvent&>(event).GetMessages();
    for (const auto& m : messages) {
        std::printf("%s\n", m.body.c_str());
        Gift gift;
        // A message without a valid gift is skipped and the rest are still handled.
        if (!ReadGift(m.body, gift)) continue;
        QuellariumHooks& hooks = GetQuellariumHooks();
        if (!hooks.refundGift) {
            KV_LOG(kNotice, "Gift %s %d not credited: the game takes no gifts.", gift.type.c_str(), gift.amount);
            continue;
        }
        hooks.refundGift(gift.type.c_str(), gift.amount, gift.message.c_str());
    }
    std::fflush(stdout);
    state = 7;
}

bool QuellariumManager::FetchConfiguration() {
    return config->Initialize(authorizeParam, APIBase::kDefaultKeepAliveSeconds);
}

// True means only that the start was accepted; the outcome shows later in state. authorizeParam
// must be filled beforehand and stay unchanged until the authorization reply, because
// StoreCredentials reads the username and password from it.
bool QuellariumManager::SignIn() {
    if (!authorizeParam.isInit()) return false;
    authorizeWhenReady = tavon->Initialize(authorizeParam, APIBase::kDefaultKeepAliveSeconds);
    return authorizeWhenReady;
}

bool QuellariumManager::StartMessages() { return pellin->Initialize(authorizeParam, APIBase::kDefaultKeepAliveSeconds); }

bool QuellariumManager::RetrieveMessages(const std::string& transport, bool deleteAfterReading) {
    return pellin->SendRcvMsg(transport, deleteAfterReading);
}

void QuellariumManager::Update() {
    config->Update();
    tavon->Update();
    pellin->Update();
}
