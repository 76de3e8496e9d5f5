/*
 * Moves the game from one state object to another and looks up what each state shows.
 * RequestChange and RequestPopTo look the id up in the state table and keep a single pending
 * request, which Update carries out later through PopState and PushState; a change between two ids
 * that share the top object skips this and takes effect at once. The stack borrows its objects
 * from sGameStates and never deletes them, so BuildStateTables must run before the first request
 * and FreeStateTables after the stack is emptied. The remaining functions read a movie-set row's
 * use states and screen codes.
 */
#include "core/StateStack.h"

#include "core/BaseState.h"
#include "core/Game.h"
#include "core/LoadingScreen.h"
#include "core/StateFactory.h"

#include "menus/T_SWFManager.h"
#include "profile/ProfileManager.h"
#include "render/LoadingScreenHook.h"

#include "os.h"

namespace {

constexpr const char* kNone = kNoLoadedScene;
constexpr const char* kTrack = kTrackScene;
constexpr const char* kGarage = "Garage.bdae";
constexpr const char* kNewGarage = "NewGarage.bdae";

} // namespace

// race kind, state object, page, scene, camera, movie set, pick set, video, lock
const StateInfo sStateInfoTable[kStateCount] = {
    {0, 0, 0, kNone, 0, 0, 0, nullptr, false},
    {0, 2, 0, kNone, 0, 0, 0, nullptr, false},
    {0, 5, 0, kNone, 0, 0, 0, "LOGO_Korvalis_iPhone_480x320.m4v", false},
    {0, 3, 1, kGarage, 1, 2, 0, nullptr, false},
    {0, 3, 1, kGarage, 1, 1, 0, nullptr, false},
    {0, 3, 1, kGarage, 2, 2, 0, nullptr, false},
    {0, 3, 1, kGarage, 2, 3, 0, nullptr, false},
    {0, 3, 1, kGarage, 2, 4, 0, nullptr, false},
    {0, 3, 1, kGarage, 2, 5, 0, nullptr, false},
    {0, 3, 20, kGarage, 4, 6, 0, nullptr, false},
    {0, 3, 20, kGarage, 4, 7, 0, nullptr, false},
    {0, 3, 21, kGarage, 4, 8, 0, nullptr, false},
    {0, 3, 1, kGarage, 4, 10, 0, nullptr, false},
    {0, 3, 5, kGarage, 5, 11, 1, nullptr, false},
    {0, 3, 1, kGarage, 5, 11, 1, nullptr, false},
    {0, 3, 1, kGarage, 5, 27, 1, nullptr, false},
    {0, 3, 29, kGarage, 5, 12, 1, nullptr, false},
    {0, 3, 1, kGarage, 5, 13, 1, nullptr, false},
    {0, 3, 1, kGarage, 4, 14, 0, nullptr, false},
    {0, 3, 29, kGarage, 4, 15, 0, nullptr, false},
    {0, 3, 1, kGarage, 4, 16, 0, nullptr, false},
    {0, 3, 24, kGarage, 8, 17, 0, nullptr, false},
    {0, 3, 33, kGarage, 2, 18, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 19, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 19, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 20, 0, nullptr, false},
    {0, 3, 33, kGarage, 2, 19, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 19, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 21, 0, nullptr, false},
    {0, 3, 33, kGarage, 2, 21, 0, nullptr, false},
    {0, 3, 33, kGarage, 2, 21, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 18, 0, nullptr, false},
    {0, 3, 33, kGarage, 8, 18, 0, nullptr, false},
    {0, 1, 2, kNewGarage, 12, 25, 0, nullptr, false},
    {0, 1, 3, kNewGarage, 15, 26, 0, nullptr, false},
    {0, 3, 1, kGarage, 4, 9, 0, nullptr, false},
    {0, 3, 32, kGarage, 2, 41, 0, nullptr, false},
    {0, 3, 33, kGarage, 2, 42, 0, nullptr, false},
    {1, 4, 6, kTrack, 17, 28, 0, nullptr, false},
    {1, 4, 7, kTrack, 13, 30, 0, nullptr, false},
    {1, 4, 8, kTrack, 16, 30, 0, nullptr, false},
    {1, 4, 9, kTrack, 16, 31, 0, nullptr, false},
    {2, 4, 10, kTrack, 13, 32, 0, nullptr, false},
    {4, 4, 11, kTrack, 13, 33, 0, nullptr, false},
    {4, 4, 12, kTrack, 13, 34, 0, nullptr, false},
    {2, 4, 13, kTrack, 13, 32, 0, nullptr, false},
    {2, 4, 14, kTrack, 14, 32, 0, nullptr, false},
    {3, 4, 15, kTrack, 15, 29, 0, nullptr, false},
    {1, 4, 16, kTrack, 15, 35, 0, nullptr, false},
    {0, 1, 17, kNone, 0, 36, 0, nullptr, false},
    {0, 1, 18, kNone, 0, 37, 0, nullptr, false},
    {0, 1, 19, kNone, 0, 38, 0, nullptr, false},
    {0, 1, 30, kNone, 0, 39, 0, nullptr, false},
    {0, 1, 31, kNone, 0, 40, 0, nullptr, false},
    {0, 2, 0, kNone, 0, 0, 0, nullptr, false},
    {0, 3, 1, kGarage, 0, 0, 0, nullptr, false},
};

// The result points into the constant table, so it stays valid and is not to be freed. Valid ids
// run from 0 to 55.
const StateInfo* GetStateInfo(int id) {
    if (id < 0 || id >= kStateCount) return nullptr;
    return &sStateInfoTable[id];
}

namespace {

// Null both for a slot out of range and for an empty slot such as 0, so callers have to expect a
// state without an object.
BaseState* StateObjectOf(const StateInfo& info) {
    const int slot = info.stateObject;
    if (slot < 0 || slot >= kGameStateCount) return nullptr;
    return sGameStates[slot].state;
}

// BuildStateTables leaves every flag false, so a change replaces the top state unless a flag is
// set afterwards.
bool PushFlagOf(const StateInfo& info) {
    const int slot = info.stateObject;
    return slot >= 0 && slot < kGameStateCount && sGameStates[slot].push;
}

constexpr int kRaceLoadState = 38;

// The plain screen over every change into a state from 3 on, except the race's own phases; the
// race variant over the race start unless the game asked for a start without it or the race is
// loaded already.
void ShowLoadingScreenFor(int id) {
    // Ids 40 to 48 run on a track that is already up. State 39 is not among them, but it shares
    // the race object with 38, and a change between those two never comes through here.
    if (id < 3 || (id >= 40 && id <= 48)) return;
    if (id != kRaceLoadState) {
        ShowLoadingScreen(false);
        return;
    }
    // Without a Game object the race variant is still shown; only an existing game can call it
    // off.
    Game* game = Game::GetInstance();
    if (game && (game->m_bStartRequest || game->m_bRaceLoaded)) return;
    if (T_SWFManager* movies = T_SWFManager::FindInstance()) movies->FinishLoading();
    ShowLoadingScreen(true);
}

// What a page or a race left in the profile only in memory (money a race paid as it ran, a
// setting, a rate answer) reaches the disk when the next page comes up; within a race (its load
// up to its slow motion) nothing is written until it ends.
void KeepProfileSaved(int32_t enteredId) {
    // The skipped range is 38 to 46, so 47, the first state after the slow motion, is where a
    // race's changes are written.
    if (enteredId >= kRaceLoadState && enteredId <= 46) return;
    if (ProfileManager* profiles = ProfileManager::FindInstance()) profiles->SaveIfChanged();
}

} // namespace

// The state objects must still exist here, because each one left on the stack gets its Exit call.
StateStack::~StateStack() { PopAll(); }

// Example: going from state 3 to 9 only changes the id, since both rows use slot 3; going from 3
// to 38 swaps slot 3 for slot 4 and waits for Update. An empty stack and a row without an object
// also compare equal, so that change is immediate too.
void StateStack::RequestChange(int id, bool reactivate) {
    const StateInfo* info = GetStateInfo(id);
    if (!info) {
        zorvik::os::Log::writef(3, "StateStack: no state %d", id);
        return;
    }
    BaseState* target = StateObjectOf(*info);
    if (target == GetTop()) {
        const int32_t from = m_currentId;
        m_currentId = id;
        if (ChangeListener() && from != id) ChangeListener()(from, id);
        // Set even when the id stays the same, so asking for the current state again can restart
        // its page.
        if (reactivate && target) target->m_flags |= BaseState::FlagReactivatePage;
        // Update would miss this change, because it compares the id before and after its own work
        // and this one has already been set.
        if (from != id) KeepProfileSaved(id);
        return;
    }
    // From id 0 there is nothing to replace, so the target is pushed without a pop.
    if (m_currentId == 0)
        m_requestKind = PushFirst;
    else
        m_requestKind = PushFlagOf(*info) ? Push : Replace;
    m_requestTarget = target;
    // A pushed state is told which id it covers; the other kinds pass 0.
    m_requestParameter = m_requestKind == Push ? m_currentId : 0;
    m_pendingId = id;
}

// Unlike RequestChange, this has no shortcut for a target already on top: that state is exited
// and, if it is not found further down, pushed again.
void StateStack::RequestPopTo(int id) {
    const StateInfo* info = GetStateInfo(id);
    if (!info) {
        zorvik::os::Log::writef(3, "StateStack: no state %d", id);
        return;
    }
    m_requestKind = PopTo;
    m_requestTarget = StateObjectOf(*info);
    m_requestParameter = 0;
    m_pendingId = id;
}

// The listener is shared by all stacks and starts empty, which is why it is tested before each
// call.
std::function<void(int32_t from, int32_t to)>& StateStack::ChangeListener() {
    static std::function<void(int32_t, int32_t)> listener;
    return listener;
}

bool StateStack::Update() {
    const int32_t before = m_currentId;
    const bool popped = ApplyRequest();
    if (m_currentId != before) KeepProfileSaved(m_currentId);
    return popped;
}

// The id changes and the listener is told before any state is exited or entered, so Exit and Enter
// already see the new id in GetCurrentId.
bool StateStack::ApplyRequest() {
    if (m_pendingId != 0) {
        const int32_t from = m_currentId;
        m_currentId = m_pendingId;
        m_pendingId = 0;
        if (ChangeListener() && from != m_currentId) ChangeListener()(from, m_currentId);
    }
    if (m_requestKind == None) return false;

    // The request is taken before it is applied: a state that asks for another change from its
    // Exit or Enter has that request kept for the next frame.
    const int32_t kind = m_requestKind;
    BaseState* target = m_requestTarget;
    const int32_t parameter = m_requestParameter;
    m_requestKind = None;
    m_requestTarget = nullptr;

    // Must come before the pops and pushes, so the screen is up while Exit and Enter do their
    // work.
    ShowLoadingScreenFor(m_currentId);
    bool popped = false;
    switch (kind) {
    case PopTo:
        popped = PopState(true, target);
        break;
    case PopEverything:
        while (!m_stack.empty()) PopState(false, nullptr);
        break;
    case Replace:
        RefreshLoadingScreen();
        // Only the top goes. With A below B, replacing B by C runs B.Exit(true), A.Suspend() and
        // C.Enter(): A is suspended again without a Resume between, so Suspend has to bear
        // repeated calls.
        PopState(false, nullptr);
        break;
    default:
        break;
    }
    // A null target leaves the stack as the pops left it. A state that was popped back to has been
    // resumed already and only needs its page activated; one not found is pushed as new.
    if (target) {
        if (popped)
            target->ActivatePage(true);
        else
            PushState(target, parameter);
    }
    // The race start keeps its screen up until its track has loaded.
    if (m_currentId != kRaceLoadState) HideLoadingScreen();
    return popped;
}

// With A, B, C on the stack and A as target, C and B get Exit(false), A gets Resume and the result
// is true. The old top is removed without being compared with the target. When the target is not
// found the stack ends up empty and the result is false.
bool StateStack::PopState(bool untilTarget, BaseState* target) {
    if (m_stack.empty()) return false;
    // Exit runs before the pop, so GetTop still answers the leaving state during the call.
    m_stack.back()->Exit(!untilTarget);
    m_stack.pop_back();
    if (!untilTarget) return false;
    for (;;) {
        if (m_stack.empty()) return false;
        BaseState* next = m_stack.back();
        if (next == target) {
            next->Resume();
            return true;
        }
        RefreshLoadingScreen();
        next->Exit(false);
        m_stack.pop_back();
    }
}

// The parameter is stored before Enter so that Enter can read it, and the new state is already on
// top by then.
void StateStack::PushState(BaseState* state, int parameter) {
    if (!m_stack.empty()) m_stack.back()->Suspend();
    m_stack.push_back(state);
    state->m_requestParameter = parameter;
    state->Enter();
}

// The current id and any pending request are left as they are.
void StateStack::PopAll() {
    while (!m_stack.empty()) PopState(false, nullptr);
}

bool StateStack::UpdateTop(int dtMs) {
    BaseState* top = GetTop();
    if (!top) return false;
    top->Update(dtMs);
    return true;
}

void StateStack::RenderTop() {
    if (BaseState* top = GetTop()) top->Render();
}

void StateStack::TouchTop(int phase, int x, int y, int slot) {
    if (BaseState* top = GetTop()) top->OnTouch(phase, x, y, slot);
}

void StateStack::KeyTop(int action, int key) {
    if (BaseState* top = GetTop()) top->OnKey(action, key);
}

void StateStack::FlashEventTop(const char* name, swfplayer::as_object* arguments) {
    if (BaseState* top = GetTop()) top->OnFlashEvent(name, arguments);
}

void StateStack::FlashMouseEventTop(const MenuEvent* event) {
    if (BaseState* top = GetTop()) top->OnFlashMouseEvent(event);
}

// The row number is the positive screen code: code 2 gives MenuOfficeDesk_Screen_node.
const ScreenNodeInfo sScreenNodeTable[kScreenNodeCount] = {
    {nullptr, 0},
    {"MenuFlash_Screen_node03", 1},
    {"MenuOfficeDesk_Screen_node", 3},
    {"MenuFlash_Screen_node02", 1},
    {"MenuFlash_Screen_node", 0},
    {"Garage_DisplayMenuWall_node", 0},
    {"MenuFlash_TVBaseScreen_node", 3},
    {"MenuFlashScreenTable_node", 3},
    {"MenuFlashScreenConsole_node", 0},
    {"MenuFlashScreenSound_node", 0},
};

namespace {

// Words 12 to 17 of the row; 0 (none) for a slot outside 0 to 5.
int32_t ScreenCodeOf(const int32_t* row, int slot) {
    if (!row || slot < 0 || slot >= kSwfSlotCount) return 0;
    // Slot 2 reads word 2 * 6 + 2 = 14.
    return row[2 * kSwfSlotCount + slot];
}

// Accepts codes 1 to 9; the negative placement codes must never index the table.
const ScreenNodeInfo* ScreenNodeOf(const int32_t* row, int slot) {
    const int32_t code = ScreenCodeOf(row, slot);
    if (code < 1 || code >= kScreenNodeCount) return nullptr;
    return &sScreenNodeTable[code];
}

} // namespace

// Points into the caller's row, so writing through it changes that slot's use state in place: slot
// 2 is word 8.
int32_t* GetSwfUseStateRef(int32_t* row, int slot) {
    if (!row || slot < 0 || slot >= kSwfSlotCount) return nullptr;
    return &row[kSwfSlotCount + slot];
}

const char* GetSwfScreenNodeName(const int32_t* row, int slot) {
    const ScreenNodeInfo* node = ScreenNodeOf(row, slot);
    return node ? node->name : nullptr;
}

// 0 is also the kind of real nodes, such as code 4, so use the name to tell whether there is a
// node.
int32_t GetSwfScreenNodeKind(const int32_t* row, int slot) {
    const ScreenNodeInfo* node = ScreenNodeOf(row, slot);
    return node ? node->kind : 0;
}

// Code 0, also the answer for a bad slot, is not a placement.
bool IsSwfPlacementCode(const int32_t* row, int slot) {
    const int32_t code = ScreenCodeOf(row, slot);
    return code >= -4 && code <= -1;
}

bool IsSwfScreenCode2(const int32_t* row, int slot) { return ScreenCodeOf(row, slot) == -2; }
bool IsSwfScreenCode3(const int32_t* row, int slot) { return ScreenCodeOf(row, slot) == -3; }
bool IsSwfScreenCode4(const int32_t* row, int slot) { return ScreenCodeOf(row, slot) == -4; }

void NoSceneNodeAction() {}
