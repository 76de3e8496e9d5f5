// The two pages that close a race while the track scene stays loaded: the outro (state 48, page
// 16), where the player's car drives on under AI control with the relative camera riding along,
// and the results (state 47, page 15), where the player's car stands in the results scene with the
// podium figures and the results screen is filled (BuildResultsScreen).
#pragma once

#include "core/GamePage.h"

#include "quaternion.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvik::scene {
class ISceneNode;
}
class Scene;
class GS_Race;
struct NetRaceResults;

// The end pages' own random draws: state = state x 389569705 + 1196435762, value = state >> 16.
// Seeded from the clock at start-up; a race's seed sets it (SeedRaceWorld).
namespace RaceEndRandom {
void SetSeed(uint32_t seed);
uint32_t GetState();
uint32_t Next();
} // namespace RaceEndRandom

// The continue button works this long after a page starts.
constexpr int32_t kContinueDelayMs = 3000;
// Continue state changes: after the outro, after the results, after the results of a network game.
constexpr int32_t kStateAfterOutro = 53;
constexpr int32_t kStateAfterResults = 49;
constexpr int32_t kStateAfterNetworkResults = 50;
constexpr int32_t kContinueSound = 616;

// The continue timer of both pages: while timer >= 0 it counts; past the delay it becomes -1 and
// true is returned once (the caller sets the continue flag).
bool StepContinueTimer(int32_t& timerMs, int32_t dtMs);

// Race camera animation rows the pages use.
constexpr int kRelativeCameraRow = 0;
constexpr int kPodiumResultsRow = 3;
constexpr int kNoPodiumResultsRow = 4;
constexpr int kFirstPodiumFigureRow = 5;
constexpr int kLastPodiumFigureRow = 10;

// "r_1" to "r_6" for places 1 to 6, "" for any other.
const char* PodiumPlaceClip(int32_t place);
// The clip of every podium figure when the results scene loads: "idle" in race type 5, in a lost
// race of any type but 0 and in a network game; else the player's place clip.
const char* PodiumClip(int32_t raceType, bool raceSuccess, bool networkGame, int32_t position);

// Every name of the table cut to 15 characters and terminated (peers fill the table).
void TerminateNetworkNames(NetRaceResults& results);
// Bubble sort of the six places by finish value, all columns together; a place whose value is
// below 1 never moves, equal values keep their order.
void SortNetworkResults(NetRaceResults& results);
// 1 + the first place holding the key; fallback without a match.
int32_t NetworkPlaceOf(const NetRaceResults& results, int32_t playerKey, int32_t fallback);

// The nodes the results scene hides: the track scene's render nodes A and B, the scene's extra,
// second, main and overlay roots (null entries kept), then the root node of race car 1 to the
// last. The caller owns the vector.
std::vector<zorvik::scene::ISceneNode*>* CollectResultsHiddenNodes(Scene* scene);

// The result sound for a race type, the player's place and a draw of RaceEndRandom.
int32_t ResultSoundId(int32_t raceType, int32_t position, uint32_t value);

// The eight result types from the 28 action totals and the profile's money.
void ComputeResultTypes(const int32_t totals[28], int32_t profileMoney, int32_t out[8]);

// The experience of an online race: earned = sum / 500, added to the stored total (a negative
// stored total starts from 0 and has no old level). Every value is -1 outside an online race.
struct ExperienceFigures {
    int32_t total = -1;
    int32_t earned = -1;
    int32_t oldLevel = -1;
    int32_t newLevel = -1;
};
ExperienceFigures ComputeExperience(int32_t actionSum, int32_t storedTotal);
// An online race's results for the online leaderboards: the race time on the board of the track
// (track index + 1, type 2) and the experience earned on board 0 (type 1, with the win and the
// race as its two sub-values), sent in one request; a new level sends its tracking event.
constexpr int32_t kBoardTypeExperience = 1;
constexpr int32_t kBoardTypeRaceTime = 2;
constexpr int kTrackingLevelUp = 14477;
void SendOnlineResults(int32_t raceTimeMs, int32_t trackIndex, int32_t racePosition, const ExperienceFigures& xp);

// One member of the end-screen object, in the order it is set.
struct EndScreenMember {
    enum Kind { kText, kNumber, kBool };
    std::string name;
    Kind kind = kText;
    std::string text;
    double number = 0;
    bool flag = false;
};
// What the end-screen members are made of.
struct EndScreenInput {
    bool raceSuccess = false;
    bool eventRace = false;
    bool networkGame = false;
    bool onlineSession = false;
    int32_t starRank = 0;
    // The stars the race won (its place and goals): what the event keeps.
    int32_t totalStars = 0;
    // The race type and the player's final place, which word the title.
    int32_t raceType = 0;
    int32_t finalRank = 0;
    // Goal texts and whether each was reached (event races).
    std::string goalText[2];
    bool goalReached[2] = {};
    std::string playerName;
    ExperienceFigures experience;
    // ComputeLevelPoints (new level).
    int32_t levelPoints = 0;
};
// Texts come through the text manager (the id itself as text without one); numbers with the
// language's thousands separator.
std::vector<EndScreenMember> BuildEndScreenMembers(const EndScreenInput& input);
// The title's text id: "Race lost" for a missed objective; "Race won!" for a first place where
// the place was the objective; otherwise the words of the objective met (a podium place, the
// laps in time, the takedowns, the collection or the score reached).
int32_t EndScreenTitleText(const EndScreenInput& input);
// The text id of a count of stars, 1 to 7 ("One star" ...); 0 for any other count.
int32_t StarCountText(int32_t stars);
std::string FormatThousands(int32_t value);

// What the results screen reaches outside the race; unset entries use the game's objects.
struct ResultsScreenServices {
    // The HUD movie's end screen; unset: "showEndScreen" on the race HUD movie (id 9).
    std::function<void(const std::vector<EndScreenMember>&)> showEndScreen;
    // Sounds and music; unset: the game's sound manager.
    std::function<void(int32_t id)> playSound;
    std::function<void(int32_t id)> playMusic;
    std::function<void()> stopAllSounds;
};
ResultsScreenServices& GetResultsScreenServices();

class GP_RaceOutro : public GamePage {
public:
    void OnSceneLoaded() override;
    void Activate() override;
    void Update(int dtMs) override;
    void UpdateScene(int dtMs) override;
    void OnFlashMouseEvent(const MenuEvent* event) override;
    void OnCameraEvent() override;
    void Deactivate() override;

    int32_t GetTimer() const { return m_timerMs; }

private:
    int32_t m_timerMs = 0;
    bool m_bInCameraEvent = false;
};

class GP_RaceResults : public GamePage {
public:
    void OnSceneLoaded() override;
    void Activate() override;
    void Update(int dtMs) override;
    void OnFlashMouseEvent(const MenuEvent* event) override;
    void OnCameraEvent() override;
    void Deactivate() override;

    int32_t GetTimer() const { return m_timerMs; }
    int32_t GetResultsAnimation() const { return m_resultsAnimation; }
    bool HasPodium() const { return m_bPodium; }
    bool IsPodiumSettled() const { return m_bPodiumSettled; }
    // The clip the podium figures were last asked to play.
    const std::string& GetPodiumClip() const { return m_podiumClip; }

private:
    zorvik::core::quaternion m_carRotation;
    int32_t m_timerMs = 0;
    int32_t m_resultsAnimation = kNoPodiumResultsRow;
    bool m_bPodium = false;
    bool m_bPodiumSettled = false;
    bool m_bInCameraEvent = false;
    std::string m_podiumClip;
    // The nodes the results scene hid that were visible, shown again when the page closes.
    std::vector<zorvik::scene::ISceneNode*> m_hiddenNodes;
};

// Hides node and everything below it, but not the branch that leads to keep (nor keep); every
// node that was visible is added to hidden.
void HideResultsNode(zorvik::scene::ISceneNode* node, zorvik::scene::ISceneNode* keep,
                     std::vector<zorvik::scene::ISceneNode*>& hidden);

// The activation of the results page: the race's money by category, its Flash figures, the
// network game's side, the cars and traffic at rest, the result sounds and the end screen.
void BuildResultsScreen();
