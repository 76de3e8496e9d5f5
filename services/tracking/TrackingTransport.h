// The one way tracking requests leave a sender: a transport that posts a body to a URL and is
// polled until it has an answer. The product's transport is the local sink, which keeps every
// request on this machine and answers as the tracking server would; tests install scripted ones.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kvot {

class ITrackingTransport {
public:
    virtual ~ITrackingTransport() = default;
    // Starts a POST of body to url with the content type; the transfer runs through Step.
    virtual void Post(const std::string& url, const std::string& body, const char* contentType, int timeoutMs) = 0;
    // Advances the transfer one step.
    virtual void Step() = 0;
    // True from Post until the transfer has finished or failed.
    virtual bool Busy() const = 0;
    // The reply body of the finished transfer, or null when nothing was received.
    virtual const char* Response() const = 0;
    // Why the transfer failed; empty when it did not.
    virtual const std::string& Error() const = 0;
    // Ends a transfer in progress; it then answers nothing.
    virtual void Cancel() = 0;
};

using TransportFactory = std::function<std::unique_ptr<ITrackingTransport>()>;

// Replaces the transport every sender creates from now on; an empty factory puts the local sink
// back. A factory may return null (the sender then reports a failure and sends nothing).
void SetTransportFactory(TransportFactory factory);
std::unique_ptr<ITrackingTransport> CreateTransport();
// True while no factory is set: requests go to the local sink, which is always reachable.
bool UsingLocalSink();

// The path of the last-id query on the tracking server.
inline constexpr const char* kLastIdQueryPath = "/get_last_sent_package_id.php";
// The local sink's file in the documents folder: one request body a line.
inline constexpr const char* kSinkFileName = "tracking_sent.log";

// The local sink: appends the body as one line (line breaks become spaces, which keeps a JSON
// body's meaning) to its file and answers "200|" and the highest package id it holds for the
// last-id query (0 while it holds none, so numbering starts at 1 and never meets the priority
// packages' 0), "200" for everything else. A file that cannot be written fails the request.
class LocalTrackingSink : public ITrackingTransport {
public:
    // The file's path; empty: the sink file in the documents folder.
    explicit LocalTrackingSink(std::string path = {});
    void Post(const std::string& url, const std::string& body, const char* contentType, int timeoutMs) override;
    void Step() override;
    bool Busy() const override { return m_busy; }
    const char* Response() const override { return m_hasResponse ? m_response.c_str() : nullptr; }
    const std::string& Error() const override { return m_error; }
    void Cancel() override;

private:
    std::string m_path;
    std::string m_url;
    std::string m_body;
    std::string m_response;
    std::string m_error;
    bool m_busy = false;
    bool m_hasResponse = false;
};

// The highest "pkg_id" among the lines of a sink file's text; held stays as given when no line
// names a higher one. Lines that are not upload bodies are skipped.
long HighestPackageIdInSinkText(const std::string& text, long held);

} // namespace kvot
