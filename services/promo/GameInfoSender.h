// The game-information sender: tells the promotion service that the game started or came back
// on this device, with the log of the earlier sends that failed. The post goes through a
// transport; while no service host is set (the default) nothing is built into a request and
// nothing is sent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace promo {

inline constexpr const char* kInstallDateFile = "dateI";
inline constexpr const char* kFailureLogFile = "dateS";
inline constexpr std::size_t kFailureLogLimit = 5000;
inline constexpr const char* kGameInfoPath = "/redir/iphoneloading.php";

// Posts one body to a link and reports once, from Update, whether it went through.
class IGameInfoTransport {
public:
    virtual ~IGameInfoTransport() = default;
    // False when the request could not be started (nothing will be reported).
    virtual bool Post(const std::string& url, const std::string& body) = 0;
    virtual void Update() = 0;
    // True once the request has ended; then Succeeded tells how.
    virtual bool Finished() const = 0;
    virtual bool Succeeded() const = 0;
    virtual const std::string& Error() const = 0;
};

// The product's transport: the online libraries' HTTP client (a reply of 2xx is a success).
std::unique_ptr<IGameInfoTransport> MakeHttpGameInfoTransport();
// Replaces the transport factory (tests); an empty one puts the HTTP transport back.
void SetGameInfoTransportFactory(std::function<std::unique_ptr<IGameInfoTransport>()> factory);

// A date as "yyyy-MM-dd_HH:mm:ss" in the local time zone, from microseconds since the epoch.
std::string FormatInfoDate(long long wallMicroseconds);

// The game-information link: https (the failure log it carries goes over verified TLS only), the host, the path and the parameters in their order, each
// value without its spaces and percent-encoded; "udid" is sent empty, "&resume=1" ends a resume
// link.
struct GameInfoValues {
    std::string gameCode;
    std::string country;      // "XX" when the locale names none
    std::string language;
    std::string model;
    std::string systemVersion;
    std::string installDate;
    std::string gameVersion;
    std::string deviceDate;
    bool resume = false;
};
std::string BuildGameInfoLink(const std::string& host, const GameInfoValues& values);

// A link's query as its decoded names and values ("a=1&b=%20" gives a: "1", b: " ").
std::map<std::string, std::string> SplitQuery(const std::string& query);

} // namespace promo

// One send; the object lives until its post has ended (Pump drives it).
class sendInfoInterface {
public:
    sendInfoInterface();
    ~sendInfoInterface();
    sendInfoInterface(const sendInfoInterface&) = delete;
    sendInfoInterface& operator=(const sendInfoInterface&) = delete;

    // Builds the link and keeps the post for the next pump. A language outside 0..9 is 0; a code
    // of fewer than three characters keeps the code of an earlier call.
    void IGPSendGameInfo(int language, const char* gameVersion, const std::string& gameCode, bool resume);
    // Posts linkToSend with the failure log ("&data=" and the log's text); nothing without a host.
    void sendInfo();
    // Advances the post; true while it still runs.
    bool Update();
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const std::string& error);

    bool HasPendingSend() const { return m_pendingSend; }

    // The process-wide state of the sender.
    static const std::string& LinkToSend();
    static const std::string& GameCode();
    static bool ResumeFlag();
    // Forgets the process-wide state (tests).
    static void ResetSharedState();

private:
    std::unique_ptr<promo::IGameInfoTransport> m_transport;
    bool m_pendingSend = false;
};

// The documents folder's path of the file (the sender's dates).
void IgpDocumentPath(const char* name, char* out, std::size_t size);

// The bridge: one send, driven by PumpGameInfoSenders until its post has ended.
void SendIGPGameInfo(int language, bool resume);
// Runs the pending sends' posts; called once a frame by the shell.
void PumpGameInfoSenders();
// The game code the application set at launch (four characters).
void SetIGPGameCode(const std::string& code);
const std::string& GetIGPGameCode();
