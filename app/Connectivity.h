// Connectivity tests asked before multiplayer and online features: peer sessions, the local
// network and the server host's reachability. Main thread only.
#pragma once

#include <functional>
#include <string>

class ConnectivityTests {
public:
    // Peer session failure: the peer link cannot be enabled.
    static constexpr int kErrorCannotEnable = 30509;

    // Model ids 0 and 5 have no peer sessions at all.
    void testBluetoothSupported();
    void testBluetoothConnection();
    // The session's failure report; may arrive after testBluetoothConnection returned.
    void sessionDidFailWithError(int code, const std::string& description);
    bool testWifiConnection();
    // Dotted address of the first up non-loopback interface; empty when none.
    std::string getWiFiIPAddress();
    bool DoWeHaveInternet();
    bool DoWeHaveInternetThruWWAN();

    int bluetoothSupported = 0;
    bool bluetoothConnection = false;
    bool internetIsaccessible = false;

    // The device model id (-1 unknown) used by the support test; unset, the view's model.
    std::function<int()> modelId;
    // Starts the local peer broker when none answers (true once one does); unset, none is started.
    std::function<bool()> startPeerBroker;
    // The support test ran at least once.
    bool supportAsked = false;
};

// The process-wide tests behind the plain functions.
ConnectivityTests& GetConnectivityTests();

bool CheckBluetoothSupported();
bool CheckBluetoothConnection();
bool CheckWifiConnection();
// The loopback interface is up: games of this machine reach each other.
bool CheckLoopbackUp();
bool CheckInternet();
bool CheckInternetThroughWWAN();
