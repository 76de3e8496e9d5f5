/*
 * Runs the servers the service tests talk to: authorization, messages and the locator over TLS,
 * and the configuration over plain HTTP. StartServices creates them so that each one can name the
 * ports of those before it, then fetches the configuration until the locator's address is known.
 * The setters and the server handlers share one lock, which lets a test change an answer between
 * two requests. SetUp and TearDown put the shared settings back, so that no test sees the
 * configuration of another.
 */
#include "Externals/KVOnline/Services/ServicesTestSupport.h"

namespace services_test {

using namespace KVonlineLib;

// Shared by all tests of the fixture. It must exist before SetUp runs, which reads its CA file
// from it.
std::unique_ptr<online_test::TestCertificateAuthority> ServicesFixture::authority;

// Turns escapes such as %2F back into their character and leaves a plus sign alone. The two
// characters after a percent sign must be hexadecimal, as std::stoi throws when it finds no
// number.
std::string Decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape cut off at the end is copied as it stands: in "a%2" the test is 1 + 2 < 3,
        // which is false.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps the query as a list, so the order of the parameters and any repeated names stay visible to
// a test. Values are decoded, names are not.
Target SplitTarget(const std::string& target) {
    Target t;
    size_t q = target.find('?');
    t.path = Decode(target.substr(0, q));
    if (q == std::string::npos) return t;
    std::string rest = target.substr(q + 1);
    size_t start = 0;
    // The bound includes the end of the text, so "a=1&" gives a second, empty pair: start is 4,
    // the size is 4, and substr still accepts that position.
    while (start <= rest.size()) {
        size_t amp = rest.find('&', start);
        std::string pair = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        // Without an equals sign the whole pair becomes the name, because substr with npos runs to
        // the end, and the value is empty.
        t.query.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return t;
}

void ServicesFixture::SetUp() {
    TransportFixture::SetUp();
    UseTestResolver();
    sConfiguration.SetCAFileFullPath(authority->CaFile().c_str());
    clock.advanceMs(KVBaseLib::KVXSockPosixImp::kLookupGuardMs);
    ServerConfig::SetAddress(ConfigServerAddress());
}

void ServicesFixture::TearDown() {
    // These settings outlive the test, so they are cleared here for whichever test runs next.
    sConfiguration.SetCAFileFullPath(nullptr);
    ServerConfig::SetAddress(ConfigServerAddress());
    TransportFixture::TearDown();
}

AuthorizeParam ServicesFixture::Credentials() const {
    AuthorizeParam p;
    p.client_id_number1 = 12;
    p.client_id_number2 = 3;
    p.client_id_text1 = "game";
    p.client_id_text2 = "ios";
    p.grant_type = "password";
    p.username = "rider";
    p.password = "s3cret";
    p.credential_type = "mail";
    return p;
}

// The answer holds for one service name until it is set again; other names keep the default
// addresses.
void ServicesFixture::SetLocatorAnswer(const std::string& service, const std::string& body) {
    std::lock_guard<std::mutex> guard(answerLock);
    locatorAnswers[service] = body;
}

// An empty function brings the default token reply back, since the handler tests it before calling
// it.
void ServicesFixture::SetAuthAnswer(std::function<HttpReply(const RecordedRequest&)> answer) {
    std::lock_guard<std::mutex> guard(answerLock);
    authAnswer = std::move(answer);
}

void ServicesFixture::SetMessageAnswer(std::function<HttpReply(const RecordedRequest&)> answer) {
    std::lock_guard<std::mutex> guard(answerLock);
    messageAnswer = std::move(answer);
}

void ServicesFixture::SetConfigBody(const std::string& body) {
    std::lock_guard<std::mutex> guard(answerLock);
    configBody = body;
}

void ServicesFixture::StartServices() {
    auth = std::make_unique<ScriptedService>(true, &authority->Server(), [this](const RecordedRequest& r) {
        std::function<HttpReply(const RecordedRequest&)> answer;
        {
            // The function is copied under the lock and called after its release. An answer that
            // itself used a setter would otherwise lock the same mutex twice.
            std::lock_guard<std::mutex> guard(answerLock);
            answer = authAnswer;
        }
        return answer ? answer(r) : Ok("{\"access_token\":\"T-auth\"}");
    });
    message = std::make_unique<ScriptedService>(true, &authority->Server(), [this](const RecordedRequest& r) {
        std::function<HttpReply(const RecordedRequest&)> answer;
        {
            std::lock_guard<std::mutex> guard(answerLock);
            answer = messageAnswer;
        }
        return answer ? answer(r) : Ok("[]");
    });
    // The ports are known only once both servers exist. The locator's handler takes copies of
    // these texts because it outlives this function.
    const std::string authAddress = "localhost:" + std::to_string(auth->Port());
    const std::string messageAddress = "localhost:" + std::to_string(message->Port());
    locator = std::make_unique<ScriptedService>(true, &authority->Server(),
                                                [this, authAddress, messageAddress](const RecordedRequest& r) {
                                                    Target t = SplitTarget(r.target);
                                                    std::string name = t.Param("service");
                                                    std::lock_guard<std::mutex> guard(answerLock);
                                                    auto found = locatorAnswers.find(name);
                                                    if (found != locatorAnswers.end()) return Ok(found->second);
                                                    // Any name other than "message" leads to the
                                                    // authorization server unless a test has set an
                                                    // answer for it.
                                                    return Ok(name == "message" ? messageAddress : authAddress);
                                                });
    // The body has to be ready before the first fetch, and it needs the locator's port.
    SetConfigBody("{\"status\":\"ok\",\"strovel\":\"https://localhost:" + std::to_string(locator->Port()) + "\"}");
    config = std::make_unique<ScriptedService>(false, nullptr, [this](const RecordedRequest&) {
        std::lock_guard<std::mutex> guard(answerLock);
        return Ok(configBody);
    });
    ConfigServerAddress address;
    address.host = "127.0.0.1";
    address.port = config->Port();
    ServerConfig::SetAddress(address);
    UzoComponent* uzo = ServerConfig::Instance();
    ASSERT_TRUE(uzo->Initialize(Credentials(), 8));
    ASSERT_TRUE(Pump(*uzo, [&] { return !uzo->GetStrovelUrl().empty(); }));
}

// The recorder must listen to this component and be empty on entry; it is emptied again so that
// the caller's next event is at index 0.
void ServicesFixture::ReadyTavon(TavonComponent& tavon, EventRecorder& recorder) {
    ASSERT_TRUE(tavon.Initialize(Credentials(), 8));
    EXPECT_EQ(tavon.GetState(), APIBase::Initializing);
    ASSERT_TRUE(PumpHeard(tavon, recorder, 1));
    ASSERT_EQ(recorder.heard[0].type, APIBaseEvent::kSuccess);
    ASSERT_EQ(recorder.heard[0].opCode, APIBaseEvent::OP_AUTH_READY);
    ASSERT_EQ(tavon.GetState(), APIBase::Idle);
    recorder.heard.clear();
}

}  // namespace services_test
