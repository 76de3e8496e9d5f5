// The active game-state objects, the change requests applied once per frame, and the table that
// maps every state id to its state object, page, scene, camera, movie set and video.
#pragma once

#include "core/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <deque>

namespace swfplayer {
class as_object;
}

class BaseState;
struct MenuEvent;

struct StateInfo {
    // 0 menus and plain states; 1 to 4 the race phases.
    int32_t raceKind;
    // Index into sGameStates.
    int32_t stateObject;
    // Index into sGamePages; 0 = no page.
    int32_t page;
    const char* scene;
    int32_t camera;
    int32_t movieSet;
    int32_t pickSet;
    const char* video;
    // Game::ChangeState leaves a locked state only when forced.
    bool lock;
};

constexpr int kStateCount = 56;
extern const StateInfo sStateInfoTable[kStateCount];

// The scene name of states without a 3D scene, and of the race's track scene.
inline constexpr const char* kNoLoadedScene = "NO_LOADED_SCENE";
inline constexpr const char* kTrackScene = "TRACK_SCENE";

// The row of id, or null for an id outside the table.
const StateInfo* GetStateInfo(int id);

class StateStack : public Singleton<StateStack> {
public:
    // Told once per applied change, with the state left and the state entered (the launcher logs
    // them).
    static std::function<void(int32_t from, int32_t to)>& ChangeListener();

    enum RequestKind { None = -1, PushFirst = 0, Push = 1, Replace = 2, PopEverything = 3, PopTo = 4 };

    StateStack() = default;
    ~StateStack() override;
    StateStack(const StateStack&) = delete;
    StateStack& operator=(const StateStack&) = delete;

    // A switch to state id. When its state object is already on top, the current id changes at
    // once (reactivate: the top activates its page again at its next Update); otherwise the
    // request replaces any pending one. Ids outside the table are refused.
    void RequestChange(int id, bool reactivate);
    // Pops back to the state object of id (pushed when it is not in the stack).
    void RequestPopTo(int id);
    // Applies the pending request; true when it popped back to a state already in the stack.
    // A change of state outside the race's own phases (38 to 46) leaves the profile saved.
    bool Update();

    BaseState* GetTop() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    // Pops every state, each with Exit(true).
    void PopAll();

    // Forwarding to the top state; nothing happens on an empty stack.
    bool UpdateTop(int dtMs);
    void RenderTop();
    void TouchTop(int phase, int x, int y, int slot);
    void KeyTop(int action, int key);
    void FlashEventTop(const char* name, swfplayer::as_object* arguments);
    void FlashMouseEventTop(const MenuEvent* event);

    int GetCurrentId() const { return m_currentId; }
    int GetPendingId() const { return m_pendingId; }
    int GetRequestKind() const { return m_requestKind; }
    BaseState* GetRequestTarget() const { return m_requestTarget; }
    std::size_t GetDepth() const { return m_stack.size(); }

private:
    bool ApplyRequest();
    bool PopState(bool untilTarget, BaseState* target);
    void PushState(BaseState* state, int parameter);

    int32_t m_requestKind = None;
    BaseState* m_requestTarget = nullptr;
    int32_t m_requestParameter = 0;
    int32_t m_pendingId = 0;
    std::deque<BaseState*> m_stack;
    int32_t m_currentId = 0;
};

// Lookups over one movie-set row (18 words: six movie ids, six use states, six screen codes) and a
// display slot 0 to 5.
constexpr int kSwfSlotCount = 6;
int32_t* GetSwfUseStateRef(int32_t* row, int slot);
// The screen-node name and kind of the slot's code; null and 0 for codes below 1 or past the table.
const char* GetSwfScreenNodeName(const int32_t* row, int slot);
int32_t GetSwfScreenNodeKind(const int32_t* row, int slot);
bool IsSwfPlacementCode(const int32_t* row, int slot);
bool IsSwfScreenCode2(const int32_t* row, int slot);
bool IsSwfScreenCode3(const int32_t* row, int slot);
bool IsSwfScreenCode4(const int32_t* row, int slot);
void NoSceneNodeAction();

struct ScreenNodeInfo {
    const char* name;
    int32_t kind;
};
constexpr int kScreenNodeCount = 10;
// Row 0 is empty.
extern const ScreenNodeInfo sScreenNodeTable[kScreenNodeCount];
