// The network manager's bridge: the answers of an absent game, and the game's own bridge over the
// game object, the race state, the track scene's cars, the menu movies, the texts, the car
// catalogue and the profile.
#include "net/NetGameBridge.h"

#include "core/Game.h"
#include "core/GameShell.h"
#include "core/StateStack.h"
#include "menus/PlayerLevel.h"
#include "menus/T_SWFManager.h"
#include "menus/TextManager.h"
#include "profile/Profile.h"
#include "race/CarManager.h"
#include "race/GS_Race.h"
#include "race/PlayerControl.h"
#include "race/RaceCar.h"
#include "track/TrackList.h"
#include "track/TrackScene.h"

#include "services/tracking/TrackingManager.h"
#include "os.h"
#include "swfplayer/as_value.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Minutes, seconds and milliseconds: 83456 gives 01:23.456, and negative times count as 0. Minutes
// are not wrapped into hours, so long times simply grow wider.
std::string NetGameBridge::FormatRaceTime(int32_t ms) {
    const uint32_t t = ms < 0 ? 0u : uint32_t(ms);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u.%03u", t / 60000u, t / 1000u % 60u, t % 1000u);
    return text;
}

// Splits the decimal digits of the number: 20110315 becomes 15/03/2011.
std::string NetGameBridge::FormatDate(int32_t yyyymmdd) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", yyyymmdd % 100, yyyymmdd / 100 % 100, yyyymmdd / 10000);
    return text;
}

// The leading :: selects the free function; without it the method would call itself.
int32_t NetGameBridge::ComputePlayerLevel(int32_t points) { return ::ComputePlayerLevel(points); }

uint32_t NetGameBridge::NowMs() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    // Time is counted from the first call. The added 1 makes an answer within the first
    // millisecond 1 instead of 0.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1u;
}

// The range is 0 to RAND_MAX, which need not fill 32 bits, and the sequence follows the seed given
// to std::srand.
uint32_t NetGameBridge::Random() { return uint32_t(std::rand()); }

// The line is passed as an argument, not as the format, so percent signs in it are printed as they
// are.
void NetGameBridge::DebugPrint(const char* line) { zorvik::os::Log::writef(1, "%s", line); }

// The console is the log: standard output stays free for the programs that speak on it.
void NetGameBridge::ConsolePrint(const char* line) { zorvik::os::Log::writef(1, "%s", line); }

namespace {

// Reinterprets the bits rather than converting the number: 0x3F800000 becomes 1.0f, not
// 1065353216.0f. Messages carry floats inside integer arrays this way, and BitsOf is the exact
// inverse.
float FloatOf(int32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int32_t BitsOf(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Holds no data of its own. The game, race state, track scene, catalogue and profile are looked up
// at the time of the call, so the bridge can be used before they exist and after they are gone; a
// missing one turns an action into nothing and a query into a neutral answer such as -1, 0 or an
// empty text. Car methods reach their car through the Car helper.
class GameNetBridge : public NetGameBridge {
public:
    std::string CurrentStateName() override {
        Game* game = Game::GetInstance();
        BaseState* state = game ? game->GetCurrentState() : nullptr;
        const char* name = state ? state->GetName() : nullptr;
        // A std::string must not be built from a null pointer, so a missing name becomes an empty
        // one.
        return name ? name : "";
    }
    int CurrentStateId() override {
        Game* game = Game::GetInstance();
        StateStack* stack = game ? game->GetStateStack() : nullptr;
        return stack ? stack->GetCurrentId() : -1;
    }
    void ChangeState(int stateId) override {
        if (Game* game = Game::GetInstance()) game->ChangeState(stateId, false, true);
    }
    void PrepareNetworkRace(int32_t trackId, const int32_t carIds[6]) override {
        Game* game = Game::GetInstance();
        if (!game) return;
        const TrackList* tracks = TrackList::FindInstance();
        const int32_t index = tracks ? tracks->FindTrack(trackId) : -1;
        // The game stores the position in the track list, not the track id. An id that is not in
        // the list leaves the current track as it was, while the cars and race flags below are
        // still set.
        if (index >= 0) game->m_nCurrentTrack = index;
        // The size comes from the destination, since the array parameter is only a pointer here.
        // The member must therefore stay no larger than the six ids the caller supplies.
        std::memcpy(game->m_carIndices, carIds, sizeof game->m_carIndices);
        game->m_bEventRace = false;
        game->m_nRaceType = 0;
    }

    bool RaceDialogShown() override {
        GS_Race* race = GS_Race::FindInstance();
        return race && race->m_bDialogShown;
    }
    bool RacePaused() override {
        GS_Race* race = GS_Race::FindInstance();
        return race && race->m_bPaused;
    }
    void ShowConnectionLost(int32_t reason, bool broadcast) override {
        // Outside a race there is no such state and the call does nothing; the two methods below
        // behave the same.
        if (GS_Race* race = GS_Race::FindInstance()) race->ShowConnectionLost(reason, broadcast);
    }
    void ResumeWithCarControl(int32_t control, bool broadcast) override {
        if (GS_Race* race = GS_Race::FindInstance()) race->ResumeWithCarControl(control, broadcast);
    }
    void ShowPlayerLeftMessage(const std::string& name) override {
        if (GS_Race* race = GS_Race::FindInstance()) race->ShowPlayerLeftMessage(name.c_str());
    }
    void SkipTrackPreview() override {
        zorvik::os::Log::writef(1, "NetworkManager: the track preview is skipped by a peer");
    }

    bool HasRaceCar(int carIndex) override { return Car(carIndex) != nullptr; }
    void SetCarControlMode(int carIndex, int mode) override {
        if (RaceCar* car = Car(carIndex)) car->SetControlMode(mode);
    }
    void SetCarNitroLevel(int carIndex, int32_t level) override {
        if (RaceCar* car = Car(carIndex)) car->SetNitroLevel(level);
    }
    void SetCarLap(int carIndex, int32_t lap) override {
        if (RaceCar* car = Car(carIndex)) car->SetLap(lap);
    }
    void StopCarTimer(int carIndex) override {
        RaceCar* car = Car(carIndex);
        // A timer that is already stopped is left alone, so repeated calls do not stop it a second
        // time.
        if (car && car->m_chrono.IsRunning()) car->m_chrono.Stop();
    }
    int32_t CarRaceTime(int carIndex) override {
        RaceCar* car = Car(carIndex);
        return car ? car->m_chrono.GetTime() : 0;
    }
    void WriteCarState(int carIndex, NetCarStruct& state) override {
        if (RaceCar* car = Car(carIndex)) car->WriteNetCarStruct(&state);
    }
    void WriteCarInput(int carIndex, NetCarStruct& state, int32_t controlSetting) override {
        RaceCar* car = Car(carIndex);
        // Only the low byte of the control setting is passed on. A car without a player controller
        // leaves the input members of the struct untouched.
        if (PlayerControl* control = car ? car->GetPlayerControl() : nullptr)
            control->WriteNetInput(&state, controlSetting & 0xFF, 0);
    }
    void ApplyCarState(int carIndex, const NetCarStruct& state) override {
        RaceCar* car = Car(carIndex);
        if (!car) return;
        // The car takes its state first and the controller then reads its input from the same
        // struct. A car without a controller still gets the state.
        car->ApplyNetCarState(&state);
        if (PlayerControl* control = car->GetPlayerControl()) {
            // ReadNetInput needs somewhere to put these two results; they are not used here.
            int small = 0, flags = 0;
            control->ReadNetInput(&state, &small, &flags);
        }
    }
    void ApplyCarInputMessage(int carIndex, const int32_t values[7]) override {
        RaceCar* car = Car(carIndex);
        PlayerControl* control = car ? car->GetPlayerControl() : nullptr;
        if (!control) return;
        int small = 0, flags = 0;
        // The first value is taken as an unsigned integer, the other six as float bit patterns.
        control->SetNetInput(uint32_t(values[0]), FloatOf(values[1]), FloatOf(values[2]), FloatOf(values[3]),
                             FloatOf(values[4]), FloatOf(values[5]), FloatOf(values[6]), &small, &flags);
    }
    void ApplyCarStateMessage(int carIndex, const float floats[3], const int32_t ints[5]) override {
        // The message names no layout the cars read (their state travels on the car stream).
        (void)floats;
        (void)ints;
        zorvik::os::Log::writef(1, "NetworkManager: MsgCarState for car %d dropped", carIndex);
    }
    bool ApplyCarControls(int carIndex, const int32_t settings[9], const int32_t setup[10]) override {
        RaceCar* car = Car(carIndex);
        PlayerControl* control = car ? car->GetPlayerControl() : nullptr;
        // Leaves before anything is applied, so a car without a controller does not receive the
        // set-up values either, and the caller can tell from false that both are still
        // outstanding.
        if (!control) return false;
        // The order must match the array built in LocalControlSettings: three integers, five
        // floats as bit patterns, then the traction flag, where any nonzero value means on.
        control->SetSettings(settings[0], settings[1], settings[2], FloatOf(settings[3]), FloatOf(settings[4]),
                             FloatOf(settings[5]), FloatOf(settings[6]), FloatOf(settings[7]), settings[8] != 0);
        car->ApplySetup(setup);
        return true;
    }
    void RemoveRaceCar(int carIndex) override {
        TrackScene* scene = GetCurrentTrackScene();
        // The scene needs no check of its own: Car finds a car only when there is a current scene.
        // After the removal the later cars have new indices, which SetCarOwnIndex writes back into
        // them.
        if (RaceCar* car = Car(carIndex)) scene->RemoveCar(car, true);
    }
    void SetCarOwnIndex(int carIndex) override {
        if (RaceCar* car = Car(carIndex)) car->m_carIndex = carIndex;
    }

    void MenuCall(const char* function, const NetMenuArgs& args) override {
        Game* game = Game::GetInstance();
        T_SWFManager* movies = game ? game->GetSWFManager() : nullptr;
        if (!movies) return;
        // The arguments are converted in order, and the kind decides which one of the value's
        // fields is read. The texts belong to args, which outlives the call into the movie.
        std::vector<swfplayer::as_value> values;
        values.reserve(args.size());
        for (const NetMenuValue& a : args) {
            if (a.kind == NetMenuValue::kString)
                values.emplace_back(a.text.c_str());
            else if (a.kind == NetMenuValue::kBool)
                values.emplace_back(a.flag);
            else
                values.emplace_back(a.number);
        }
        // An empty argument list is passed as a null pointer with count 0.
        movies->CallMethod(kMenuMovie, "_root", function, values.empty() ? nullptr : values.data(),
                           int32_t(values.size()));
    }
    bool ResultsMovieLoaded() override {
        Game* game = Game::GetInstance();
        T_SWFManager* movies = game ? game->GetSWFManager() : nullptr;
        // Lets a caller find out whether the end-of-race movie is there before using ResultsCall,
        // which itself checks only for the movie manager.
        return movies && movies->GetMovie(kResultsMovie);
    }
    void ResultsCall(const char* function, bool value) override {
        Game* game = Game::GetInstance();
        T_SWFManager* movies = game ? game->GetSWFManager() : nullptr;
        const swfplayer::as_value arg(value);
        if (movies) movies->CallMethod(kResultsMovie, "_root", function, &arg, 1);
    }
    void ShowAlert(const std::string& title, const std::string& text, const std::string& button) override {
        // The shell takes the text before the title, the reverse of this method's parameters.
        GetGameShell().ShowAlert(text.c_str(), title.c_str(), button.c_str());
    }

    std::string GetText(int32_t textId) override {
        TextManager* texts = TextManager::GetInstance();
        const char* text = texts ? texts->GetText(textId) : nullptr;
        return text ? text : "";
    }
    std::string FormatRaceTime(int32_t ms) override {
        char text[64] = {};
        // The game's formatter takes an unsigned time, so a negative one is set to 0 first; a
        // plain cast would turn -1 into more than four billion milliseconds.
        Game::FormatRaceTime(ms < 0 ? 0u : uint32_t(ms), text);
        return text;
    }
    std::string FormatDate(int32_t yyyymmdd) override {
        char text[64] = {};
        Game::FormatDate(yyyymmdd, text);
        return text;
    }

    int CarIndexById(int32_t carId) override {
        CarManager* cars = CarManager::FindInstance();
        return cars ? cars->GetCarIndexById(carId) : -1;
    }
    int32_t CarParam(int index, int n) override {
        CarManager* cars = CarManager::FindInstance();
        return cars ? cars->GetCarParam(index, n) : 0;
    }
    std::string CarText(int index, int pair, int j) override {
        CarManager* cars = CarManager::FindInstance();
        const char* text = cars ? cars->GetCarText(index, pair, j) : nullptr;
        return text ? text : "";
    }
    void CarIdsInRange(int32_t minClass, int32_t maxClass, std::vector<int32_t>& out) override {
        // Cleared before the lookup, so without a catalogue the caller gets an empty list and not
        // its old contents.
        out.clear();
        if (CarManager* cars = CarManager::FindInstance()) cars->GetCarIdsInRange(minClass, maxClass, out);
    }

    int32_t SelectedCarId() override {
        Profile* profile = GetCurrentProfile();
        return profile ? profile->m_selectedCarId : -1;
    }
    std::string PlayerName() override {
        Profile* profile = GetCurrentProfile();
        const char* name = profile ? profile->GetPlayerName() : nullptr;
        // The profile's 16 name bytes carry no terminator when the name fills them.
        return name ? std::string(name, strnlen(name, sizeof profile->m_playerName)) : "";
    }
    int32_t ControlSetting() override {
        Profile* profile = GetCurrentProfile();
        return profile ? profile->GetControlType() : 0;
    }
    void LocalControlSettings(int32_t out[9]) override {
        // The settings come from the car at index 0 of the track scene. Without that car or its
        // controller, default-constructed settings are sent.
        RaceCar* car = Car(0);
        PlayerControl* control = car ? car->GetPlayerControl() : nullptr;
        const ControlSettings s = control ? control->m_settings : ControlSettings();
        // The same nine places that ApplyCarControls reads on the receiving side; a change here
        // needs the same change there.
        const int32_t values[9] = {s.steerMethod,
                                   s.pedalMode,
                                   s.gearShift,
                                   BitsOf(s.sensitivity),
                                   BitsOf(s.steeringCalibration),
                                   BitsOf(s.throttleSensitivity),
                                   BitsOf(s.throttleCalibration),
                                   BitsOf(s.stabilityControl),
                                   s.tractionControl ? 1 : 0};
        std::memcpy(out, values, sizeof values);
    }
    bool ExternalDisplayConnected() override { return GetGameShell().IsExternalDisplayConnected(); }
    void TrackEvent(int32_t id, int32_t value) override { kvot::TrackingManager::GetInstance()->AddEvent(id, 0, value); }
    void ClearMultiplayerRequest() override {
        if (Game* game = Game::GetInstance()) game->m_bOnlinePlayRequested = false;
    }
    std::string LoginPageUserName() override {
        Game* game = Game::GetInstance();
        // Reads at most 16 characters, so a name that fills them needs no terminator.
        return game ? std::string(game->m_szLoginName, strnlen(game->m_szLoginName, 16)) : std::string();
    }
    bool PendingInvitation(std::string& inviter, bool& host) override {
        Game* game = Game::GetInstance();
        // With nothing pending, inviter and host keep the values the caller gave them.
        if (!game || !game->m_bInvitationPending) return false;
        inviter.assign(game->m_szInvitationName, strnlen(game->m_szInvitationName, sizeof game->m_szInvitationName));
        host = game->m_bInvitationHost;
        // The invitation stays pending after it is read, so further calls report it again until
        // ClearPendingInvitation.
        return true;
    }
    void ClearPendingInvitation() override {
        if (Game* game = Game::GetInstance()) game->m_bInvitationPending = false;
    }
    int32_t TrackListPosition(int32_t trackId) override {
        const TrackList* tracks = TrackList::FindInstance();
        return tracks ? tracks->FindTrack(trackId) : -1;
    }
    std::string VersionString() override {
        return GetGameShell().Version();
    }
    int32_t GameTime() override {
        Game* game = Game::GetInstance();
        return game ? game->GetGameTime() : 0;
    }

private:
    // Slot numbers under which the movie manager is asked for the two movies.
    static constexpr int32_t kMenuMovie = 5;
    static constexpr int32_t kResultsMovie = 14;

    // The one place where a car index is checked: no scene, a negative index or one at or beyond
    // the car count gives null. The car is looked up for each call and not stored, since removing
    // a car shifts the indices. Callers must test the result.
    static RaceCar* Car(int carIndex) {
        TrackScene* scene = GetCurrentTrackScene();
        if (!scene || carIndex < 0 || carIndex >= scene->GetRaceCarCount()) return nullptr;
        return scene->GetRaceCar(carIndex);
    }
};

} // namespace

NetGameBridge& GetGameNetBridge() {
    // One shared instance that lives until the program ends; callers get a reference and must not
    // delete it.
    static GameNetBridge bridge;
    return bridge;
}
