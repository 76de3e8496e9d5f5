/*
 * Runs the two pages that close a race: an outro with the player's car under AI control, and a
 * results scene with the track hidden around that car. Both pages start a timer at 0, step it in
 * Update and raise the race state's continue flag when it runs out; a click on the button then
 * changes the state. BuildResultsScreen gathers the figures, submits online scores, quiets cars
 * and sounds, and hands a list of named members to a hook or to the HUD movie. The helpers for
 * places, sounds, money and experience work mostly on the values passed in. What the results scene
 * hides or switches in OnSceneLoaded is undone in Deactivate, so the two must stay matched.
 */
#include "race/RaceEndPages.h"

#include "core/AirplayHud.h"
#include "core/AirplayManager.h"
#include "core/Game.h"
#include "core/GameShell.h"
#include "menus/FlashDataBase.h"
#include "menus/PlayerLevel.h"
#include "menus/T_SWFManager.h"
#include "menus/T_SWFMovie.h"
#include "menus/TextManager.h"
#include "profile/EventManager.h"
#include "profile/GameTracking.h"
#include "profile/Profile.h"
#include "race/ResultManager.h"
#include "race/ScriptManager.h"
#include "track/TrackList.h"
#include "swfplayer/as_object.h"
#include "swfplayer/as_value.h"
#include "net/CNetSession.h"
#include "net/COnlineSession.h"
#include "net/CNetworkClock.h"
#include "net/NetworkManager.h"
#include "profile/TrophyManager.h"
#include "race/DeviceDetailSettings.h"
#include "race/GS_Race.h"
#include "race/RaceCar.h"
#include "race/RaceGlobals.h"
#include "race/RaceStandings.h"
#include "render/PostEffectManager.h"
#include "render/SceneUtilities.h"
#include "sound/SoundManager.h"
#include "track/SceneObjectManager.h"
#include "track/TrackScene.h"
#include "track/TrafficManager.h"

#include "Online/KVXPlayerLeaderboard.h"
#include "IDevice.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneManager.h"
#include "os.h"

#include <chrono>
#include <memory>
#include <cmath>
#include <cstring>

namespace {

// Seeded from the steady clock in milliseconds when the program starts, so the end pages vary from
// run to run. It is a word of its own: drawing a sound here does not advance RaceCarRandom and so
// cannot disturb a race replay.
uint32_t s_endRandom = static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());

GS_Race* raceState() { return GS_Race::FindInstance(); }

TrackScene* trackScene() {
    Game* game = Game::GetInstance();
    return game ? dynamic_cast<TrackScene*>(game->GetScene()) : nullptr;
}

RaceCar* playerCar() {
    TrackScene* scene = trackScene();
    return scene ? scene->GetRaceCar(0) : nullptr;
}

SceneObjectManager* objects() { return SceneObjectManager::FindInstance(); }

// The hook in the race services wins when it is set; the driving model is asked only without one.
bool networkGame() {
    const GS_Race::Services& services = GS_Race::GetServices();
    return services.networkGame ? services.networkGame() : DrivingModel::IsNetworkGame();
}

void playSound(int32_t id) {
    ResultsScreenServices& services = GetResultsScreenServices();
    if (services.playSound) {
        services.playSound(id);
        return;
    }
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlaySound(id, false, 0, false);
}

void playMusic(int32_t id) {
    ResultsScreenServices& services = GetResultsScreenServices();
    if (services.playMusic) {
        services.playMusic(id);
        return;
    }
    if (SoundManager* sound = SoundManager::FindInstance()) sound->PlayMusic(id);
}

void changeState(int32_t id) {
    if (Game* game = Game::GetInstance()) game->ChangeState(id, false, true);
}

// The car's driving-model position and its root node's rotation.
void carPlacement(RaceCar* car, zorvik::core::vector3df& position, zorvik::core::quaternion& rotation) {
    position = car->m_position;
    rotation = zorvik::core::quaternion();
    if (zorvik::scene::ISceneNode* root = car->GetRootNode()) rotation = root->getRotation();
}

void resetTraffic() {
    TrafficManager* traffic = TrafficManager::FindInstance();
    if (!traffic) return;
    traffic->Reset();
    traffic->m_bTrafficOn = false;
    traffic->Reset();
}

void setAllOutroFlags(bool on) {
    TrackScene* scene = trackScene();
    if (!scene) return;
    // Switching the outro on also stops each car's particles. Switching it off does not start them
    // again, so a caller that needs them back must set m_bEmitParticles itself.
    for (int i = 0; i < scene->GetRaceCarCount(); ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        car->m_aiDriver.m_bOutro = on;
        if (on) car->m_bEmitParticles = false;
    }
}

// The continue button of the race state: the flag set, no dialog, a click on the button.
bool continuePressed(const MenuEvent* event) {
    GS_Race* race = raceState();
    if (!race || !event || !race->m_bContinue || race->m_bDialogShown) return false;
    // The event's character must be non-null before it is compared: with no continue button
    // registered, a click on nothing would otherwise match the null button pointer.
    return event->type == RenderFXEvent::CLICKED && event->character && event->character == race->m_pContinueButton;
}

// The scene manager's render lists are rebuilt on a schedule: a change of what is shown asks for
// the next frame's rebuild.
void refreshRenderLists() {
    Game* game = Game::GetInstance();
    if (auto* manager = dynamic_cast<zorvik::scene::CSceneManager*>(game ? game->GetSceneManager() : nullptr))
        manager->requestRefresh();
}

// Walks up from the parent of the second node, so a node does not count as its own ancestor, and a
// null second node gives false.
bool isAncestorOf(zorvik::scene::ISceneNode* node, zorvik::scene::ISceneNode* other) {
    for (zorvik::scene::ISceneNode* p = other ? other->getParent() : nullptr; p; p = p->getParent())
        if (p == node) return true;
    return false;
}

// Records only nodes that were visible, each with a reference taken, so that Deactivate can show
// exactly those again and drop the reference. The walk goes on below a node that was already
// hidden, because a child can still carry its own visible flag. A node met twice is invisible the
// second time and is therefore recorded once.
void hideSubtree(zorvik::scene::ISceneNode* node, std::vector<zorvik::scene::ISceneNode*>& hidden) {
    if (node->isVisible()) {
        node->setVisible(false);
        node->grab();
        hidden.push_back(node);
    }
    for (zorvik::scene::ISceneNode* child = node->getChildren().front(); child; child = child->getNextSibling())
        hideSubtree(child, hidden);
}

bool isCameraAnimationNode(zorvik::scene::ISceneNode* node) {
    SceneObjectManager* manager = objects();
    if (!manager) return false;
    for (int row = 0; row < SceneObjectManager::kCameraAnimationCount; ++row)
        if (manager->GetCameraAnimationNode(row) == node) return true;
    return false;
}

} // namespace

// Hides everything at and below the node except the kept one. A branch without the kept node goes
// as a whole; an ancestor of it stays visible itself and only its other children are treated. With
// root R holding A and B, and the kept node under B, A's subtree is hidden, R and B stay, and the
// walk goes on inside B. Null entries are accepted, and a null kept node means the whole subtree
// is hidden.
void HideResultsNode(zorvik::scene::ISceneNode* node, zorvik::scene::ISceneNode* keep,
                     std::vector<zorvik::scene::ISceneNode*>& hidden) {
    if (!node || node == keep) return;
    if (!isAncestorOf(node, keep)) {
        hideSubtree(node, hidden);
        return;
    }
    for (zorvik::scene::ISceneNode* child = node->getChildren().front(); child; child = child->getNextSibling())
        HideResultsNode(child, keep, hidden);
}

namespace RaceEndRandom {
void SetSeed(uint32_t seed) { s_endRandom = seed; }
uint32_t GetState() { return s_endRandom; }
uint32_t Next() {
    // The same multiplier and increment as RaceCarRandom's first draw form, written in decimal.
    // The unsigned product wraps at 32 bits, and the upper half is returned, so the result lies in
    // 0 to 65535.
    s_endRandom = s_endRandom * 389569705u + 1196435762u;
    return s_endRandom >> 16;
}
} // namespace RaceEndRandom

// Returns true once per start. A timer set to 0 counts up; the step that takes it past
// kContinueDelayMs stores -1 and reports true, and later calls see the negative value and do
// nothing. A sum equal to the delay is not yet enough. Setting the timer to 0 again rearms it.
bool StepContinueTimer(int32_t& timerMs, int32_t dtMs) {
    if (timerMs < 0) return false;
    timerMs += dtMs;
    if (timerMs <= kContinueDelayMs) return false;
    timerMs = -1;
    return true;
}

const char* PodiumPlaceClip(int32_t place) {
    static const char* const kClips[6] = {"r_1", "r_2", "r_3", "r_4", "r_5", "r_6"};
    // Places run from 1 to 6; anything else gives an empty clip name rather than reading outside
    // the table.
    return place >= 1 && place <= 6 ? kClips[place - 1] : "";
}

const char* PodiumClip(int32_t raceType, bool raceSuccess, bool network, int32_t position) {
    // Type 0 shows the place clip even when the race was lost, while the other types need a
    // success and type 5 never shows one. A network race starts on "idle" because its place is
    // settled later, in GP_RaceResults::OnCameraEvent, from the sorted results table.
    if (raceType == 5 || (raceType != 0 && !raceSuccess) || network) return "idle";
    return PodiumPlaceClip(position);
}

void TerminateNetworkNames(NetRaceResults& results) {
    // Names are fixed 16-byte fields that may arrive filled to the last byte. Writing a zero there
    // bounds each string at 15 characters.
    for (auto& name : results.names) name[sizeof name - 1] = '\0';
}

// Bubble sort by ascending time. Names, times, keys and levels are parallel arrays, so a swap must
// move all four or a row would mix two players. For first rows of 9000, 7000 and 8000 followed by
// zeros, the first pass swaps twice and gives 7000, 8000, 9000; the second swaps nothing and ends
// the loop.
void SortNetworkResults(NetRaceResults& results) {
    // Each comparison reads row i + 1, so the last index to start from is kRows - 2.
    int limit = NetRaceResults::kRows - 2;
    bool swapped = true;
    while (swapped && limit >= 0) {
        swapped = false;
        for (int i = 0; i <= limit; ++i) {
            const int32_t next = results.times[i + 1];
            // A row moves up only with a time of at least 1 that is strictly smaller than the one
            // before it. A row without a time is thus not lifted as if it were the fastest, and
            // equal times keep their order.
            if (next < 1 || next >= results.times[i]) continue;
            char name[16];
            std::memcpy(name, results.names[i], sizeof name);
            std::memcpy(results.names[i], results.names[i + 1], sizeof name);
            std::memcpy(results.names[i + 1], name, sizeof name);
            std::swap(results.times[i], results.times[i + 1]);
            std::swap(results.keys[i], results.keys[i + 1]);
            std::swap(results.levels[i], results.levels[i + 1]);
            swapped = true;
        }
        --limit;
    }
}

// The place is the row index plus one, so the table has to be sorted first. The fallback is
// returned when no row carries the key.
int32_t NetworkPlaceOf(const NetRaceResults& results, int32_t playerKey, int32_t fallback) {
    for (int i = 0; i < NetRaceResults::kRows; ++i)
        if (results.keys[i] == playerKey) return i + 1;
    return fallback;
}

// The caller owns the returned vector, but the nodes in it are not grabbed. Entries may be null,
// which HideResultsNode skips. Car 0, the player's, is left out because it stays on show.
std::vector<zorvik::scene::ISceneNode*>* CollectResultsHiddenNodes(Scene* scene) {
    auto* nodes = new std::vector<zorvik::scene::ISceneNode*>();
    if (!scene) return nodes;
    auto* track = dynamic_cast<TrackScene*>(scene);
    nodes->push_back(track ? track->m_pRenderNodeA : nullptr);
    nodes->push_back(track ? track->m_pRenderNodeB : nullptr);
    nodes->push_back(scene->m_pExtraRoot);
    nodes->push_back(scene->m_pSecondRoot);
    nodes->push_back(scene->m_pMainRoot);
    nodes->push_back(scene->m_pOverlayRoot);
    if (track)
        for (int i = 1; i < track->GetRaceCarCount(); ++i)
            if (RaceCar* car = track->GetRaceCar(i)) nodes->push_back(car->GetRootNode());
    return nodes;
}

int32_t ResultSoundId(int32_t raceType, int32_t position, uint32_t value) {
    static const int32_t kOtherSounds[5] = {137, 138, 139, 142, 144};
    // Types 2 and 8, and places off the podium, pick from the mixed table: a value of 7 gives 7 %
    // 5 = 2, sound 139. The places have ranges of their own: 131 to 136 for first, 137 to 141 for
    // second, 142 to 146 for third. A first place with value 8 gives 8 % 6 = 2, sound 133.
    if (raceType == 2 || raceType == 8 || position < 1 || position > 3) return kOtherSounds[value % 5];
    if (position == 1) return 131 + static_cast<int32_t>(value % 6);
    if (position == 2) return 137 + static_cast<int32_t>(value % 5);
    return 142 + static_cast<int32_t>(value % 5);
}

void ComputeResultTypes(const int32_t totals[28], int32_t profileMoney, int32_t out[8]) {
    int64_t sum = 0;
    for (int k = 0; k < 28; ++k) sum += totals[k];
    out[0] = totals[5] + totals[6] + totals[7];
    out[1] = totals[3];
    out[2] = totals[16] + totals[17];
    out[3] = totals[12] + totals[13];
    out[4] = totals[21];
    out[6] = static_cast<int32_t>(sum);
    // Slot 5 takes whatever the named categories leave over, so slots 0 to 5 add up to the total
    // in slot 6. With totals[5] = 100, totals[3] = 50 and totals[0] = 30, the slots hold 100, 50,
    // 0, 0, 0 and 30, and slot 6 holds 180. It has to be computed after slots 0 to 4.
    out[5] = static_cast<int32_t>(sum - out[0] - out[1] - out[2] - out[3] - out[4]);
    out[7] = profileMoney;
}

ExperienceFigures ComputeExperience(int32_t actionSum, int32_t storedTotal) {
    ExperienceFigures figures;
    // One point for each full 500 of the action sum; the division drops the rest. A sum of 12400
    // earns 24, and on a stored total of 3000 gives 3024.
    figures.earned = actionSum / 500;
    int32_t old = storedTotal;
    if (old >= 0) {
        figures.oldLevel = ComputePlayerLevel(old);
    } else {
        // A negative stored total means there is none to build on. Counting starts at 0, and the
        // old level of -1 differs from any level of 0 or more, so the race then reads as a level
        // change wherever the two levels are compared.
        figures.oldLevel = -1;
        old = 0;
    }
    figures.total = old + figures.earned;
    figures.newLevel = ComputePlayerLevel(figures.total);
    return figures;
}

std::string FormatThousands(int32_t value) {
    std::string out;
    if (TextManager* texts = TextManager::GetInstance())
        texts->FormatIntWithText(value, out, -1);
    else
        out = std::to_string(value);
    return out;
}

namespace {

std::string text(int32_t id) {
    TextManager* texts = TextManager::GetInstance();
    const char* t = texts ? texts->GetText(id) : nullptr;
    // Building a std::string from a null pointer is undefined, so a text that cannot be found
    // becomes an empty string.
    return t ? t : "";
}

EndScreenMember textMember(const char* name, std::string value) {
    EndScreenMember m;
    m.name = name;
    m.kind = EndScreenMember::kText;
    m.text = std::move(value);
    return m;
}
EndScreenMember numberMember(const char* name, double value) {
    EndScreenMember m;
    m.name = name;
    m.kind = EndScreenMember::kNumber;
    m.number = value;
    return m;
}
EndScreenMember boolMember(const char* name, bool value) {
    EndScreenMember m;
    m.name = name;
    m.kind = EndScreenMember::kBool;
    m.flag = value;
    return m;
}

constexpr int32_t kTextWon = 0x90002;
constexpr int32_t kTextLost = 0x90003;
constexpr int32_t kTextPodium = 0x9000B;
constexpr int32_t kTextInTime = 0x9000C;
constexpr int32_t kTextTakedownsMet = 0x9000D;
constexpr int32_t kTextCollectedMet = 0x9000E;
constexpr int32_t kTextScoreMet = 0x9000F;
constexpr int32_t kTextRank1 = 0x60171;
constexpr int32_t kTextRank4 = 0x60174;
constexpr int32_t kTextRaceType = 0x60004;

// Track ids 1 to 12: the track name text of the first column.
constexpr int32_t kTrackNameTexts[12] = {0x5000c, 0x50013, 0x5000d, 0x5000f, 0x50010, 0x5000e,
                                         0x50014, 0x50011, 0x50012, 0x50017, 0x50016, 0x50015};

} // namespace

// A lost race has one title whatever its type. Outside network games four types are won by meeting
// a target and have their own title; in a network game these types fall through and are titled by
// final rank like the rest.
int32_t EndScreenTitleText(const EndScreenInput& in) {
    if (!in.raceSuccess) return kTextLost;
    if (!in.networkGame) {
        switch (in.raceType) {
        case 2: return kTextInTime;
        case 5: return kTextTakedownsMet;
        case 8: return kTextCollectedMet;
        case 9: return kTextScoreMet;
        default: break;
        }
    }
    // The other races are won by their place; the rest of the podium met the objective too.
    return in.finalRank == 1 ? kTextWon : kTextPodium;
}

int32_t StarCountText(int32_t stars) {
    // Two blocks of text ids: 1 to 3 stars count from kTextRank1, 4 to 7 from kTextRank4, so 5
    // stars give 0x60175. Zero means that no text exists for the count, and the caller then sends
    // an empty string.
    if (stars >= 1 && stars <= 3) return kTextRank1 + stars - 1;
    if (stars >= 4 && stars <= 7) return kTextRank4 + stars - 4;
    return 0;
}

// Turns the plain input into the named members the end screen reads. The same name can carry
// different kinds: obj1Text is a text for a career event but the bool false where there are no
// goals to show, and levelUp is an empty text in a network game without an online session. A
// change of kind here changes what the movie receives. A lost race sends no experience members,
// even online.
std::vector<EndScreenMember> BuildEndScreenMembers(const EndScreenInput& in) {
    std::vector<EndScreenMember> members;
    if (in.raceSuccess) {
        members.push_back(textMember("result", text(EndScreenTitleText(in))));
        members.push_back(numberMember("rankNum", in.starRank));
        // The stars the race won, place and goals together, as the event counts them; a race
        // outside the career wins none.
        const int32_t stars = in.eventRace ? in.totalStars : 0;
        members.push_back(textMember("rank", StarCountText(stars) != 0 ? text(StarCountText(stars)) : ""));
        if (in.eventRace) {
            members.push_back(textMember("obj1Text", in.goalText[0]));
            members.push_back(textMember("obj2Text", in.goalText[1]));
            members.push_back(boolMember("obj1", in.goalReached[0]));
            members.push_back(boolMember("obj2", in.goalReached[1]));
            members.push_back(numberMember("totalStars", in.totalStars));
        } else {
            members.push_back(numberMember("totalStars", 0));
            members.push_back(boolMember("obj1Text", false));
            members.push_back(boolMember("obj2Text", false));
        }
        if (in.networkGame && !in.onlineSession) {
            members.push_back(textMember("xp_earned", ""));
            members.push_back(textMember("xp_total", ""));
            members.push_back(textMember("mc_name", in.playerName));
            members.push_back(textMember("mc_level", ""));
            members.push_back(textMember("levelUp", ""));
        } else if (in.networkGame) {
            const ExperienceFigures& xp = in.experience;
            const std::string a = FormatThousands(xp.total);
            // The level's points follow the total after a slash only while they are not below it:
            // a total of 3024 with level points of 5000 shows both, but with level points of 0 the
            // total stands alone.
            members.push_back(textMember("xp_total", in.levelPoints >= xp.total ? a + "/" + FormatThousands(in.levelPoints) : a));
            members.push_back(textMember("xp_earned", FormatThousands(xp.earned)));
            members.push_back(textMember("mc_name", in.playerName));
            members.push_back(numberMember("mc_level", xp.newLevel));
            members.push_back(boolMember("levelUp", xp.newLevel != xp.oldLevel));
        }
    } else {
        members.push_back(numberMember("rankNum", in.starRank));
        members.push_back(textMember("result", text(kTextLost)));
        members.push_back(numberMember("totalStars", 0));
        members.push_back(boolMember("obj1Text", false));
        members.push_back(boolMember("obj2Text", false));
    }
    members.push_back(boolMember("isMulti", in.networkGame));
    return members;
}

// One shared set of hooks, created on the first call and handed out by reference, so a hook set by
// one caller is seen by all later ones. The end pages use the real sound manager or HUD movie
// where a hook is empty.
ResultsScreenServices& GetResultsScreenServices() {
    static ResultsScreenServices services;
    return services;
}

namespace {

// "showEndScreen" of the HUD movie's controller with the members as one object.
void showEndScreenOnHud(const std::vector<EndScreenMember>& members) {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    T_SWFMovie* movie = movies ? movies->GetMovie(9) : nullptr;
    swfplayer::player* player = movie ? movie->GetPlayer() : nullptr;
    if (!player) return;
    auto* object = new swfplayer::as_object(player);
    for (const EndScreenMember& m : members) {
        swfplayer::as_value value;
        if (m.kind == EndScreenMember::kText)
            value.set_string(m.text.c_str());
        else if (m.kind == EndScreenMember::kNumber)
            value = swfplayer::as_value(m.number);
        else
            value = swfplayer::as_value(m.flag);
        object->set_member(swfplayer::rt_string(m.name.c_str()), value);
    }
    const swfplayer::as_value arg(object);
    movies->CallMethod(9, "hud.hud_movie_clip_controller", "showEndScreen", &arg, 1);
}

bool hudMoviePresent() {
    T_SWFManager* movies = T_SWFManager::FindInstance();
    return movies && movies->GetMovie(9);
}

int32_t trackIdOf(int32_t index) {
    TrackList* tracks = TrackList::FindInstance();
    const TrackInfo* info = tracks ? tracks->GetTrackInfo(index) : nullptr;
    // An entry that is missing or not yet loaded gives -1, which lies outside the 1 to 12 that
    // have a name text, so the results page gets an empty track name.
    return info && info->m_bLoaded ? info->m_header[0] : -1;
}

} // namespace

void SendOnlineResults(int32_t raceTimeMs, int32_t trackIndex, int32_t racePosition, const ExperienceFigures& xp) {
    // A level reached is tracked; the race time goes on the track's board, the experience with
    // the win and the race on board 0, both in one request.
    if (xp.newLevel != xp.oldLevel) TrackEvent(kTrackingLevelUp, 0);
    std::string request;
    // Race boards are numbered from 1, the track index from 0: index 0 goes to board 1, which
    // leaves board 0 for the experience entry below.
    KVXPlayerLeaderboard::AppendHighscores(request, raceTimeMs, trackIndex + 1, kBoardTypeRaceTime, nullptr, 0);
    // The two sub-values are increments in effect: 1 or 0 for a win, then 1 for the race itself.
    const int32_t subValues[2] = {racePosition == 1 ? 1 : 0, 1};
    KVXPlayerLeaderboard::AppendHighscores(request, xp.earned, 0, kBoardTypeExperience, subValues, 2);
    COnlineSession* session = COnlineSession::Find();
    KVXPlayerLeaderboard* board = session ? session->GetLeaderboard() : nullptr;
    if (board)
        board->sendMultipleHighscores_new(request.c_str());
    else
        zorvik::os::Log::writef(2, "BuildResultsScreen: no online leaderboard; the race's scores are not sent");
}

// Fills the results page and settles the race in one pass. The order matters: the figures are
// stored first, since experience needs the action sum, and online scores are sent before the
// screen is built, since it shows the new totals. Two cases leave early with a change of state and
// show no end screen: a car on show on the external display, and an academy race.
void BuildResultsScreen() {
    Game* game = Game::GetInstance();
    GS_Race* race = raceState();
    TrackScene* scene = trackScene();
    RaceCar* player = playerCar();
    if (!game || !race || !scene || !player) {
        zorvik::os::Log::writef(2, "BuildResultsScreen: no race to show");
        return;
    }
    if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->ReleaseRaceResources();
    player->ResetDrive();
    // A finished car on show on the external screen: the results wait for the session's.
    if (CAirplayHud::Get()->m_bShowing) {
        game->ChangeState(kStateAfterNetworkResults, false, true);
        return;
    }

    // The race's figures.
    FlashDataBase* flash = FlashDataBase::ManageInstance();
    flash->SetInt(80, player->m_racePosition);
    flash->SetInt(81, game->m_nCurrentTrack);
    const int32_t trackId = trackIdOf(game->m_nCurrentTrack);
    flash->SetString(82, trackId >= 1 && trackId <= 12 ? text(kTrackNameTexts[trackId - 1]).c_str() : "");
    flash->SetInt(83, game->m_nRaceType);
    flash->SetString(84, text(kTextRaceType + game->m_nRaceType).c_str());
    flash->SetInt(85, 0);
    flash->SetInt(94, player->m_takedownCount);
    flash->SetString(95, FormatThousands(static_cast<int32_t>(player->m_actionRecordB)).c_str());
    flash->SetString(96, FormatThousands(static_cast<int32_t>(player->m_actionScore)).c_str());
    flash->SetInt(97, player->m_eventCount);

    // The money by category.
    int32_t totals[28] = {};
    // Added up in 64 bits so that 28 large totals cannot overflow on the way; it is narrowed to 32
    // bits only when handed to ComputeExperience.
    int64_t sum = 0;
    if (ScriptManager* scripts = ScriptManager::FindInstance())
        for (int k = 0; k < 28; ++k) totals[k] = scripts->GetActionTotal(k);
    for (int32_t t : totals) sum += t;
    Profile* profile = GetCurrentProfile();
    int32_t types[8];
    ComputeResultTypes(totals, profile ? profile->m_money : 0, types);
    ResultManager* results = ResultManager::ManageInstance();
    for (int32_t type = 0; type < 8; ++type) results->SetResult(type, types[type]);

    // The network game's side.
    const bool network = networkGame();
    NetworkManager* net = network ? &NetworkManager::GetInstance() : nullptr;
    ExperienceFigures xp;
    bool online = false;
    std::string playerName;
    if (network && net) {
        if (net->m_bAcademyMode) {
            // The academy challenge submits the race time and goes back to its lobby.
            net->SendAcademyScore(player->m_chrono.GetTime());
            net->m_bAcademyResult = true;
            changeState(kStateAfterNetworkResults);
            return;
        }
        net->m_bAcademyResult = false;
        PlayerInfo* local = net->GetLocalPlayer();
        if (local) playerName = local->GetName();
        online = CNetSession::GetMode() == 3;
        if (online) {
            // Despite its name, m_playerLevel serves here as the stored experience total, and the
            // new total goes back through SetPlayerLevel before the lobby information is sent.
            xp = ComputeExperience(static_cast<int32_t>(sum), net->m_playerLevel);
            net->SetPlayerLevel(xp.total);
            net->SendLobbyUserInfo();
            SendOnlineResults(player->m_chrono.GetTime(), game->m_nCurrentTrack, player->m_racePosition, xp);
            if (local) {
                NetRaceResults& table = net->Results();
                // The local player's row is found by owner key rather than by place, so it does
                // not matter whether the table has been sorted yet. Its levels entry receives the
                // experience total, not the level number. The count is capped at kRows to stay
                // inside the table.
                for (int i = 0; i < net->GetPlayerCount() && i < NetRaceResults::kRows; ++i)
                    if (table.keys[i] == local->m_ownerKey) {
                        table.levels[i] = xp.total;
                        break;
                    }
            }
        }
    }

    // The network branch has set this flag already. Clearing it here as well keeps an earlier
    // academy race from marking an offline result as its own.
    if (!network) NetworkManager::GetInstance().m_bAcademyResult = false;

    // Cars and traffic at rest.
    player->SetControlMode(5);
    player->m_bEmitParticles = false;
    player->ResetDrive();
    player->m_frontWheelSpin = player->m_rearWheelSpin = 0.f;
    // Starts at 1 because car 0 is the player's, which stays visible. GP_RaceResults::Deactivate
    // sets m_bShown again for all cars.
    for (int i = 1; i < scene->GetRaceCarCount(); ++i) {
        RaceCar* car = scene->GetRaceCar(i);
        car->SetControlMode(4);
        car->m_bShown = false;
    }
    resetTraffic();

    // Sounds.
    ResultsScreenServices& services = GetResultsScreenServices();
    // Silence has to come before the result sounds and music are started, or it would cut them off
    // too.
    if (services.stopAllSounds)
        services.stopAllSounds();
    else if (SoundManager* sound = SoundManager::FindInstance())
        sound->StopAllAndReleaseSounds();
    playSound(75);
    playMusic(604);
    playSound(ResultSoundId(game->m_nRaceType, player->m_racePosition, RaceEndRandom::Next()));

    // The end screen, with the race's standings beside it.
    ShowRaceStandings();
    // With neither a hook nor the HUD movie there is nobody to receive the members. Everything
    // before this point, including money, scores and sounds, has been done by then.
    if (!services.showEndScreen && !hudMoviePresent()) return;
    EndScreenInput in;
    const int32_t event = GS_Race::RaceEventIndex();
    in.raceSuccess = game->m_bRaceSuccess;
    in.eventRace = game->m_bEventRace;
    in.networkGame = network;
    in.onlineSession = online;
    in.starRank = race->GetStarRank(event);
    // The stars the race end gave the event, so the page and the event say the same.
    in.totalStars = race->m_raceStars;
    in.raceType = game->m_nRaceType;
    in.finalRank = race->m_finalRank;
    in.playerName = playerName;
    in.experience = xp;
    in.levelPoints = online ? ComputeLevelPoints(xp.newLevel) : 0;
    if (in.eventRace && event >= 0) {
        EventManager* events = game->GetEventManager();
        const int32_t g1 = events->GetNextGoalLevel(event, -1);
        // The first goal level is asked for with -1, the second by passing the first. A negative
        // answer means there is no such goal, and its text and reached flag keep their initial
        // values.
        const int32_t g2 = events->GetNextGoalLevel(event, g1);
        const int32_t goals[2] = {g1, g2};
        for (int k = 0; k < 2; ++k) {
            if (goals[k] < 0) continue;
            events->FormatGoalProgress(event, goals[k], in.goalText[k]);
            in.goalReached[k] = events->IsGoalReached(event, goals[k]);
        }
    }
    const std::vector<EndScreenMember> members = BuildEndScreenMembers(in);
    if (services.showEndScreen)
        services.showEndScreen(members);
    else
        showEndScreenOnHud(members);
}

// ---- the outro ----

void GP_RaceOutro::OnSceneLoaded() {
    if (RaceCar* car = playerCar()) {
        car->m_bDone = false;
        car->SetNodeVisible(true);
    }
}

void GP_RaceOutro::Activate() {
    RaceCar* car = playerCar();
    if (!car) return;
    car->SetControlMode(LogicCar::kModeAI);
    if (CAirplayManager* airplay = CAirplayManager::FindInstance()) airplay->ReleaseRaceResources();
    setAllOutroFlags(true);
    resetTraffic();
    // Starting the timer at 0 arms it; Update raises the continue flag once the delay has passed.
    m_timerMs = 0;
    playMusic(605);
    // The mask keeps the low three bits, so one of eight sounds, 147 to 154, is played.
    playSound(147 + static_cast<int32_t>(RaceEndRandom::Next() & 7));
    if (SceneObjectManager* manager = objects()) {
        zorvik::core::vector3df position;
        zorvik::core::quaternion rotation;
        carPlacement(car, position, rotation);
        manager->ShowCameraAnimation(kRelativeCameraRow, position, rotation);
        manager->StartCameraAnimationScript(kRelativeCameraRow);
        manager->PlayCameraAnimation(kRelativeCameraRow, "camangle11", false, false);
    }
}

void GP_RaceOutro::Update(int dtMs) {
    if (StepContinueTimer(m_timerMs, dtMs))
        if (GS_Race* race = raceState()) race->m_bContinue = true;
}

void GP_RaceOutro::UpdateScene(int dtMs) {
    (void)dtMs;
    RaceCar* car = playerCar();
    SceneObjectManager* manager = objects();
    if (!car || !manager) return;
    zorvik::core::vector3df position;
    zorvik::core::quaternion rotation;
    carPlacement(car, position, rotation);
    // The car keeps driving during the outro, so the camera row is placed at its position and
    // rotation again on each scene update; otherwise the shot would stay where the outro began.
    manager->ShowCameraAnimation(kRelativeCameraRow, position, rotation);
}

void GP_RaceOutro::OnFlashMouseEvent(const MenuEvent* event) {
    if (!continuePressed(event)) return;
    changeState(kStateAfterOutro);
    raceState()->m_bContinue = false;
    playSound(kContinueSound);
}

void GP_RaceOutro::OnCameraEvent() {
    // Setting the camera up reports an ended clip again when the new one cannot run (a missing
    // clip): one report at a time.
    if (m_bInCameraEvent) return;
    m_bInCameraEvent = true;
    if (SceneObjectManager* manager = objects())
        manager->PlayCameraAnimation(kRelativeCameraRow, "camangle12", true, false);
    m_bInCameraEvent = false;
}

void GP_RaceOutro::Deactivate() {
    if (GetGameShell().IsExternalDisplayConnected()) ApplyDeviceDetailSettings(false);
    if (Game* game = Game::GetInstance()) game->StopFPSAveraging();
    // Takes back the outro flag that Activate set on the cars. Their particles stay off.
    if (TrackScene* scene = trackScene())
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) scene->GetRaceCar(i)->m_aiDriver.m_bOutro = false;
    if (SceneObjectManager* manager = objects()) manager->HideCameraAnimation(kRelativeCameraRow);
    if (GS_Race* race = raceState()) race->m_bContinue = false;
}

// ---- the results ----

void GP_RaceResults::OnSceneLoaded() {
    RaceCar* car = playerCar();
    Game* game = Game::GetInstance();
    if (!car || !game) return;
    car->m_bDone = false;
    car->SetNodeVisible(true);
    const zorvik::core::vector3df p = car->m_position;
    const float h = car->m_angles.Y;
    // A turn about the vertical axis by minus the car's heading, written with half angles. A
    // heading of a quarter turn gives Y = -0.707 and W = 0.707. It is kept in a member because
    // Update places the car with it on each step.
    m_carRotation = zorvik::core::quaternion(0.f, std::sin(-h / 2.f), 0.f, std::cos(-h / 2.f));
    // The race's nodes, then whatever else of the track hangs at the scene's root (sky, sun, lights,
    // track objects, traffic); the camera animations and the player's car stay.
    for (zorvik::scene::ISceneNode* node : m_hiddenNodes) node->drop();
    // Each entry holds a reference, so leftovers of an earlier set-up are dropped before the list
    // is emptied and refilled.
    m_hiddenNodes.clear();
    zorvik::scene::ISceneNode* keep = car->GetRootNode();
    // The collected vector is owned here and freed at the end of the method; the references that
    // last are those taken in m_hiddenNodes.
    std::unique_ptr<std::vector<zorvik::scene::ISceneNode*>> nodes(CollectResultsHiddenNodes(game->GetScene()));
    for (zorvik::scene::ISceneNode* node : *nodes) HideResultsNode(node, keep, m_hiddenNodes);
    if (zorvik::scene::ISceneManager* manager = game->GetSceneManager()) {
        zorvik::scene::ISceneNode* root = manager->getRootSceneNode();
        // Only the root's direct children are switched off here. An ancestor of the player's car
        // is passed over, as hiding it would take the car along, and a child that is already
        // invisible is not recorded, so Deactivate will not show it by mistake.
        for (zorvik::scene::ISceneNode* child = root->getChildren().front(); child; child = child->getNextSibling())
            if (!isCameraAnimationNode(child) && child->isVisible() && child != keep && !isAncestorOf(child, keep)) {
                child->setVisible(false);
                child->grab();
                m_hiddenNodes.push_back(child);
            }
    }
    // The track's baked nodes are drawn by the scene's extra pass, whatever their visibility.
    if (auto* track = dynamic_cast<TrackScene*>(game->GetScene())) track->m_bExtraNodesOff = true;
    // No sky covers the results scene: the post effect's target starts each frame cleared, or the
    // race's last frames would stay behind the podium.
    if (PostEffectManager* effects = game->GetPostEffectManager()) effects->SetClearEachFrame(true);
    refreshRenderLists();
    zorvik::os::Log::writef(1, "GP_RaceResults: results scene of race type %d, %d nodes hidden", game->m_nRaceType,
                            static_cast<int>(m_hiddenNodes.size()));
    m_bPodium = RaceTypeHasPodium(game->m_nRaceType);
    m_resultsAnimation = m_bPodium ? kPodiumResultsRow : kNoPodiumResultsRow;
    // The cosine of a quarter turn is almost 0, so the quaternion (0, 1, 0, 0) is half a turn
    // about the vertical axis. The camera rows thus use the car's heading turned round, while the
    // car itself keeps m_carRotation.
    const float halfTurnW = std::cos(static_cast<float>(M_PI) / 2.f);
    const zorvik::core::quaternion r =
        SceneObjectManager::Multiply(m_carRotation, zorvik::core::quaternion(0.f, 1.f, 0.f, halfTurnW));
    SceneObjectManager* manager = objects();
    if (manager) {
        manager->ShowCameraAnimation(m_resultsAnimation, p, r);
        manager->StartCameraAnimationScript(m_resultsAnimation);
        manager->PlayCameraAnimationCarClip(m_resultsAnimation);
    }
    // Lets the first camera event settle the podium once for this visit.
    m_bPodiumSettled = false;
    if (m_bPodium && manager) {
        m_podiumClip = PodiumClip(game->m_nRaceType, game->m_bRaceSuccess, networkGame(), car->m_racePosition);
        // Only the first figure row is shown and placed, but the clip is started on every row of
        // the range. Deactivate hides the same single row.
        manager->ShowCameraAnimation(kFirstPodiumFigureRow, p, r);
        for (int i = kFirstPodiumFigureRow; i <= kLastPodiumFigureRow; ++i)
            manager->PlayCameraAnimationClip(i, m_podiumClip.c_str(), false);
    }
    m_timerMs = 0;
}

void GP_RaceResults::Activate() { BuildResultsScreen(); }

void GP_RaceResults::Update(int dtMs) {
    if (RaceCar* car = playerCar()) {
        // The car is first put on the camera animation, and its ground angles are then updated
        // from that new placement.
        if (SceneObjectManager* manager = objects())
            manager->PlaceCarOnCameraAnimation(m_resultsAnimation, car, m_carRotation);
        car->UpdateGroundAngles();
    }
    if (StepContinueTimer(m_timerMs, dtMs))
        if (GS_Race* race = raceState()) race->m_bContinue = true;
}

void GP_RaceResults::OnFlashMouseEvent(const MenuEvent* event) {
    if (!continuePressed(event)) return;
    // The race state is known to exist here, since continuePressed returns false without one.
    raceState()->m_bContinue = false;
    playSound(kContinueSound);
    changeState(networkGame() ? kStateAfterNetworkResults : kStateAfterResults);
}

void GP_RaceResults::OnCameraEvent() {
    SceneObjectManager* manager = objects();
    if (!manager || m_bInCameraEvent) return;
    // Starting the clip can report another camera event before it returns, as in the outro; the
    // flag makes that nested call leave at once.
    m_bInCameraEvent = true;
    manager->PlayCameraAnimation(m_resultsAnimation, "outrostillanim", true, false);
    m_bInCameraEvent = false;
    if (m_bPodiumSettled) return;
    // Marked before the checks below, so the podium is settled on the first event whatever the
    // kind of race, and later events only restart the still camera.
    m_bPodiumSettled = true;
    RaceCar* car = playerCar();
    if (!networkGame()) return;
    NetworkManager* net = &NetworkManager::GetInstance();
    if (net->m_bAcademyMode || !car) return;
    int32_t place = car->m_racePosition;
    NetRaceResults& table = net->Results();
    // Names are terminated, then rows sorted, and only then is the place read, because
    // NetworkPlaceOf derives it from the row index. If the local player has no row, the car's own
    // race position stands.
    TerminateNetworkNames(table);
    SortNetworkResults(table);
    if (PlayerInfo* local = net->GetLocalPlayer()) place = NetworkPlaceOf(table, local->m_ownerKey, place);
    m_podiumClip = PodiumPlaceClip(place);
    if (m_bPodium)
        for (int i = kFirstPodiumFigureRow; i <= kLastPodiumFigureRow; ++i)
            manager->PlayCameraAnimationClip(i, m_podiumClip.c_str(), false);
}

void GP_RaceResults::Deactivate() {
    Game* game = Game::GetInstance();
    if (game) game->StopFPSAveraging();
    ApplyDeviceDetailSettings(false);
    if (TrackScene* scene = trackScene())
        for (int i = 0; i < scene->GetRaceCarCount(); ++i) scene->GetRaceCar(i)->m_bShown = true;
    if (SceneObjectManager* manager = objects()) {
        // The row chosen in OnSceneLoaded is hidden, so m_resultsAnimation and m_bPodium must not
        // change in between.
        manager->HideCameraAnimation(m_resultsAnimation);
        if (m_bPodium) manager->HideCameraAnimation(kFirstPodiumFigureRow);
    }
    // Every node the scene set-up hid shows again; nodes hidden before it stay hidden.
    for (zorvik::scene::ISceneNode* node : m_hiddenNodes) {
        // Shown before the reference is dropped, since the drop may be the last one and destroy
        // the node. The list is emptied afterwards so that the next set-up does not drop the same
        // references again.
        node->setVisible(true);
        node->drop();
    }
    m_hiddenNodes.clear();
    if (TrackScene* track = trackScene()) track->m_bExtraNodesOff = false;
    if (PostEffectManager* effects = game ? game->GetPostEffectManager() : nullptr) effects->SetClearEachFrame(false);
    refreshRenderLists();
    // The overlay root is among the nodes collected for hiding, so the loop above may have made it
    // visible again; switching the overlay off has to come after it.
    if (game && game->GetScene() && game->GetScene()->m_pOverlayRoot) game->GetScene()->SetOverlayVisible(false);
    if (zorvik::IDevice* device = game ? game->GetDevice() : nullptr)
        if (zorvik::video::IVideoDriver* driver = device->getVideoDriver()) driver->restoreState();
    if (TrophyManager* trophies = TrophyManager::FindInstance()) trophies->Reset();
    if (GS_Race* race = raceState()) race->m_bContinue = false;
}
