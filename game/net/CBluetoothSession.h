// The session of mode 2: a LAN session whose host advertises in its Bluetooth display name (the
// peer-info text), whose joiners find hosts from the Bluetooth session's peer reports, and whose
// frames travel over the two Bluetooth transports.
#pragma once

#include "net/CLanSession.h"
#include "net/NetStructPeerTable.h"

class CBluetoothSession : public CLanSession {
public:
    // Makes this the session of mode 2 (the LAN session stays mode 1) and registers the
    // Bluetooth transports.
    static void Install();

    CBluetoothSession();
    ~CBluetoothSession() override;

    int JoinFoundSession(uint64_t key) override;
    int HostSession(bool open, CNetRoom& room) override;
    int JoinSession(const CNetRoomFilter& filter) override;
    int Start(int maxPlayers) override;
    int Stop() override;
    int Update() override;
    int GetTransportKind(int index) override;
    int LeaveSession() override;

    BluetoothHostInfo& GetHostInfo() { return m_hostInfo; }
    bool IsLeavePending() const { return m_bLeavePending; }
    size_t GetVisibleHostCount() const { return m_visibleHosts.size(); }

protected:
    NetAddress ConnectAddress(const NetAddress& address) override { return address; }

private:
    void ReAdvertise();
    // The host's peer-info text made anew from its room, players and race, and whether it
    // takes joiners.
    void RefreshAdvertisement();
    void PumpBluetoothEvents();
    void CheckLeave();
    // Under the found-list mutex.
    void AddOrRefreshFound(uint64_t key, const FoundSession& found);
    void RemoveFoundOfPeer(uint32_t peer);

    BluetoothHostInfo m_hostInfo;
    bool m_bLeavePending = false;
    std::map<uint32_t, std::string> m_visibleHosts;
};
