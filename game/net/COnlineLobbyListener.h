// What the online session knows of the lobby server: connection and login, the rooms of the
// last room query (filtered by the session's room filter), the member list of the current room
// with each member's user parameter, the room id and the last error. Replies and notifications of
// the lobby client arrive here and become lobby events and game events. One per process.
#pragma once

#include "Online/KVXPlayerMPLobby.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One member of the current room.
struct tMemberInfo {
    static constexpr size_t kNameBytes = 32;
    // The position in the lobby phase, the peer id in the race phase; -1 for none.
    int id = -1;
    std::string detail;
    std::string userParameter;
    int userParameterLength = 0;
    // At most 31 characters.
    std::string name;
    uint8_t status = 0;
    bool present = false;
};

// One room of a room list.
struct tLobbyRoom {
    int id = 0;
    std::string name;
    std::string detail;
    uint8_t bytes[4] = {};
    int memberCount = 0;
    int valueB = 0;
    std::string description;
};

class COnlineLobbyListener : public KVXPlayerMPListener {
public:
    static constexpr int kMaxMembers = 16;
    static constexpr size_t kMaxNameChars = 31;
    static constexpr int kRoomTextBytes = 128;

    enum EStatus {
        STATUS_INITIAL = 0,
        STATUS_RESET = 1,
        STATUS_LOGGED_IN = 3,
        STATUS_CREATED = 4,
        STATUS_JOINED = 5,
        STATUS_IN_ROOM_ANSWER = 6,
        STATUS_LISTED = 7,
        STATUS_LAUNCHED = 8,
    };

    void OnError(int32_t code) override;
    void OnServerError(const char* errorText, int32_t code) override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnLoggedIn(DataPacket* packet) override;
    void OnLobbyCreated(DataPacket* packet) override;
    void OnLobbyList(DataPacket* packet) override;
    void OnLobbyJoined(DataPacket* packet) override;
    void OnLobbyLeft() override;
    void OnKickOutDone() override;
    void OnGameLaunched(DataPacket* packet) override;
    void OnRequestDone(int32_t replyType) override;
    void OnNotification(DataPacket* packet, int32_t type) override;
    void OnSlot17() override;
    void OnPredefinedRoomJoined(DataPacket*) override {}

    // The member whose id is this one; an empty member (id -1) when none.
    const tMemberInfo& GetMember(int id) const;
    int FindRoom(const std::string& name) const;
    int FindMember(const std::string& name) const;
    void SetOwnUserParameter(const std::string& text);
    bool IsFull() const { return m_members.size() > size_t(kMaxMembers - 1); }
    void ClearRooms() { m_rooms.clear(); }
    void Reset();

    bool IsLoggedIn() const { return m_bLoggedIn; }
    bool IsConnected() const { return m_bConnected; }
    bool IsInRoom() const { return m_bInRoom; }
    bool IsRoomListValid() const { return m_bRoomListValid; }
    int GetRoomId() const { return m_roomId; }
    int GetOwnIndex() const { return m_ownIndex; }
    int GetLastRoomListTime() const { return m_lastRoomListTime; }
    int GetStatus() const { return m_status; }
    int GetLastError() const { return m_lastError; }
    const std::vector<tLobbyRoom>& GetRooms() const { return m_rooms; }
    std::vector<tMemberInfo>& GetMembers() { return m_members; }
    const std::vector<tMemberInfo>& GetMembers() const { return m_members; }
    // The result of the last member-joined notification: -1 when it was dropped.
    int GetLastJoinResult() const { return m_lastJoinResult; }
    // Counts the room replies (created, joined, listed): a request is answered by a reply that
    // came after it, not by the status an earlier one left.
    int GetReplyCount() const { return m_replyCount; }
    // Changes whenever the member list or a member's data changes (the lobby's slots follow it).
    unsigned GetMembersRevision() const { return m_membersRevision; }

private:
    // The game's address of notification 50.
    void OnGameAddress(DataPacket* packet);
    // Ids 0, 1, 2, ... in list order, then the session's remap.
    void Renumber();
    void Remap();
    bool IsOwnName(const std::string& name) const;
    bool AddJoined(DataPacket* packet, bool numbered);

    bool m_bLoggedIn = false;
    bool m_bConnected = false;
    bool m_bInRoom = false;
    bool m_bRoomListValid = false;
    int m_roomId = -1;
    int m_ownIndex = 0;
    int m_lastRoomListTime = 0;
    int m_status = STATUS_INITIAL;
    std::vector<tLobbyRoom> m_rooms;
    std::vector<tMemberInfo> m_members;
    int m_lastError = 0;
    int m_lastJoinResult = 0;
    int m_replyCount = 0;
    unsigned m_membersRevision = 0;
};

// Names read from the lobby are cut to 31 characters.
std::string OnlineCutName(const std::string& name);
std::string OnlineLower(const std::string& text);
