/*
 * Runs the race side of a track: it loads the track's texture name list, builds the cars, keeps
 * race goals and lap counts, and takes everything down again. After construction, SetRaceCarCount
 * fixes the field size and the opponents to draw from, then CreateNextRaceCar is called until it
 * answers true. The scene deletes its racers through m_racers; m_drivenCars also lists traffic
 * cars, while m_liveOrder and m_ranking hold further pointers that must be dropped with a car.
 * Work belonging to traffic, track objects, voices and the network goes through optional hooks,
 * each tested before use. Random choices here share TrackSceneRandom.
 */
#include "track/TrackScene.h"

#include "track/CollisionWorld.h"
#include "track/NavLineManager.h"
#include "track/TrackList.h"

#include "net/PlayerInfo.h"
#include "profile/CareerManager.h"
#include "profile/EventManager.h"
#include "profile/Profile.h"
#include "profile/ProfileManager.h"
#include "race/CarManager.h"
#include "race/CarRaceHooks.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceCarRaceHooks.h"
#include "race/ScriptManager.h"
#include "render/GameColladaFactory.h"
#include "render/GameSceneManager.h"
#include "render/Trail.h"

#include "core/Game.h"
#include "core/ItemManagers.h"
#include "core/RaceRules.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"

#include "CZipReader.h"
#include "IDevice.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/CTextureManager.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cstdio>

using namespace zorvik;

uint32_t TrackSceneRandom::s_seed = 0;

namespace {

// Stays set after a scene is destroyed, so the next constructor can still see which track came
// before. It is -1 until the first scene is built.
int s_currentTrackIndex = -1;
float s_trackRenderFactor = kDefaultTrackRenderFactor;

// Opponent classes by the player's class (1 to 10).
constexpr int32_t kOpponentClassRange[10][2] = {
    {1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 6}, {5, 7}, {6, 8}, {7, 8}, {8, 9}, {9, 10},
};
constexpr int kCarParamClass = 11;
// The first of ten consecutive car parameters, 47 to 56, that CreateRaceCar copies into the
// player's tuning array.
constexpr int kCarParamFirstKit = 47;
constexpr int kLapVoiceFirst = 203;
constexpr int kLapVoiceCount = 5;

IDevice* gameDevice() {
    Game* game = Game::GetInstance();
    return game ? game->GetDevice() : nullptr;
}

namespace track_scene {
video::IVideoDriver* gameDriver() {
    IDevice* device = gameDevice();
    return device ? device->getVideoDriver() : nullptr;
}
} // namespace track_scene

video::CTextureManager* textureManager() {
    video::IVideoDriver* driver = track_scene::gameDriver();
    return driver ? driver->getTextureManager() : nullptr;
}

// The member is emptied first while a local reference keeps the texture alive through the
// removeTexture call. Without a texture manager the reference is simply dropped, and a second call
// does nothing.
void releaseTexture(boost::intrusive_ptr<video::ITexture>& texture) {
    if (!texture) return;
    boost::intrusive_ptr<video::ITexture> gone = std::move(texture);
    texture = nullptr;
    if (video::CTextureManager* manager = textureManager()) manager->removeTexture(gone.get());
}

// The race type through the race cars' hook, else the game's.
int32_t currentRaceType() {
    const RaceCarRaceHooks& hooks = GetRaceCarRaceHooks();
    if (hooks.raceType) return hooks.raceType();
    Game* game = Game::GetInstance();
    return game ? game->m_nRaceType : 0;
}

// The caller's pointer is nulled before remove() runs, so it no longer refers to the node while
// the node is being taken out, and repeating the call is harmless.
void removeNode(scene::ISceneNode*& node) {
    if (!node) return;
    scene::ISceneNode* n = node;
    node = nullptr;
    n->remove();
}

} // namespace

// One shared instance, created on first use. The reference is mutable, so hooks can be set or
// replaced at run time, and code here looks them up at each use.
TrackSceneHooks& GetTrackSceneHooks() {
    static TrackSceneHooks hooks;
    return hooks;
}

float GetTrackRenderFactor() { return s_trackRenderFactor; }

void SetTrackRenderFactor(float factor) {
    // The factor is stored even when no GameSceneManager exists to receive it, so
    // GetTrackRenderFactor reports the last value asked for.
    s_trackRenderFactor = factor;
    Game* game = Game::GetInstance();
    if (auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr))
        manager->setDepthSplitFraction(factor);
}

// Accepts 0 to 99: 75 becomes 0.75. A value of 100 is refused like a negative one, since the whole
// range would go to one side of the split.
float TrackRenderFactorFromHeader(int32_t percent) {
    if (percent >= 0 && percent < 100) return static_cast<float>(percent) / 100.f;
    os::Log::writef(2, "TrackScene: the track's render factor %d%% leaves no near depth range; 60%% is used",
                    percent);
    return kDefaultTrackRenderFactor;
}

int GetCurrentTrackIndex() { return s_currentTrackIndex; }

// Splits the text at line feeds, drops carriage returns and keeps the lines containing ".tga" in
// lower case. For example "a.tga\r\nb.txt\nc.tga" gives "a.tga" and "c.tga"; the call to finish
// after the loop is what catches a last line without a line feed.
std::vector<std::string> ParseTrackDependencies(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    std::string line;
    auto finish = [&] {
        if (line.find(".tga") != std::string::npos) names.push_back(line);
        line.clear();
    };
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            finish();
            continue;
        }
        if (c == '\r') continue;
        // A line that reaches the limit is closed and its remainder starts a new one, so no name
        // exceeds kDependencyLineMax, and each piece must contain ".tga" itself to be kept.
        if (line.size() == static_cast<size_t>(TrackScene::kDependencyLineMax)) finish();
        line.push_back(c);
    }
    finish();
    return names;
}

std::vector<std::string> ReadTrackDependencies(io::IReadFile* archiveFile) {
    if (!archiveFile || !io::isZipFile(archiveFile)) return {};
    // The false passed to each intrusive_ptr adopts the reference the object already has; adding
    // another would keep the archive and its member from being freed.
    boost::intrusive_ptr<io::CZipReader> archive(new io::CZipReader(archiveFile, true, true, 0), false);
    boost::intrusive_ptr<io::IReadFile> member(archive->openFile("dependancies.txt"), false);
    if (!member) return {};
    const s32 size = member->getSize();
    if (size <= 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const s32 read = member->read(bytes.data(), static_cast<u32>(size));
    // After a short read the buffer shrinks to the bytes that arrived, so its zero-filled tail is
    // not parsed as text. A failed read leaves it empty and gives no names.
    bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return ParseTrackDependencies(bytes.data(), bytes.size());
}

std::vector<std::string> ReadTrackDependencies(io::IFileSystem* fileSystem, const std::string& baseName) {
    if (!fileSystem || baseName.empty()) return {};
    boost::intrusive_ptr<io::IReadFile> file(fileSystem->createAndOpenFile((baseName + ".bdae").c_str()), false);
    return ReadTrackDependencies(file.get());
}

TrackScene* CreateTrackScene(int trackIndex) { return new TrackScene(trackIndex); }

// Null when there is no game or when its current scene is of another type, so callers must test
// the result.
TrackScene* GetCurrentTrackScene() {
    Game* game = Game::GetInstance();
    return dynamic_cast<TrackScene*>(game ? game->GetScene() : nullptr);
}

TrackScene::TrackScene(int trackIndex) : Scene(kTrackScene) {
    // The previous track's sun materials.
    if (g_deviceDetailSettings.sunFlag && s_currentTrackIndex != 6) GetSunMaterialLists().Clear();
    // Comes after the sun material test, which needs the previous track's index, and before
    // TrackBaseName, which looks up the file by m_trackIndex.
    m_trackIndex = trackIndex;
    s_currentTrackIndex = trackIndex;
    if (Game* game = Game::GetInstance()) game->m_nCurrentTrack = trackIndex;

    m_dependencyNames.clear();
    m_nextDependency = 0;
    IDevice* device = gameDevice();
    for (const std::string& name : ReadTrackDependencies(device ? device->getFileSystem() : nullptr, TrackBaseName()))
        m_dependencyNames.emplace_back(name.c_str());

    if (video::IVideoDriver* driver = track_scene::gameDriver()) driver->restoreState();
}

// Mostly undoes global state that outlives the scene: material maps, the render factor, the
// collision world and the navigation lines. The traffic hook releases its cars before the scene
// deletes its own.
TrackScene::~TrackScene() {
    TrackSceneHooks& hooks = GetTrackSceneHooks();
    if (g_deviceDetailSettings.sunFlag && m_trackIndex != 6) GetSunMaterialLists().Clear();
    GetMaterialInfoMap().clear();
    GetFixedFadeMaterials().clear();
    if (hooks.objectsDestroy) hooks.objectsDestroy();
    SetTrackRenderFactor(kDefaultTrackRenderFactor);
    if (CollisionWorld* world = CollisionWorld::GetInstance()) {
        // The global pointer is cleared before the delete, so code running during the world's
        // destruction cannot fetch it through GetInstance.
        CollisionWorld::SetInstance(nullptr);
        delete world;
    }
    if (NavLineManager* lines = NavLineManager::FindInstance()) lines->Clear();
    if (hooks.trafficReleaseCars) hooks.trafficReleaseCars();
    removeNode(m_pRenderNodeB);
    removeNode(m_pRenderNodeA);
    removeNode(m_pOptionalTrackNode);
    removeNode(m_pLensFlareNode);
    releaseTexture(m_lensFlareTexture);
    m_engineSounds.clear();
    m_engineInputs.clear();
    // Racers go in reverse order of creation. The lists cleared afterwards hold plain pointers, so
    // clearing them deletes no car.
    for (auto it = m_racers.rbegin(); it != m_racers.rend(); ++it) delete *it;
    m_racers.clear();
    m_drivenCars.clear();
    m_liveOrder.clear();
    m_ranking.clear();
    for (auto& texture : m_trailTextures) releaseTexture(texture);
    Game* game = Game::GetInstance();
    auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr);
    auto* trails = manager ? dynamic_cast<TrailLists*>(manager->getTrailLists()) : nullptr;
    // Trails belong to the scene manager's trail lists, so they are deleted through those lists
    // rather than directly.
    for (Trail*& trail : m_trailNodes) {
        if (trail && trails) trails->DeleteTrail(trail);
        trail = nullptr;
    }
    for (auto& texture : m_rankTextures) releaseTexture(texture);
    removeNode(m_pTrackExtraNode);
    removeNode(m_pWeatherMeshGroup);
    m_lapCounters.clear();
    m_dependencyNames.clear();
    m_candidateCarIds.clear();
}

// Takes the name of the file behind the track's section 1, or the track list's own file name when
// that section doesn't open, and cuts it at the last dot. An empty result, as without a track
// list, makes ReadTrackDependencies return no names.
std::string TrackScene::TrackBaseName() const {
    TrackList* list = TrackList::FindInstance();
    if (!list) return {};
    boost::intrusive_ptr<io::IReadFile> file(list->OpenTrackSection(m_trackIndex, 1), false);
    std::string name = file ? file->getFileName() : list->GetTrackFileName(m_trackIndex).c_str();
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool TrackScene::NetworkActive() const {
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    return hooks.networkActive ? hooks.networkActive() : DrivingModel::IsNetworkGame();
}

// ---- racers ----

void TrackScene::SetRaceCarCount(int n) {
    if (n < 1 || n > kMaxRacers) {
        os::Log::writef(2, "TrackScene: %d racers asked, %d used (1 to %d)", n, std::clamp(n, 1, kMaxRacers),
                        kMaxRacers);
        n = std::clamp(n, 1, kMaxRacers);
    }
    m_racersToCreate = n;
    m_racersCreated = 0;
    m_candidateCarIds.clear();

    Game* game = Game::GetInstance();
    CarManager* cars = CarManager::FindInstance();
    if (!game || !cars) return;
    const int playerIndex = cars->GetCarIndexById(game->m_carIndices[0]);
    // An unknown player car counts as class 0, which the table branch below raises to the first
    // row, classes 1 to 2.
    const int32_t playerClass = playerIndex >= 0 ? cars->GetCarParam(playerIndex, kCarParamClass) : 0;
    int32_t low, high;
    EventManager* events = EventManager::FindInstance();
    const int32_t event = game->m_bEventRace && events ? events->FindEvent(game->m_nEventId) : -1;
    if (event >= 0) {
        // The event's opponent classes; replaying a cup below the one the career has reached with
        // a stronger car raises them to the car's class.
        low = events->GetOpponentClassMin(event);
        high = events->GetOpponentClassMax(event);
        const CareerManager* career = CareerManager::FindInstance();
        const bool belowCup = career && game->m_nCurrentCup < career->GetReachedCupId();
        // Shifts the whole range up and keeps its width: event classes 3 to 5 with a class 7 car
        // become 5 to 7. The low end must move first, because it needs the old high.
        if (belowCup && playerClass > high) {
            low += playerClass - high;
            high = playerClass;
        }
    } else {
        // A class outside the table takes its nearest row.
        const int row = std::clamp(playerClass, 1, 10) - 1;
        low = kOpponentClassRange[row][0];
        high = kOpponentClassRange[row][1];
    }
    cars->GetCarIdsInRange(low, high, m_candidateCarIds);
}

// Builds one racer per call, so the loading can be spread over several steps. With three racers
// the answers are false, false, true. Traffic joins after the last racer, which puts the racers at
// the front of m_drivenCars.
bool TrackScene::CreateNextRaceCar() {
    CreateRaceCar(m_racersCreated);
    ++m_racersCreated;
    if (m_racersCreated != m_racersToCreate) return false;
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    if (hooks.trafficCreateCars) hooks.trafficCreateCars(this);
    const int traffic = hooks.trafficCarCount ? hooks.trafficCarCount() : 0;
    for (int i = 0; i < traffic; ++i)
        if (LogicCar* car = hooks.trafficCar ? hooks.trafficCar(i) : nullptr) AddDrivenCar(car);
    return true;
}

// Returns a car index, while the race slots and the candidate list hold car ids. A slot other than
// -1 decides first, then the same-car settings for opponents, and a random candidate last.
int TrackScene::ChooseCar(int k, int playerCarIndex) {
    Game* game = Game::GetInstance();
    CarManager* cars = CarManager::FindInstance();
    const int32_t slot = game && k < kMaxRacers ? game->m_carIndices[k] : -1;
    if (slot != -1 && cars) {
        const int index = cars->GetCarIndexById(slot);
        if (index >= 0) return index;
        os::Log::writef(2, "TrackScene: race slot %d names the unknown car %d; an opponent is drawn", k, slot);
    }
    if (k > 0 && (g_deviceDetailSettings.sameCarForOpponents || g_bOneCarRace)) return playerCarIndex;
    // No candidate to draw from: the player's car.
    const int count = static_cast<int>(m_candidateCarIds.size());
    if (count == 0 || !cars) return playerCarIndex >= 0 ? playerCarIndex : 0;
    int draws = 0;
    // Redraws while an earlier racer has the same car, but not forever: with 4 candidates the
    // first four draws are checked and the fifth is taken even if it repeats. When the candidate
    // count equals k, the first draw stands at once.
    for (;;) {
        ++draws;
        const uint32_t draw = TrackSceneRandom::Draw();
        const int car = cars->GetCarIndexById(m_candidateCarIds[draw % static_cast<uint32_t>(count)]);
        if (count < draws || count == k) return car;
        bool taken = false;
        for (RaceCar* racer : m_racers)
            if (racer && racer->CarModel::m_carId == car) taken = true;
        if (!taken) return car;
    }
}

// Gives the network record behind slot k, or null outside a network game, before records are
// assigned, or when the needed hook is not set.
PlayerInfo* TrackScene::NetworkPlayerFor(int k) const {
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    if (!NetworkActive() || !hooks.networkRecordsAssigned || !hooks.networkRecordsAssigned()) return nullptr;
    if (k == 0) return hooks.networkLocalPlayer ? hooks.networkLocalPlayer() : nullptr;
    // The remote players fill slots 1, 2, ... in network order, skipping the local player.
    const int local = hooks.networkLocalIndex ? hooks.networkLocalIndex() : 0;
    // With the local player at network index 2, slots 1, 2 and 3 map to network players 0, 1 and
    // 3.
    return hooks.networkPlayer ? hooks.networkPlayer(k <= local ? k - 1 : k) : nullptr;
}

// Builds racer k and adds it to both car lists. Call it in order from 0: the index in m_racers has
// to equal k, and opponents look at racer 0 for the player's car.
void TrackScene::CreateRaceCar(int k) {
    const bool network = NetworkActive();
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    int role = k == 0 ? LogicCar::kModePlayer : LogicCar::kModeAI;
    if (k != 0 && network) {
        const int players = hooks.networkPlayerCount ? hooks.networkPlayerCount() : 0;
        const bool sharedView = hooks.networkSharedView && hooks.networkSharedView();
        // With 3 network players, slots 1 and 2 are remote humans and slots from 3 on are AI cars,
        // whose mode depends on the shared view hook.
        role = k < players ? LogicCar::kModeRemote : (sharedView ? LogicCar::kModeAI : LogicCar::kModeHostAI);
    }
    const int playerCar = m_racers.empty() ? -1 : m_racers[0]->CarModel::m_carId;
    int car = ChooseCar(k, playerCar);
    CarManager* cars = CarManager::FindInstance();
    PlayerInfo* record = NetworkPlayerFor(k);
    if (record) {
        const int index = cars ? cars->GetCarIndexById(record->m_carId) : -1;
        // The car named in the network record replaces the one just chosen. If this device doesn't
        // know that id, the chosen car stays.
        if (index >= 0) car = index;
        record->m_carIndex = k;
    }

    // Opponents keep -1 in all ten entries; only racer 0 gets its car's values. The sponsor
    // likewise stays -1 for opponents and in network races.
    int32_t tuning[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int sponsor = -1;
    if (k == 0) {
        if (cars)
            for (int i = 0; i < 10; ++i) tuning[i] = cars->GetCarParam(car, kCarParamFirstKit + i);
        if (!network) sponsor = SponsorMng::GetActiveSponsor();
    }
    auto* racer = new RaceCar(car, this, k, k == 0, role, k != 0, role != LogicCar::kModeAI, tuning, sponsor, record,
                              nullptr);
    // The factory's player switch goes back off once the car is built.
    Game* game = Game::GetInstance();
    if (auto* manager = dynamic_cast<GameSceneManager*>(game ? game->GetSceneManager() : nullptr))
        if (auto* factory = dynamic_cast<GameColladaFactory*>(manager->getColladaFactory())) factory->setSphereMapMode(0);
    // A network race's humans take the slots of the race load (0 to h - 1); the AI cars, which
    // follow them on every device, take the slot of their index.
    const bool networkSlots = network && NetworkPlayerFor(0) != nullptr;
    // In an offline race of 6 the order is reversed: racer 0 takes slot 5 and racer 5 takes slot
    // 0. A network record brings its own slot.
    racer->PlaceOnStartLine(record ? record->m_slot : networkSlots ? k : m_racersToCreate - 1 - k, true, false);
    m_racers.push_back(racer);
    AddDrivenCar(racer);
    if (k != 0) racer->m_lod = -1;
    racer->ClearDecals();
}

RaceCar* TrackScene::GetRaceCar(int32_t index) {
    return index >= 0 && index < GetRaceCarCount() ? m_racers[static_cast<size_t>(index)] : nullptr;
}

RaceCar* TrackScene::GetRaceCarAtPosition(int32_t position) {
    for (RaceCar* car : m_racers)
        if (car && car->m_racePosition == position) return car;
    return nullptr;
}

int TrackScene::GetOutCarCount() {
    int out = 0;
    for (RaceCar* car : m_racers)
        if (car && car->IsInactive()) ++out;
    return out;
}

// m_drivenIndex mirrors the car's position in m_drivenCars. RemoveCar renumbers it after an erase,
// and other code changing the list must do the same.
void TrackScene::AddDrivenCar(LogicCar* car) {
    if (!car) return;
    car->m_drivenIndex = static_cast<int32_t>(m_drivenCars.size());
    m_drivenCars.push_back(car);
}

// Hides the car, takes it out of the lists and deletes it last, so the caller's pointer is dead
// afterwards. It leaves m_racers only when fromRacers is set. Later cars move down: removing
// driven index 1 of four turns indices 2 and 3 into 1 and 2.
void TrackScene::RemoveCar(RaceCar* car, bool fromRacers) {
    if (!car) return;
    car->m_bShown = false;
    car->UpdateVisibility(0);
    m_drivenCars.erase(std::remove(m_drivenCars.begin(), m_drivenCars.end(), static_cast<LogicCar*>(car)),
                       m_drivenCars.end());
    if (fromRacers) m_racers.erase(std::remove(m_racers.begin(), m_racers.end(), car), m_racers.end());
    m_liveOrder.erase(std::remove(m_liveOrder.begin(), m_liveOrder.end(), car), m_liveOrder.end());
    m_ranking.erase(std::remove(m_ranking.begin(), m_ranking.end(), car), m_ranking.end());
    for (size_t i = 0; i < m_drivenCars.size(); ++i) m_drivenCars[i]->m_drivenIndex = static_cast<int32_t>(i);
    delete car;
}

void TrackScene::LoadRankImages() {
    video::CTextureManager* manager = textureManager();
    for (int i = 1; i <= kRankImageCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rank_%d.tga", i);
        boost::intrusive_ptr<video::ITexture> texture = manager ? manager->getTexture(name) : nullptr;
        // File numbers start at 1 and the array at 0, so rank_1.tga lands in entry 0. An entry is
        // null when there is no texture manager.
        m_rankTextures[i - 1] = texture;
    }
}

void TrackScene::ResetRaceStats() {
    RaceStatistics& stats = GetRaceStatistics();
    stats.Reset();
    const int32_t raceType = currentRaceType();
    // Goals are filled after the reset and before the time limit below, which is taken from the
    // first goal.
    if (raceType == 2) SetupRaceGoals();
    // The race type and the control scheme the player has now raced with: their tutorials are
    // seen from here on.
    if (Profile* profile = GetCurrentProfile()) {
        profile->SetRaceTypeTutorialSeen(raceType);
        profile->SetControlTutorialSeen(profile->GetControlType());
        if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->Save();
    }
    m_raceClock.Clear();
    // The first goal is in seconds: 90 gives a limit of 90000 ms. Other race types, or an empty
    // goal list, get 0.
    stats.timeLimitMs = raceType == 2 && !stats.goals.empty() ? stats.goals[0] * 1000 : 0;
    m_lapCounters.assign(static_cast<size_t>(std::max(0, carenv::LapCount())), 0);
}

void TrackScene::SetupRaceGoals() {
    Game* game = Game::GetInstance();
    if (currentRaceType() != 2) return;
    std::vector<int32_t> values;
    EventManager* events = EventManager::FindInstance();
    const int32_t event = game && game->m_bEventRace && events ? events->FindEvent(game->m_nEventId) : -1;
    if (event >= 0) {
        // An event's goals: m groups of three from its list entry 3 on, m its entry 1.
        const int m = std::max(0, events->GetEventListEntry(event, 1));
        // With m = 2 this takes entries 3 to 8, six values. If m is 0 or negative, no values are
        // taken.
        for (int i = 3; i < 3 * m + 3; ++i) values.push_back(events->GetEventListEntry(event, i));
    } else if (TrackList* list = TrackList::FindInstance()) {
        // The three goals of race type 2 (header words 7 to 9).
        for (int word = 7; word <= 9; ++word) values.push_back(list->GetHeaderWord(m_trackIndex, word));
    }
    std::vector<int32_t>& goals = GetRaceStatistics().goals;
    // Overwrites from the front and appends when the list is too short; goals past the number of
    // new values keep what they had.
    for (size_t i = 0; i < values.size(); ++i) {
        if (i < goals.size())
            goals[i] = values[i];
        else
            goals.push_back(values[i]);
    }
}

void TrackScene::StopLapClocks() {
    for (RaceCar* car : m_racers) {
        if (!car || !car->m_chrono.IsRunning()) continue;
        // The time since the last lap mark becomes the last lap: a clock at 95000 ms with its mark
        // at 62000 gives 33000. It is worked out before Stop, and clocks not running keep their
        // earlier value.
        car->m_chrono.m_lastLapMs = car->m_chrono.GetTime() - car->m_chrono.m_lapMarkMs;
        car->m_chrono.Stop();
    }
}

void TrackScene::OnLapCompleted(RaceCar* car) {
    if (!car) return;
    const int laps = carenv::LapCount();
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    // Concerns racer 0 when its lap number reaches the lap count; the draw picks one of the voices
    // 203 to 207.
    if (car == GetRaceCar(0) && car->m_lap == laps && hooks.playVoice)
        hooks.playVoice(kLapVoiceFirst + static_cast<int>(TrackSceneRandom::Draw() % kLapVoiceCount));
    if (currentRaceType() == 8 && car->m_lap <= laps) {
        // A car now on lap 2 has finished lap 1, which is counter 0. On reaching lap 1 the index
        // would be -1, so nothing is counted.
        const int index = car->m_lap - 2;
        if (index < 0 || index >= static_cast<int>(m_lapCounters.size())) return;
        // The hook runs when the counter equals the number of cars still racing, and receives the
        // lap just finished: 1 for cars now on lap 2.
        if (++m_lapCounters[static_cast<size_t>(index)] == GetRacingCarCount() && hooks.objectsAdvanceSlotLaps)
            hooks.objectsAdvanceSlotLaps(car->m_lap - 1);
    }
}

// Puts the race back to its start with the same track and cars; nothing is rebuilt. The script
// hook replaces the ScriptManager's reset instead of adding to it.
void TrackScene::RestartRace() {
    const TrackSceneHooks& hooks = GetTrackSceneHooks();
    if (hooks.scriptReset)
        hooks.scriptReset();
    else if (ScriptManager* scripts = ScriptManager::FindInstance())
        scripts->Reset();
    if (hooks.objectsReset) hooks.objectsReset();
    if (CollisionWorld* world = CollisionWorld::GetInstance()) world->ResetOptionalSurfaces(false);
    SetPauseEffect(false, false);
    if (hooks.trafficReset) hooks.trafficReset();
    if (Game* game = Game::GetInstance()) game->KeyState::Reset();
    // Goes through the driven cars rather than the racers, so traffic cars in the list are reset
    // too.
    for (LogicCar* car : m_drivenCars)
        if (car) car->ResetRace();
    if (GS_Race* race = GS_Race::FindInstance()) race->ResetRaceState();
    m_pauseCount = 0;
    // A weather zone's snow or rain does not carry over to the start line.
    SetTrackWeather(true);
}

// Registers up to three extra nodes for drawing, in the order A, extra root, B. Null nodes are
// skipped, and m_bExtraNodesOff turns the whole step off.
void TrackScene::RenderExtraNodes() {
    constexpr u32 kExtraPassFlag = 0x1000;
    if (m_bExtraNodesOff) return;
    for (scene::ISceneNode* node : {m_pRenderNodeA, m_pExtraRoot, m_pRenderNodeB}) {
        if (!node) continue;
        // The flag is up only during the node's registration and comes down right after, so a
        // later registration outside this method doesn't carry it over.
        node->setFlag(kExtraPassFlag, true);
        node->onRegisterSceneNode();
        node->setFlag(kExtraPassFlag, false);
    }
}
