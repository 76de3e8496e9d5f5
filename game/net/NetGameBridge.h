// What the network manager asks of the rest of the game: the game states and the race, the race
// cars, the menu movie, the texts, the car catalogue, the profile and the clocks. The base class
// answers as an absent game does (no state, no car, no movie, empty texts); the game's bridge
// (GetGameNetBridge) reaches the real subsystems. Tests and the test peer put stand-ins in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NetCarStruct;

// One argument of a menu call: a number, a text or a boolean.
struct NetMenuValue {
    enum Kind { kNumber, kString, kBool };
    Kind kind = kNumber;
    double number = 0.0;
    std::string text;
    bool flag = false;

    static NetMenuValue Number(double v) {
        NetMenuValue out;
        out.number = v;
        return out;
    }
    static NetMenuValue String(std::string v) {
        NetMenuValue out;
        out.kind = kString;
        out.text = std::move(v);
        return out;
    }
    static NetMenuValue Bool(bool v) {
        NetMenuValue out;
        out.kind = kBool;
        out.flag = v;
        return out;
    }
};
using NetMenuArgs = std::vector<NetMenuValue>;

class NetGameBridge {
public:
    virtual ~NetGameBridge() = default;

    // Game states: the top state's name ("GS_Race", "GS_MenuMain", ...), the state stack's current
    // id, a requested state change, and the track and cars of a network race about to load (the
    // track id and six car ids: the racers in car-index order, -1 picks one, -2 absent).
    virtual std::string CurrentStateName() { return std::string(); }
    virtual int CurrentStateId() { return -1; }
    virtual void ChangeState(int stateId) { (void)stateId; }
    virtual void PrepareNetworkRace(int32_t trackId, const int32_t carIds[6]) {
        (void)trackId;
        (void)carIds;
    }

    // The race state: its dialog and paused flags and the operations the network calls.
    virtual bool RaceDialogShown() { return false; }
    virtual bool RacePaused() { return false; }
    virtual void ShowConnectionLost(int32_t reason, bool broadcast) {
        (void)reason;
        (void)broadcast;
    }
    virtual void ResumeWithCarControl(int32_t control, bool broadcast) {
        (void)control;
        (void)broadcast;
    }
    virtual void ShowPlayerLeftMessage(const std::string& name) { (void)name; }
    // A received skip of the track preview, for the race-start page.
    virtual void SkipTrackPreview() {}

    // Race cars by their index in the track scene.
    virtual bool HasRaceCar(int carIndex) {
        (void)carIndex;
        return false;
    }
    virtual void SetCarControlMode(int carIndex, int mode) {
        (void)carIndex;
        (void)mode;
    }
    virtual void SetCarNitroLevel(int carIndex, int32_t level) {
        (void)carIndex;
        (void)level;
    }
    virtual void SetCarLap(int carIndex, int32_t lap) {
        (void)carIndex;
        (void)lap;
    }
    // Stops the car's race timer at the game time when it runs.
    virtual void StopCarTimer(int carIndex) { (void)carIndex; }
    // The car's total race time in ms (its race timer).
    virtual int32_t CarRaceTime(int carIndex) {
        (void)carIndex;
        return 0;
    }
    // The car's state into members 1 to 8, its player controller's input into members 9 to 15.
    virtual void WriteCarState(int carIndex, NetCarStruct& state) {
        (void)carIndex;
        (void)state;
    }
    virtual void WriteCarInput(int carIndex, NetCarStruct& state, int32_t controlSetting) {
        (void)carIndex;
        (void)state;
        (void)controlSetting;
    }
    // A received state applied to the car and, when it has one, to its player controller.
    virtual void ApplyCarState(int carIndex, const NetCarStruct& state) {
        (void)carIndex;
        (void)state;
    }
    // The seven values of "MsgCarInput" for the car's player controller.
    virtual void ApplyCarInputMessage(int carIndex, const int32_t values[7]) {
        (void)carIndex;
        (void)values;
    }
    // The three floats and five integers of "MsgCarState" for the car.
    virtual void ApplyCarStateMessage(int carIndex, const float floats[3], const int32_t ints[5]) {
        (void)carIndex;
        (void)floats;
        (void)ints;
    }
    // A remote player's nine control settings to the car's controller and its ten set-up values
    // to the car; false when the car or its controller is missing.
    virtual bool ApplyCarControls(int carIndex, const int32_t settings[9], const int32_t setup[10]) {
        (void)carIndex;
        (void)settings;
        (void)setup;
        return false;
    }
    // The track scene takes the car out of the race (the later cars move down by one).
    virtual void RemoveRaceCar(int carIndex) { (void)carIndex; }
    // The car now at this index takes the index as its own.
    virtual void SetCarOwnIndex(int carIndex) { (void)carIndex; }

    // The menu movie (slot 5, "_root"), the end-of-race movie (slot 14) and the native alert.
    virtual void MenuCall(const char* function, const NetMenuArgs& args) {
        (void)function;
        (void)args;
    }
    virtual bool ResultsMovieLoaded() { return false; }
    virtual void ResultsCall(const char* function, bool value) {
        (void)function;
        (void)value;
    }
    virtual void ShowAlert(const std::string& title, const std::string& text, const std::string& button) {
        (void)title;
        (void)text;
        (void)button;
    }

    // Texts and formatting.
    virtual std::string GetText(int32_t textId) {
        (void)textId;
        return std::string();
    }
    virtual std::string FormatRaceTime(int32_t ms);
    virtual std::string FormatDate(int32_t yyyymmdd);

    // The car catalogue.
    virtual int CarIndexById(int32_t carId) {
        (void)carId;
        return -1;
    }
    virtual int32_t CarParam(int index, int n) {
        (void)index;
        (void)n;
        return 0;
    }
    virtual std::string CarText(int index, int pair, int j) {
        (void)index;
        (void)pair;
        (void)j;
        return std::string();
    }
    virtual void CarIdsInRange(int32_t minClass, int32_t maxClass, std::vector<int32_t>& out) {
        (void)minClass;
        (void)maxClass;
        out.clear();
    }

    // The profile and the game's own flags.
    virtual int32_t SelectedCarId() { return -1; }
    virtual std::string PlayerName() { return std::string(); }
    virtual int32_t ControlSetting() { return 0; }
    // The local player's nine control settings as "MsgCarControl" carries them.
    virtual void LocalControlSettings(int32_t out[9]) {
        for (int i = 0; i < 9; ++i) out[i] = 0;
    }
    virtual int32_t ComputePlayerLevel(int32_t points);
    virtual bool ExternalDisplayConnected() { return false; }
    virtual void TrackEvent(int32_t id, int32_t value) {
        (void)id;
        (void)value;
    }
    virtual std::string VersionString() { return std::string(); }
    // Online: the lobby page's multiplayer request ends (a login error).
    virtual void ClearMultiplayerRequest() {}
    // Online: the user name typed on the login page.
    virtual std::string LoginPageUserName() { return std::string(); }
    // Online: the race invitation the game was launched from (the inviter's name and whether this
    // side hosts); false when none is pending.
    virtual bool PendingInvitation(std::string& inviter, bool& host) {
        (void)inviter;
        (void)host;
        return false;
    }
    virtual void ClearPendingInvitation() {}
    // The position of a track id in the game's track list; -1 when it is not there.
    virtual int32_t TrackListPosition(int32_t trackId) {
        (void)trackId;
        return -1;
    }

    // Clocks and the rest: the game clock, a monotonic millisecond clock that never answers 0,
    // a random number, the debug log and the console.
    virtual int32_t GameTime() { return 0; }
    virtual uint32_t NowMs();
    virtual uint32_t Random();
    virtual void DebugPrint(const char* line);
    virtual void ConsolePrint(const char* line);
};

// The bridge to the real game, made on first use.
NetGameBridge& GetGameNetBridge();
