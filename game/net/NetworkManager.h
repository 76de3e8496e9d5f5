// The game's side of multiplayer: opens and closes the session of a mode, keeps the players of the
// session with their replicated car states (stream 3), drives the lobby screens through menu calls
// and natives, turns session events and received messages into changes of the race and the menus,
// keeps the race results and hands the race over when its master leaves or finishes.
#pragma once

#include "net/CNetRoom.h"
#include "net/NetGameBridge.h"
#include "net/PlayerInfo.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class NetBitBuffer;

// One room found by a search.
struct tRoomInfo {
    uint64_t key = 0;
    std::string name;
    int32_t playerCount = 0;
    CNetRoom room;
    int32_t extra = 0;
    // A room that takes nobody now: its race runs, or its seats are taken. It stays in the list
    // with its state, and joining it says why.
    bool racing = false;
    bool full = false;
    bool Joinable() const { return !racing && !full; }
};

// The results of a race: one row per race slot.
struct NetRaceResults {
    static constexpr int kRows = 6;
    char names[kRows][16] = {};
    int32_t times[kRows] = {-1, -1, -1, -1, -1, -1};
    int32_t keys[kRows] = {-1, -1, -1, -1, -1, -1};
    int32_t levels[kRows] = {};
    int32_t finishedCount = 0;
    int32_t humanFinishedCount = 0;
    int32_t humanCount = 0;
};

// The online session's academy component as the lobby reads it: the academy car, the week's
// challenge, the weeks, the ranked entries and the requests it sends.
struct NetAcademyComponent {
    struct Entry {
        std::string name;
        int32_t score = 0;
        int32_t timeMs = 0;
    };
    int32_t carId = -1;
    // 1 to 12: the challenge's track id.
    int32_t challenge = 1;
    int32_t currentWeek = 1;
    int32_t shownWeek = 1;
    // Packed yyyymmdd.
    int32_t shownWeekStart = 0;
    int32_t shownWeekEnd = 0;
    bool friends = false;
    bool dataReady = false;
    std::string loginName;
    std::vector<Entry> entries;
    std::function<void(int32_t score)> submitScore;
    // The rank page of a week: around the player (5 rows) or the top of the filtered list (10).
    std::function<void(int32_t week, bool aroundMe)> requestRankPage;
    std::function<void()> requestChallenge;
    // Shows the challenge's values on the multiplayer menu as they are now.
    std::function<void()> showChallenge;
};

// The race settings block of "MsgLoadRace" and "MsgLobbyReady".
// The online user parameter: car id, the three car values, the car's extra value, level points,
// the ready flag and the owner's start signal, as "%d %d %d %d %d %d %d %d".
struct NetUserParameter {
    int32_t carId = -1;
    int32_t values[3] = {};
    int32_t extra = 0;
    int32_t level = 0;
    bool ready = false;
    bool startSignal = false;
};
std::string NetFormatUserParameter(const NetUserParameter& p);
// False (and the defaults) for a text that is not eight integers.
bool NetParseUserParameter(const std::string& text, NetUserParameter& out);

struct NetRaceSettings {
    static constexpr int kMaxAI = 6;
    int32_t aiCount = 0;
    int32_t aiCarIds[kMaxAI] = {};
};

class NetworkManager {
public:
    // Lobby states.
    enum LobbyState : int32_t {
        kStatePostConnect = 0,
        kStateConnectSeen = 3,
        kStateHosted = 4,
        kStateJoining = 5,
        kStateSearching = 6,
        kStateLobby = 7,
        kStateSyncWait = 8,
        kStateSynced = 9,
        kStateIdle = 12,
        kStateTransient = 13,
        kStateOnlineCheck = 14,
    };
    static constexpr int32_t kLobbyTimeoutMs = 30000;
    static constexpr int32_t kJoinTimeoutMs = 40001;
    static constexpr uint32_t kRaceSilenceMs = 40000;
    // The clock's error code of a connection to the host that timed out.
    static constexpr int32_t kHostTimedOutCode = 5;
    static constexpr int32_t kHostStartTimeoutMs = 30000;
    // Online: while rooms are looked for, the lobby is asked for its rooms again this often.
    static constexpr int32_t kOnlineRelistMs = 3000;
    static constexpr int kCarStream = 3;
    static constexpr int kSyncStream = 4;
    static constexpr int kLobbySlots = 6;
    static constexpr int kMaxPlayers = 6;
    static constexpr int kBluetoothPlayers = 2;
    static constexpr int kTrackCount = 12;
    // The room description's string member that names the room's host.
    static constexpr int kRoomHostNameString = 3;
    static const int32_t kTrackIds[kTrackCount];
    // Race states: the race (42), the states in which the car stream is written (42 to 46), the
    // result pages (47 on).
    static constexpr int kStateRace = 42;
    static constexpr int kStateLastRaceView = 46;
    static constexpr int kStateResults = 47;
    static constexpr int kStateRaceLoad = 38;

    // Texts.
    static constexpr int32_t kTextConnectionFailed = 0x60107;
    // "The Bluetooth stand-in is not answering." (Multiplayer 290)
    static constexpr int32_t kTextBrokerNotAnswering = 0x40122;
    static constexpr int32_t kTextRoomGone = 0x40072;
    // "Forgot password?" with no user name typed.
    static constexpr int32_t kTextTypeUserNameFirst = 0x40152;
    static constexpr int32_t kTextHostLeft = 0x4006c;
    static constexpr int32_t kTextRoomFull = 0x40041;
    static constexpr int32_t kTextRemoved = 0x40043;
    static constexpr int32_t kTextAiName = 0x4004E;
    static constexpr int32_t kTextNoTime = 0x4004F;
    static constexpr int32_t kTextLeft = 0x40050;
    static constexpr int32_t kTextOk = 0x40029;
    // A room's state in the room list ("Full", "Racing"), the refusal of a room whose race runs,
    // and the lobby's messages when its host left (this side hosts now, another player does).
    static constexpr int32_t kTextRoomFullLabel = 0x4014A;
    static constexpr int32_t kTextRoomRacingLabel = 0x4014B;
    static constexpr int32_t kTextRoomRacing = 0x4014C;
    static constexpr int32_t kTextNowHost = 0x4014E;
    static constexpr int32_t kTextNewHost = 0x4014F;
    // Online play without the multiplayer service's configuration address.
    static constexpr int32_t kTextOnlineNeedsAddress = 0x40118;

    static NetworkManager& GetInstance();

    NetworkManager();
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // The game the manager works on; null puts the game's own bridge back. Not owned.
    void SetBridge(NetGameBridge* bridge);
    NetGameBridge& Bridge() { return *m_pBridge; }

    // Sessions.
    void InitConnection(int32_t mode);
    void InitPartial();
    void CloseConnection();
    // The multiplayer results' Main menu over Bluetooth: the session stops and starts again.
    void RestartBluetoothSession();
    void Update(int32_t elapsedMs);
    void SetNetworkGameActive(bool on);
    void ArmLobbyTimeout(bool on);
    void HandleSessionEvents();
    void HandleMessages();

    // Players.
    int32_t GetPlayerCount() const { return static_cast<int32_t>(m_players.size()); }
    int32_t GetAIPlayerCount() const { return static_cast<int32_t>(m_aiPlayers.size()); }
    PlayerInfo* GetPlayer(int index);
    int32_t GetPlayerSlot(int index) const;
    int32_t GetPlayerIndex(int32_t peerId) const;
    PlayerInfo* FindPlayer(int32_t peerId);
    PlayerInfo* FindAIPlayerByCar(int32_t carIndex);
    bool AreAllPlayersReady() const;
    // Every player but the local one has finished or left the race.
    bool AreOthersDone() const;
    void ClearPlayers();
    void ClearAIPlayers();
    void AddNetworkPlayer(int32_t peerId, bool local);
    void AddAIPlayer(int32_t carId);
    // False when the profile has no car (the out values are left alone then).
    bool GetLocalCarInfo(int32_t& carId, int32_t values[3], int32_t& extra);
    void SendLobbyUserInfo();
    void SendLobbyUserInfoMessage();
    void PickAICars(NetRaceSettings& settings);
    void UpdateCarStructs(int32_t elapsedMs, int ownCarIndex = 0);
    int32_t RegisterCarStream();
    void UnregisterCarStream();
    bool WriteCarStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    void ReadCarStream(int peerId, uint16_t sequence, NetBitBuffer& buffer);
    // A car packet to peerId acknowledged (true) or lost (false).
    void OnCarPacket(int peerId, uint16_t sequence, bool acknowledged);
    // The local player's record (own peer id), or null.
    PlayerInfo* GetLocalPlayer();

    // Lobby and menus.
    void EnterRoomSelection();
    void SearchRooms();
    void RefreshRoomList();
    // The session's found rooms without the friends-only rooms of strangers; full rooms and
    // rooms whose race runs stay, marked.
    std::vector<tRoomInfo> FilteredFoundRooms();
    // The room list's state text of a room: empty for a room that can be joined.
    std::string RoomStateText(const tRoomInfo& room);
    void JoinRoom(int index);
    void HostRoom(int32_t trackIndex, bool friendsOnly, bool fillWithAI);
    // One lobby seat (0 to 5): online the room's member in that place, otherwise the player of
    // that place in LobbySeats.
    void RefreshSlot(int slot);
    void RefreshSlots();
    // The local network's and Bluetooth's lobby in the order every side of the room shows it:
    // the host first, then the others as they joined (by peer id).
    std::vector<const PlayerInfo*> LobbySeats() const;
    // A lobby seat's and a found room's names show whole up to this length.
    static constexpr size_t kSeatNameLength = 15;
    void RejoinRoomOwner();
    void CheckOnlineReady();
    // Online: the eight values of the user parameter from the local car and flags.
    std::string LocalUserParameter();
    // The online login name in online mode, else the profile's player name.
    std::string LocalPlayerName();
    // Online: the version text and the user parameter handed to a new online session.
    void PrepareOnlineSession();
    void PublishOnlineUserParameter();
    // Online: the owner's launch of the room's game.
    void SendOnlineStartRequest();
    // Online: the owner's start button: ready, the start signal in its lobby data, the launch,
    // and the lobby's time-out within which the race must load.
    void StartOnlineGame();
    // Online: a new online session, then the matchmaker's login with these credentials.
    void OnlineLogin(const char* user, const char* password, const char* extra);
    // Online: what follows the matchmaker's successful login.
    void OnlineLoginRoad();
    // "queryLeaderboardData": kind 1 race times on a track, 2 points, 3 wins.
    void QueryLeaderboard(int32_t kind, bool aroundMe, int32_t trackIndex);
    // The online leaderboard component's kind field (its extra values per entry) by kind.
    static constexpr int32_t kLeaderboardTimesField = 0;
    static constexpr int32_t kLeaderboardPointsField = 2;
    void OnlineHostStartWait(int32_t elapsedMs);
    // Online: the lobby's slots follow the room's member list (joins, departures, a member's
    // data), and a search asks for the rooms again while it runs.
    void OnlineSlotsFollowMembers();
    void OnlineRelist(int32_t elapsedMs);
    void RefreshOnlineSlot(int slot);
    // Online: the owner loads the race once its own check passed and every other member of the
    // room sent MsgLobbyReady.
    void OnlineLoadWhenReady();
    bool IsOnlineFriend(const std::string& name);
    void SetPlayerLevel(int32_t points);
    void ShowAcademyLeaderboard();
    void ResetAcademyWeek();
    int32_t GetAcademyCarId();
    int32_t GetOnlineAcademyChallenge();
    void NextAcademyChallenge();
    void SetAcademyChallenge(int32_t value);
    void SendAcademyScore(int32_t score);
    // The academy component of the online session; null (the default) when there is none.
    void SetAcademyComponent(NetAcademyComponent* component) { m_pAcademy = component; }
    // The academy rank request for the shown week, answered by the next updates.
    void RequestAcademyRanks(bool aroundMe);
    // The week's challenge asked of the academy; the lobby's player slots start empty.
    void RequestAcademyChallenge();
    void ShowAcademyChallenge();
    void AcademyGoNextWeek();
    void AcademyGoPreviousWeek();
    void StartRaceAcademy();
    // The menus' error dialog: the text of the id and the page to go back to.
    void ShowError(int32_t textId, const char* page);
    // The same with the text made already (of that id, its blanks filled); both are logged.
    void ShowErrorText(int32_t textId, const std::string& text, const char* page);
    // The room search step of lobby state 6.
    void RoomSearchStep();
    // Kick a player from the lobby (native "Multi_Kick_Player").
    void KickPlayer(int32_t peerOrMember);
    void ToggleReady();

    // Race messages, results and hand-over.
    void SendLoadRace();
    void ResetRaceResults();
    int32_t AddRaceResult(int32_t timeMs, int32_t key, bool refresh);
    bool RemovePlayer(int32_t peerId);
    void ElectRaceMaster();
    void ApplyCarControls();
    void SetSecondScreenMode(bool on);
    void UpdateSecondScreen();
    void SendResumeGame();
    // The local player's control settings and car set-up to every peer ("MsgCarControl").
    void SendCarControl();
    // The local player's finish: "MsgTotalTime" to every peer and the result recorded here.
    void SendTotalTime(int32_t totalMs);
    // The host's finish of an AI car it drives: false when no AI player belongs to the car index.
    bool AnnounceAIFinish(int32_t carIndex, int32_t totalMs);
    // The results block sorted for the end screen (the sort of NativeEndRaceMultiInfos).
    void SortResults();
    // The finish time the race's results hold for the scene's race car (a player's or an AI's
    // car index); -1 while that car has not finished. key, when given, takes the result row's key
    // (a player's peer id, an AI's negative place), which is the same on every side.
    int32_t ResultTimeOfCar(int32_t carIndex, int32_t* key = nullptr);
    // Online: the other players' levels as the room's members publish them (after the race each
    // publishes the points it earned) into the results.
    void TakeOnlineMemberLevels();
    // Another device shows the race on its shared screen.
    bool IsOtherDeviceSharedScreen() const { return m_bSecondScreenMode && !m_bRaceMaster; }

    // The own peer id (the session's), -1 without a session.
    static int32_t OwnPeerId();
    static int32_t SessionMode();
    static bool IsNetworkGameActive();
    // The millisecond time of the race silence rule.
    uint32_t NowMs() { return Bridge().NowMs(); }
    const NetRaceResults& GetResults() const { return *m_results; }
    NetRaceResults& Results() { return *m_results; }

    // Fields, in declaration order.
    int32_t m_state = kStateIdle;
    bool m_bSessionStarted = false;
    std::vector<tRoomInfo> m_rooms;
    bool m_bRoomsChanged = false;
    bool m_bAcademyMode = false;
    bool m_bAcademyResult = false;
    bool m_bAcademyQueryPending = false;
    int32_t m_trackId = 0;
    int32_t m_trackIndex = -1;
    bool m_bFillWithAI = false;
    bool m_bFriendsOnly = false;
    bool m_bRaceMaster = false;
    bool m_bStartSignal = false;
    bool m_bReady = false;
    bool m_bPlayNowPending = false;
    bool m_bJoinFriendPending = false;
    char m_friendRoomName[16] = {};
    bool m_bLoggedIn = false;
    int32_t m_leaderboardKind = -1;
    // A leaderboard was asked for from the main menu, which shows it empty until the answer.
    bool m_bLeaderboardWait = false;
    std::vector<PlayerInfo*> m_players;
    std::vector<PlayerInfo*> m_aiPlayers;
    std::vector<int32_t> m_pendingRemovals;
    bool m_bConnectionLostPending = false;
    NetRaceSettings m_raceSettings;
    NetRaceResults* m_results = nullptr;
    int32_t m_playerLevel = -1;
    bool m_bSecondScreenMode = false;
    int32_t m_carStructTimer = 0;
    int32_t m_controlStructTimer = 0;
    int32_t m_aiCarStructTimers[NetRaceSettings::kMaxAI] = {};
    int32_t m_aiControlTimers[NetRaceSettings::kMaxAI] = {};
    int32_t m_joinTimer = 0;
    int32_t m_recentFriendIndex = 0;
    char m_recentFriends[5][16] = {};
    bool m_bRoomOwner = false;
    char m_roomOwnerName[16] = {};
    bool m_bLobbyTimeoutArmed = false;
    int32_t m_lobbyTimeout = 0;
    int32_t m_hostStartTimeout = 0;
    bool m_bWaitHostStart = true;
    bool m_bRoomListShown = false;
    uint32_t m_lastReceiveTime = 0;
    // Set when a network race is set up; cleared when the race ends or the session closes.
    bool m_bMultiplayerRace = false;
    // The online session's friend request and room invitation for a user name; unset without one.
    std::function<void(const std::string& name)> m_onlineFriendRequest;
    std::function<void(const std::string& name)> m_onlineInvite;
    // The credentials of the login under way, stored when the login succeeds and remember is on.
    std::string m_pendingLoginUser;
    std::string m_pendingLoginPassword;
    std::string m_pendingLoginExtra;
    // The login waits for the service's configuration, asked for when the connection started.
    bool m_bLoginAwaitsConfiguration = false;
    // Online: the members that sent MsgLobbyReady, and whether the owner has loaded the race.
    std::set<int32_t> m_onlineReadyPeers;
    bool m_bOnlineLoadSent = false;
    // Online: the member list revision the slots show, and the time since the last room search.
    unsigned m_onlineMembersShown = 0;
    int32_t m_onlineRelistMs = 0;
    // After a race: the room of that race is still there for another one (set when a race loads,
    // cleared when the room is left or the connection closes).
    bool m_bHasNextRoom = false;
    // The player's camera view is kept from the other players (set by the multiplayer results).
    bool m_bCameraAnnounceSuppressed = false;
    // The lobby flags the multiplayer menu leaves for the online lobby: look for a room again, in
    // a room's lobby.
    bool m_bSearchAgain = false;
    bool m_bInLobby = false;

    // The players of the room the race used: the remote players and the AI players deleted, the
    // local player kept; the peers still in the session come back as fresh records whose lobby
    // data is asked for.
    void DeleteRemotePlayers();
    // The room of the last race opened for the next race (its game no longer started).
    void ReopenRoomForNextRace();
    // Online: the search for a room to play in starts again (the fullest room is joined).
    void RestartOnlineMatching();
    // The number of players a room of the current mode takes.
    static int32_t RoomCapacity();

private:
    // Starts the session of a mode after the other one was dealt with; false when the mode has
    // no session.
    bool StartSession(int32_t mode);
    void ResetLobbyFields();
    // The connection loss of the race: shown at once, or once the race page's dialog is gone.
    void RaceConnectionLoss();
    bool InRace() { return Bridge().CurrentStateName() == "GS_Race"; }
    void HandleClockEvents(bool& stop);
    void HandleSlotEvents();
    void HandleGameEvents();
    void HandleOnlineEvents();
    // LAN and Bluetooth: the host left and a player took the session over. This side hosting
    // now names the room after itself and, in the lobby, takes the host's part; the lobby is
    // told who hosts.
    void OnHostChanged();
    // The room the session advertises named after this side's player.
    void NameRoomAfterLocalPlayer();
    // Every other player of the race leaves it (the last connection closed): each is shown and
    // recorded as a departure, and the race goes on.
    void DepartRemotePlayers();
    // The lobby lost its host and nobody took it over: the player is told and goes back to the
    // room list.
    void LeaveRoomOfLostHost();
    void OnLoadRace(class MsgLoadRace& message);
    void OnLobbyUserInfo(class CMessage& message);
    void OnSyncPing(class MsgSyncPing& message);
    // The race car index a message's car index names: 0 is the sender's car.
    int ResolveMessageCar(int32_t carIndex, int32_t sender);
    void ShortenInto(char out[16], const std::string& name);

    // Online mode only: the component set by SetAcademyComponent, else the online session's.
    NetAcademyComponent* Academy();

    NetGameBridge* m_pBridge = nullptr;
    NetAcademyComponent* m_pAcademy = nullptr;
    int32_t m_lastControlSetting = 0;
};
