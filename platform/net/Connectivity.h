// Connectivity facts for the game's online checks: the network interfaces, a reachability probe
// to a server host and whether a local peer session can be opened. A backend answers them; the
// Linux backend asks the system, a scripted one answers set values in tests.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace platform::net {

struct InterfaceAddress {
    std::string name;
    // Dotted IPv4 text; empty when the interface has no IPv4 address.
    std::string address;
    bool up = false;
    bool loopback = false;
};

// 0 not reachable, 1 through the local network (Wi-Fi), 2 through the cellular network.
enum ReachabilityStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

class IConnectivityBackend {
public:
    virtual ~IConnectivityBackend() = default;
    // False when the list cannot be read.
    virtual bool listInterfaces(std::vector<InterfaceAddress>& out) = 0;
    // True when a local network link exists (the link-local reachability test).
    virtual bool linkLocalReachable() = 0;
    virtual ReachabilityStatus reachabilityStatus() = 0;
    // True when a peer session could be opened with the local broker.
    virtual bool openPeerSession() = 0;
};

// Server host watched by the reachability probe; defaults below.
struct ProbeSettings {
    std::string host = "127.0.0.1";
    int port = 80;
    int timeoutMs = 300;
    // The local peer broker.
    std::string brokerHost = "127.0.0.1";
    int brokerPort = 47810;
    int brokerTimeoutMs = 200;
};

// The first up, non-loopback interface with an IPv4 address, or null.
const InterfaceAddress* firstNetworkInterface(const std::vector<InterfaceAddress>& list);

// TCP connect with a time-out; true when the connection was made. Never blocks longer than the
// time-out (plus name lookup of numeric hosts, which does not block).
bool probeTcp(const std::string& host, int port, int timeoutMs);

// The system: getifaddrs, TCP probes to the settings' hosts.
class LinuxConnectivityBackend : public IConnectivityBackend {
public:
    explicit LinuxConnectivityBackend(ProbeSettings settings = {}) : m_settings(std::move(settings)) {}
    bool listInterfaces(std::vector<InterfaceAddress>& out) override;
    // Linux has no link-local reachability query: any up non-loopback IPv4 interface.
    bool linkLocalReachable() override;
    // 1 when the host answers and a network interface exists; Linux has no cellular link.
    ReachabilityStatus reachabilityStatus() override;
    bool openPeerSession() override;
    ProbeSettings& settings() { return m_settings; }

private:
    ProbeSettings m_settings;
};

// Set answers, for tests and for runs without a network.
class ScriptedConnectivityBackend : public IConnectivityBackend {
public:
    std::vector<InterfaceAddress> interfaces;
    bool interfacesReadable = true;
    bool linkLocal = false;
    ReachabilityStatus status = NotReachable;
    bool peerSession = false;
    int peerSessionAttempts = 0;

    bool listInterfaces(std::vector<InterfaceAddress>& out) override {
        if (!interfacesReadable) return false;
        out = interfaces;
        return true;
    }
    bool linkLocalReachable() override { return linkLocal; }
    ReachabilityStatus reachabilityStatus() override { return status; }
    bool openPeerSession() override {
        ++peerSessionAttempts;
        return peerSession;
    }
};

// The process-wide backend (the Linux one until replaced). Setting null puts the Linux one back.
IConnectivityBackend& connectivityBackend();
void setConnectivityBackend(std::shared_ptr<IConnectivityBackend> backend);

} // namespace platform::net
