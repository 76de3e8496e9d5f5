// The game's online glue: its handlers with recording fakes of the profile and the game (state
// moves, stored sign-ins, credited gifts), and a whole run against the loopback services:
// configuration, locate, authorize, retrieve, credit.
#include "net/QuellariumManager.h"

#include "Externals/KVOnline/Services/ServicesTestSupport.h"

#include "OnlineLib/Tavon.h"
#include "OnlineLib/Uzo.h"

#include "net/COnlineSession.h"
#include "platform/device/Documents.h"
#include "platform/device/Secrets.h"
#include "profile/ProfileManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace quellarium_test {
namespace {

using namespace KVonlineLib;
using services_test::Ok;

struct Stored {
    std::string username, password, extra;
};
struct Credited {
    std::string type;
    int32_t amount;
    std::string message;
};

// Installs recording hooks for one test and puts the previous ones back.
class RecordingHooks {
public:
    RecordingHooks() : saved(GetQuellariumHooks()) {
        GetQuellariumHooks().storeSignIn = [this](const std::string& u, const std::string& p, const std::string& e) {
            stored.push_back({u, p, e});
        };
        GetQuellariumHooks().refundGift = [this](const char* type, int32_t amount, const char* message) {
            credited.push_back({type ? type : "<null>", amount, message ? message : "<null>"});
        };
    }
    ~RecordingHooks() { GetQuellariumHooks() = saved; }
    std::vector<Stored> stored;
    std::vector<Credited> credited;

private:
    QuellariumHooks saved;
};

APIBaseEvent Event(int32_t type, APIBaseEvent::OpCode op, int32_t status = 0) {
    APIBaseEvent e(type);
    e.SetOpCode(op);
    e.SetStatus(status);
    return e;
}

AuthorizeParam SignInRecord(const std::string& user, const std::string& password) {
    AuthorizeParam p;
    p.grant_type = "password";
    p.username = user;
    p.password = password;
    p.credential_type = "mail";
    return p;
}

TEST(QuellariumHandlers, AuthenticationEventsMoveTheState) {
    RecordingHooks hooks;
    QuellariumManager glue;
    EXPECT_EQ(glue.GetStateValue(), 0);
    glue.SetAuthorizeParam(SignInRecord("rider", "pw"));
    // One event after the other; each row gives the state after it and the sign-ins stored.
    struct Move {
        APIBaseEvent event;
        int32_t state;
        size_t stored;
    };
    const Move moves[] = {
        {Event(1, APIBaseEvent::OP_LOCATE, 1), 2, 0},
        {Event(0, APIBaseEvent::OP_AUTH_READY), 3, 0},
        {Event(0, APIBaseEvent::OP_ADD_CREDENTIALS), 3, 0},
        {Event(0, APIBaseEvent::OP_AUTHORIZE), 5, 1},
        {Event(0, APIBaseEvent::OP_ADD_CREDENTIALS), 5, 1},
        {Event(0, APIBaseEvent::OP_VERIFY_TOKEN), 2, 1},
        {Event(0, APIBaseEvent::OP_AUTHORIZE), 5, 2},
        {Event(1, APIBaseEvent::OP_AUTHORIZE, 500), 2, 2},
        {Event(0, APIBaseEvent::OP_AUTH_READY), 3, 2},
        {Event(3, APIBaseEvent::OP_AUTHORIZE, 3), 2, 2},
        {Event(2, APIBaseEvent::OP_AUTHORIZE, 2), 2, 2},
        // A 200 reply that could not be read is a failure, never a sign-in.
        {Event(1, APIBaseEvent::OP_AUTHORIZE, 0), 2, 2},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << "op " << m.event.opCode << " type " << m.event.type);
        APIBaseEvent e = m.event;
        glue.OnTavonEvent(*glue.GetTavon(), e);
        EXPECT_EQ(glue.GetStateValue(), m.state);
        ASSERT_EQ(hooks.stored.size(), m.stored);
    }
    EXPECT_EQ(hooks.stored[0].username, "rider");
    EXPECT_EQ(hooks.stored[0].password, "pw");
    EXPECT_EQ(hooks.stored[0].extra, "");
    EXPECT_EQ(glue.GetLastUsername(), "rider");
}

TEST(QuellariumHandlers, SignInTextsThatDoNotFitAreNotStored) {
    RecordingHooks hooks;
    struct Case {
        size_t userLength, passwordLength;
        bool stored;
    };
    for (const Case& c : {Case{31, 31, true}, Case{32, 8, false}, Case{8, 32, false}}) {
        SCOPED_TRACE(testing::Message() << c.userLength << "/" << c.passwordLength);
        hooks.stored.clear();
        QuellariumManager glue;
        glue.SetAuthorizeParam(SignInRecord(std::string(c.userLength, 'u'), std::string(c.passwordLength, 'p')));
        APIBaseEvent e = Event(0, APIBaseEvent::OP_AUTHORIZE);
        glue.OnTavonEvent(*glue.GetTavon(), e);
        EXPECT_EQ(glue.GetStateValue(), 5);
        EXPECT_EQ(hooks.stored.size(), c.stored ? 1u : 0u);
    }
}

TEST(QuellariumHandlers, MessageEventsAndGifts) {
    RecordingHooks hooks;
    QuellariumManager glue;
    using Msg = PellinRetrieveMessagesEvent::Message;
    auto retrieved = [](std::vector<std::string> bodies) {
        PellinRetrieveMessagesEvent e(0);
        for (auto& b : bodies) {
            Msg m;
            m.body = b;
            e.messages.push_back(m);
        }
        return e;
    };
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        std::vector<Credited> credited;
    };
    const Case cases[] = {
        {"cash with its message, a second gift ignored",
         {R"({"message":"Happy holidays","gifts":[{"name":"cash","value":"500"},{"name":"Stars","value":"9"}]})"},
         {{"cash", 500, "Happy holidays"}}},
        {"stars without a message", {R"({"gifts":[{"name":"Stars","value":"12"}]})"}, {{"Stars", 12, ""}}},
        {"one gift per message, in order",
         {R"({"gifts":[{"name":"cash","value":"1"}]})", "not json", R"({"gifts":[{"name":"Stars","value":" 7x"}]})"},
         {{"cash", 1, ""}, {"Stars", 7, ""}}},
        {"an unknown type still reaches the game", {R"({"gifts":[{"name":"gems","value":"3"}]})"}, {{"gems", 3, ""}}},
        {"a numeric name is its text", {R"({"gifts":[{"name":7,"value":"3"}]})"}, {{"7", 3, ""}}},
        {"missing value", {R"({"gifts":[{"name":"cash"}]})"}, {}},
        {"zero value", {R"({"gifts":[{"name":"cash","value":"0"}]})"}, {}},
        {"negative value", {R"({"gifts":[{"name":"cash","value":"-50"}]})"}, {}},
        {"value beyond 32 bits", {R"({"gifts":[{"name":"cash","value":"4294967796"}]})"}, {}},
        {"value that is not a text", {R"({"gifts":[{"name":"cash","value":500}]})"}, {}},
        {"empty name", {R"({"gifts":[{"name":"","value":"5"}]})"}, {}},
        {"missing name", {R"({"gifts":[{"value":"5"}]})"}, {}},
        {"no gifts", {R"({"message":"just words"})"}, {}},
        {"gifts not an array", {R"({"gifts":{"name":"cash","value":"5"}})"}, {}},
        {"a gift that is not an object", {R"({"gifts":["cash"]})"}, {}},
        {"a message that is not a text", {R"({"message":5,"gifts":[{"name":"cash","value":"5"}]})"}, {{"cash", 5, ""}}},
        {"a root that is not an object", {R"([{"gifts":[{"name":"cash","value":"5"}]}])"}, {}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.credited.clear();
        APIBaseEvent fail = Event(1, APIBaseEvent::OP_RCV_MSG, 404);
        glue.OnPellinEvent(*glue.GetPellin(), fail);
        EXPECT_EQ(glue.GetStateValue(), 5);
        PellinRetrieveMessagesEvent e = retrieved(c.bodies);
        glue.OnPellinEvent(*glue.GetPellin(), e);
        EXPECT_EQ(glue.GetStateValue(), 7);
        ASSERT_EQ(hooks.credited.size(), c.credited.size());
        for (size_t i = 0; i < c.credited.size(); ++i) {
            EXPECT_EQ(hooks.credited[i].type, c.credited[i].type);
            EXPECT_EQ(hooks.credited[i].amount, c.credited[i].amount);
            EXPECT_EQ(hooks.credited[i].message, c.credited[i].message);
        }
    }
    struct Move {
        APIBaseEvent event;
        int32_t state;
    };
    const Move moves[] = {
        {Event(0, APIBaseEvent::OP_MESSAGE_READY), 7},
        {Event(0, APIBaseEvent::OP_EQUIPMENT_REGISTRATION), 5},
        {Event(0, APIBaseEvent::OP_MESSAGE_READY), 7},
        {Event(2, APIBaseEvent::OP_RCV_MSG, 2), 5},
        {Event(0, APIBaseEvent::OP_MESSAGE_READY), 7},
        {Event(1, APIBaseEvent::OP_RCV_MSG, 0), 5},
    };
    for (const Move& m : moves) {
        APIBaseEvent e = m.event;
        glue.OnPellinEvent(*glue.GetPellin(), e);
        EXPECT_EQ(glue.GetStateValue(), m.state) << "op " << m.event.opCode;
    }
    // Without the game's gift handler nothing is credited and nothing breaks.
    GetQuellariumHooks().refundGift = nullptr;
    PellinRetrieveMessagesEvent e = retrieved({R"({"gifts":[{"name":"cash","value":"5"}]})"});
    glue.OnPellinEvent(*glue.GetPellin(), e);
    EXPECT_EQ(glue.GetStateValue(), 7);
}

// The profile's side: the user name and the third text written and saved, so a new start reads
// them; the password is in neither profile file, and is kept (in the secret store, here its
// private file) only when the player asked to be remembered.
TEST(QuellariumProfile, SignInIsSavedWithoutThePassword) {
    for (bool remember : {false, true}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        qxtest::TempDir documents;
        platform::device::setDocumentsPath(documents.path().string());
        CNetSession::SetMode(NET_SESSION_MODE_ONLINE);
        CNetSession::SetFactory(&COnlineSession::Make);
        COnlineSession* session = dynamic_cast<COnlineSession*>(CNetSession::GetInstance());
        ASSERT_NE(session, nullptr);
        session->SetRemember(remember);
        ProfileManager* profiles = ProfileManager::ManageInstance();
        profiles->SelectSlot(1);
        const std::string password = "Pw-8c1f-secret";
        StoreSignInInCurrentProfile("rider", password, "x");
        for (int file : {1, 2}) {
            const std::string bytes = qxtest::readFileBytes(ProfileManager::GetSaveFilePath(file));
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes.find(password), std::string::npos) << ProfileManager::GetSaveFilePath(file);
            EXPECT_NE(bytes.find("rider"), std::string::npos);
        }
        std::string kept;
        EXPECT_EQ(platform::device::loadSecret(std::string(kOnlinePasswordSecret) + "rider", kept), remember);
        if (remember) {
            EXPECT_EQ(kept, password);
            struct stat st {};
            ASSERT_EQ(::stat(platform::device::documentFilePath(platform::device::kSecretsFileName).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        DestroySingletons<ProfileManager>();
        profiles = ProfileManager::ManageInstance();
        profiles->SelectSlot(1);
        const Profile* profile = profiles->GetProfile(1);
        ASSERT_NE(profile, nullptr);
        EXPECT_STREQ(profile->m_accountText1, "rider");
        EXPECT_STREQ(profile->m_accountText2, "");
        EXPECT_STREQ(profile->m_accountText3, "x");
        // Every file written in the documents folder is the player's alone.
        for (const auto& entry : std::filesystem::directory_iterator(documents.path())) {
            struct stat st {};
            ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        }
        DestroySingletons<ProfileManager>();
        CNetSession::DestroyInstance();
        CNetSession::SetFactory(nullptr);
        CNetSession::SetMode(NET_SESSION_MODE_NONE);
        platform::device::setDocumentsPath("");
    }
}

class QuellariumRunTest : public services_test::ServicesFixture {
protected:
    bool PumpGlue(QuellariumManager& glue, const std::function<bool()>& done) {
        clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs);
        return online_test::WaitUntil([&] {
            glue.Update();
            return done();
        });
    }
};

TEST_F(QuellariumRunTest, ConfigurationLocateAuthorizeRetrieveCredit) {
    RecordingHooks hooks;
    StartServices();
    ServerConfig::Instance()->Clear();
    SetMessageAnswer([](const services_test::RecordedRequest&) {
        return Ok(R"([{"id":"g1","body":"{\"message\":\"Welcome back\",\"gifts\":[{\"name\":\"cash\",\"value\":\"500\"}]}"},)"
                  R"({"id":"g2","body":"{\"gifts\":[{\"name\":\"Stars\",\"value\":\"3\"}]}"}])");
    });
    QuellariumManager* glue = QuellariumManager::ManageInstance();
    glue->SetAuthorizeParam(Credentials());
    ASSERT_TRUE(glue->FetchConfiguration());
    ASSERT_TRUE(PumpGlue(*glue, [&] { return !ServerConfig::Instance()->GetStrovelUrl().empty(); }));

    // The sign-in: located, authorized, stored in the profile.
    ASSERT_TRUE(glue->SignIn());
    ASSERT_TRUE(PumpGlue(*glue, [&] { return glue->GetStateValue() == 5; }));
    ASSERT_EQ(hooks.stored.size(), 1u);
    EXPECT_EQ(hooks.stored[0].username, "rider");
    EXPECT_EQ(hooks.stored[0].password, "s3cret");
    EXPECT_EQ(glue->GetTavon()->GetAccessToken(), "T-auth");

    // The messages: ready, retrieved with deletion, gifts credited once each.
    ASSERT_TRUE(glue->StartMessages());
    ASSERT_TRUE(PumpGlue(*glue, [&] { return glue->GetStateValue() == 7; }));
    ASSERT_TRUE(glue->RetrieveMessages("mail", true));
    ASSERT_TRUE(PumpGlue(*glue, [&] { return hooks.credited.size() == 2; }));
    for (int i = 0; i < 10; ++i) glue->Update();
    ASSERT_EQ(hooks.credited.size(), 2u);
    EXPECT_EQ(hooks.credited[0].type, "cash");
    EXPECT_EQ(hooks.credited[0].amount, 500);
    EXPECT_EQ(hooks.credited[0].message, "Welcome back");
    EXPECT_EQ(hooks.credited[1].type, "Stars");
    EXPECT_EQ(hooks.credited[1].amount, 3);
    EXPECT_EQ(glue->GetStateValue(), 7);
    auto requests = MessageRequests();
    ASSERT_EQ(requests.size(), 1u);
    services_test::Target t = services_test::SplitTarget(requests[0].target);
    EXPECT_EQ(t.path, "/messages/mail/me");
    EXPECT_EQ(t.Param("delete"), "true");
    EXPECT_EQ(t.Param("access_token"), "T-auth");
    EXPECT_FALSE(Logged("s3cret"));
    EXPECT_FALSE(Logged("T-auth"));

    // The game's teardown destroys it; the next use makes a new one.
    QuellariumManager::ManageInstance(true);
    EXPECT_EQ(QuellariumManager::FindInstance(), nullptr);
}

}  // namespace
}  // namespace quellarium_test
