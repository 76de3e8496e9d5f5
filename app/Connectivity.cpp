/*
 * Answers whether peer sessions, the local network and the internet are available by asking the
 * platform's connectivity backend. The plain functions at the end work on one shared
 * ConnectivityTests object, whose fields carry Bluetooth support and connection from one call to
 * the next. The connection check relies on the support test and runs it first if nobody has.
 */
#include "Connectivity.h"
#include "MainLoop.h"

#include "os.h"
#include "platform/net/Connectivity.h"

#include <vector>

namespace {

void logInfo(const char* text) { zorvik::os::Log::write(text, 1); }

} // namespace

// The asked mark is set before the early return, so models 0 and 5 count as tested and
// CheckBluetoothConnection does not repeat the test for them.
void ConnectivityTests::testBluetoothSupported() {
    supportAsked = true;
    // An unknown model, -1, passes the check below and is decided by the backend.
    const int model = modelId ? modelId() : GetDeviceModelId();
    if (model == 0 || model == 5) {
        bluetoothSupported = 0;
        return;
    }
    platform::net::IConnectivityBackend& backend = platform::net::connectivityBackend();
    // On a desktop the peer broker is Bluetooth: the first game that finds none starts it.
    bool open = backend.openPeerSession();
    // The broker is started only after a failed open, and the second open is tried only if the
    // broker reports success.
    if (!open && startPeerBroker && startPeerBroker()) open = backend.openPeerSession();
    bluetoothSupported = open ? 1 : 0;
}

// The connection is assumed good before the open, so a failure reported during the open is not
// overwritten. A failed open clears the support flag, which makes later connection checks answer
// false until the support test succeeds again.
void ConnectivityTests::testBluetoothConnection() {
    bluetoothConnection = true;
    if (!platform::net::connectivityBackend().openPeerSession()) bluetoothSupported = 0;
}

// Only code 30509 withdraws the connection; any other failure is just logged.
void ConnectivityTests::sessionDidFailWithError(int code, const std::string& description) {
    if (code == kErrorCannotEnable) bluetoothConnection = false;
    zorvik::os::Log::writef(1, "BluetoothController:: session:didFailWithError %s", description.c_str());
}

std::string ConnectivityTests::getWiFiIPAddress() {
    std::vector<platform::net::InterfaceAddress> list;
    if (!platform::net::connectivityBackend().listInterfaces(list)) return {};
    for (const platform::net::InterfaceAddress& entry : list)
        if (!entry.loopback && !entry.address.empty())
            zorvik::os::Log::writef(1, "%s %s", entry.address.c_str(), entry.name.c_str());
    const platform::net::InterfaceAddress* found = platform::net::firstNetworkInterface(list);
    return found ? found->address : std::string();
}

bool ConnectivityTests::testWifiConnection() {
    // Checked first because it is enough for a no, and it spares listing and logging the
    // interfaces.
    if (!platform::net::connectivityBackend().linkLocalReachable()) return false;
    return !getWiFiIPAddress().empty();
}

namespace {

// Logs the status and stores the answer it gives; wifi and wwan are the answers for those links.
void readReachability(bool& stored, bool wifi, bool wwan) {
    // There is no default case: a status other than these three leaves the stored answer as it
    // was.
    switch (platform::net::connectivityBackend().reachabilityStatus()) {
    case platform::net::NotReachable:
        logInfo("A gateway to the host server is down.");
        stored = false;
        break;
    case platform::net::ReachableViaWiFi:
        logInfo("A gateway to the host server is working via WIFI.");
        stored = wifi;
        break;
    case platform::net::ReachableViaWWAN:
        logInfo("A gateway to the host server is working via WWAN.");
        stored = wwan;
        break;
    }
}

} // namespace

// A WWAN link gives false here but true from DoWeHaveInternetThruWWAN. Both write the same field,
// which therefore holds the answer to whichever was asked last.
bool ConnectivityTests::DoWeHaveInternet() {
    readReachability(internetIsaccessible, true, false);
    return internetIsaccessible;
}

bool ConnectivityTests::DoWeHaveInternetThruWWAN() {
    // Through Wi-Fi the host answers, though not on an interface the Wi-Fi test accepted.
    readReachability(internetIsaccessible, true, true);
    return internetIsaccessible;
}

ConnectivityTests& GetConnectivityTests() {
    static ConnectivityTests tests;
    return tests;
}

bool CheckBluetoothSupported() {
    ConnectivityTests& t = GetConnectivityTests();
    t.testBluetoothSupported();
    return t.bluetoothSupported != 0;
}

bool CheckBluetoothConnection() {
    ConnectivityTests& t = GetConnectivityTests();
    // The Bluetooth button may come before anything asked whether there are peer sessions.
    if (!t.supportAsked) t.testBluetoothSupported();
    if (t.bluetoothSupported == 0) {
        // Drops a connection left over from an earlier check, so the field agrees with the answer
        // returned.
        t.bluetoothConnection = false;
        return false;
    }
    t.testBluetoothConnection();
    return t.bluetoothConnection;
}

bool CheckWifiConnection() { return GetConnectivityTests().testWifiConnection(); }
bool CheckLoopbackUp() {
    std::vector<platform::net::InterfaceAddress> list;
    // A failed listing counts as loopback being down.
    if (!platform::net::connectivityBackend().listInterfaces(list)) return false;
    for (const platform::net::InterfaceAddress& entry : list)
        if (entry.up && entry.loopback) return true;
    return false;
}
bool CheckInternet() { return GetConnectivityTests().DoWeHaveInternet(); }
bool CheckInternetThroughWWAN() { return GetConnectivityTests().DoWeHaveInternetThruWWAN(); }
