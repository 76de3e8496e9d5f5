#include "services/promo/GameInfoSender.h"

#include "KVLiveManager/PortalProfile.h"
#include "services/promo/HttpRequest.h"
#include "services/promo/OnlineConstants.h"
#include "services/promo/PromoLinks.h"

#include "platform/clock/Clock.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include "os.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <sstream>

namespace promo {

namespace {

std::function<std::unique_ptr<IGameInfoTransport>()> s_transportFactory;

class HttpGameInfoTransport : public IGameInfoTransport {
public:
    bool Post(const std::string& url, const std::string& body) override { return m_request.PostForm(url, body); }
    void Update() override { m_request.Update(); }
    bool Finished() const override { return m_request.Finished(); }
    bool Succeeded() const override { return m_request.Succeeded(); }
    const std::string& Error() const override { return m_request.Error(); }

private:
    HttpRequest m_request;
};

bool readWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool fileExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

bool writeText(const std::string& name, const std::string& text) {
    std::string why;
    if (!platform::device::ensureDocumentsFolder(&why) ||
        !platform::device::writeFileDurably(platform::device::documentFilePath(name), text.data(), text.size(), &why)) {
        zorvik::os::Log::writef(2, "game information: %s", why.c_str());
        return false;
    }
    return true;
}

std::string nowText() { return FormatInfoDate(platform::clock::WallMicroseconds()); }

std::string value(const std::string& text) { return PercentEncode(WithoutSpaces(text)); }

// The process-wide state of the sender.
std::string s_gameCode;
bool s_resume = false;
std::string s_linkToSend;
std::string s_appGameCode;

} // namespace

std::map<std::string, std::string> SplitQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        out[PercentDecode(pair.substr(0, eq))] = eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
    }
    return out;
}

std::unique_ptr<IGameInfoTransport> MakeHttpGameInfoTransport() { return std::make_unique<HttpGameInfoTransport>(); }

void SetGameInfoTransportFactory(std::function<std::unique_ptr<IGameInfoTransport>()> factory) {
    s_transportFactory = std::move(factory);
}

std::string FormatInfoDate(long long wallMicroseconds) {
    const std::time_t seconds = static_cast<std::time_t>(wallMicroseconds / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H:%M:%S", &local);
    return text;
}

std::string BuildGameInfoLink(const std::string& host, const GameInfoValues& v) {
    std::string link = "https://" + host + kGameInfoPath + "?";
    link += "game=" + value(v.gameCode);
    link += "&country=" + value(v.country.empty() ? "XX" : v.country);
    link += "&lg=" + value(v.language);
    link += "&ver=1.7.0";
    link += "&d=" + value(v.model);
    link += "&f=" + value(v.systemVersion);
    link += "&udid=";
    link += "&date_r=" + value(v.installDate);
    link += "&g_ver=" + value(v.gameVersion);
    link += "&ddate=" + value(v.deviceDate);
    if (v.resume) link += "&resume=1";
    return link;
}

} // namespace promo

sendInfoInterface::sendInfoInterface() = default;
sendInfoInterface::~sendInfoInterface() = default;

void sendInfoInterface::IGPSendGameInfo(int language, const char* gameVersion, const std::string& gameCode, bool resume) {
    using namespace promo;
    if (language < 0 || language > 9) language = 0;
    if (gameCode.size() < 3)
        zorvik::os::Log::write("ERROR: to few characters in gamecode\n", 2);
    else
        s_gameCode = gameCode;
    s_resume = resume;

    const std::string installPath = platform::device::documentFilePath(kInstallDateFile);
    std::string installDate;
    if (!readWholeFile(installPath, installDate)) {
        installDate = nowText();
        writeText(kInstallDateFile, installDate);
    }

    GameInfoValues values;
    values.gameCode = s_gameCode;
    values.country = LocaleCountryCode();
    values.language = PromoLanguageCode(language);
    values.model = platform::device::deviceModelName();
    values.systemVersion = SystemVersionText();
    values.installDate = installDate;
    values.gameVersion = gameVersion ? gameVersion : "";
    values.deviceDate = nowText();
    values.resume = resume;
    s_linkToSend = BuildGameInfoLink(GetPromoHosts().service, values);
    zorvik::os::Log::writef(1, "linkToSend=%s\n", s_linkToSend.c_str());

    LoadOnlineGameId();
    m_pendingSend = true;

    // The portal's login is fetched elsewhere: only whether one is stored is read here.
    char user[portal::kProfileFieldSize] = {};
    char password[portal::kProfileFieldSize] = {};
    if (!LoadProfile(user, sizeof user, password, sizeof password))
        zorvik::os::Log::write("game information: no portal login is stored\n", 1);
    std::memset(password, 0, sizeof password);
}

void sendInfoInterface::sendInfo() {
    using namespace promo;
    m_pendingSend = false;
    if (GetPromoHosts().service.empty()) return;
    std::string body = "&data=";
    std::string log;
    if (readWholeFile(platform::device::documentFilePath(kFailureLogFile), log)) body += log;
    m_transport = s_transportFactory ? s_transportFactory() : MakeHttpGameInfoTransport();
    if (!m_transport || !m_transport->Post(s_linkToSend, body)) {
        m_transport.reset();
        connectionDidFailWithError("the request could not be made");
    }
}

bool sendInfoInterface::Update() {
    if (m_pendingSend) sendInfo();
    if (!m_transport) return false;
    m_transport->Update();
    if (!m_transport->Finished()) return true;
    const bool ok = m_transport->Succeeded();
    const std::string error = m_transport->Error();
    m_transport.reset();
    if (ok)
        connectionDidFinishLoading();
    else
        connectionDidFailWithError(error);
    return false;
}

void sendInfoInterface::connectionDidFinishLoading() {
    using namespace promo;
    if (fileExists(platform::device::documentFilePath(kFailureLogFile))) writeText(kFailureLogFile, std::string());
    zorvik::os::Log::write("connectionDidFinishLoading...", 1);
}

void sendInfoInterface::connectionDidFailWithError(const std::string& error) {
    using namespace promo;
    zorvik::os::Log::writef(1, "game information: the post failed: %s", error.c_str());
    std::string log;
    const bool exists = readWholeFile(platform::device::documentFilePath(kFailureLogFile), log);
    if (exists && log.size() >= kFailureLogLimit) return;
    log += nowText() + (s_resume ? "F#" : "#");
    writeText(kFailureLogFile, log);
}

const std::string& sendInfoInterface::LinkToSend() { return promo::s_linkToSend; }
const std::string& sendInfoInterface::GameCode() { return promo::s_gameCode; }
bool sendInfoInterface::ResumeFlag() { return promo::s_resume; }
void sendInfoInterface::ResetSharedState() {
    promo::s_gameCode.clear();
    promo::s_resume = false;
    promo::s_linkToSend.clear();
}

void IgpDocumentPath(const char* name, char* out, std::size_t size) {
    if (!out || size == 0) return;
    const std::string path = platform::device::documentFilePath(name ? name : "");
    const std::size_t n = std::min(path.size(), size - 1);
    std::memcpy(out, path.data(), n);
    out[n] = 0;
}

namespace {
std::list<std::unique_ptr<sendInfoInterface>> s_sends;
}

void SendIGPGameInfo(int language, bool resume) {
    auto send = std::make_unique<sendInfoInterface>();
    send->IGPSendGameInfo(language, GetBundleVersion(true), promo::s_appGameCode, resume);
    s_sends.push_back(std::move(send));
}

void PumpGameInfoSenders() {
    for (auto it = s_sends.begin(); it != s_sends.end();) {
        if ((*it)->Update())
            ++it;
        else
            it = s_sends.erase(it);
    }
}

void SetIGPGameCode(const std::string& code) { promo::s_appGameCode = code; }
const std::string& GetIGPGameCode() { return promo::s_appGameCode; }
