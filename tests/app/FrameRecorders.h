// Recording collaborators of Game's frame drawing: a null driver, a scene, post effects and game
// states that write what they are asked into one shared log, and a game-state slot swap that puts
// such states on the stack.
#pragma once

#include "core/BaseState.h"
#include "core/FrameDrawing.h"
#include "app/GameApp.h"
#include "core/StateFactory.h"
#include "core/StateStack.h"

#include "video/CNullDriver.h"

#include <string>
#include <vector>

namespace framerec {

using Log = std::vector<std::string>;

// Joins the left, top, right and bottom edges with single spaces, so a rect from (0, 0) to (64,
// 48) becomes "0 0 64 48".
inline std::string rectText(const zorvik::core::recti& r) {
    return std::to_string(r.UpperLeftCorner.X) + " " + std::to_string(r.UpperLeftCorner.Y) + " " +
           std::to_string(r.LowerRightCorner.X) + " " + std::to_string(r.LowerRightCorner.Y);
}

// Overrides that forward to CNullDriver write their entry first, so anything logged during the
// base call comes after it. clearBuffers and setViewport stop at the log and never reach the base
// class.
class RecordingDriver : public zorvik::video::CNullDriver {
public:
    // The log is kept by reference and must outlive the driver. Handing the same one to the other
    // recorders gives a single order across them all.
    RecordingDriver(Log& log, const zorvik::core::dimension2di& size) : CNullDriver(nullptr, size), m_log(log) {}

    bool beginScene() override {
        m_log.push_back("begin");
        return CNullDriver::beginScene();
    }
    bool endScene() override {
        m_log.push_back("end");
        return CNullDriver::endScene();
    }
    void setOption(zorvik::u32 bits, bool on) override {
        // Only switching batching on leaves an entry; switching it off, or setting other options,
        // just passes through. The test is for equality, so a call combining EDO_BATCHING with
        // further bits is not logged either.
        if (bits == zorvik::video::EDO_BATCHING && on) m_log.push_back("batching on");
        CNullDriver::setOption(bits, on);
    }
    bool flushBatch() override {
        m_log.push_back("flush");
        return CNullDriver::flushBatch();
    }
    void clearBuffers(zorvik::u32 mask) override { m_log.push_back("clear " + std::to_string(mask)); }
    // The word "target" keeps this entry apart from the plain "viewport" that RecordingScene
    // writes for a camera.
    void setViewport(const zorvik::core::recti& r) override { m_log.push_back("target viewport " + rectText(r)); }
    void pushRenderTarget(const boost::intrusive_ptr<zorvik::video::IRenderTarget>& target) override {
        m_log.push_back("push");
        CNullDriver::pushRenderTarget(target);
    }
    boost::intrusive_ptr<zorvik::video::IRenderTarget> popRenderTarget() override {
        m_log.push_back("pop");
        return CNullDriver::popRenderTarget();
    }

private:
    Log& m_log;
};

class RecordingEffects : public FramePostEffects {
public:
    explicit RecordingEffects(Log& log) : m_log(log) {}
    void Update() override { m_log.push_back("fx update"); }
    void Render() override { m_log.push_back("fx render"); }
    int32_t GetCurrentEffect() override { return current; }
    // Logs the request but leaves current alone, so GetCurrentEffect still answers 3 after a
    // select of 0 unless the test changes the field itself.
    void SelectEffect(int32_t effect) override { m_log.push_back("fx select " + std::to_string(effect)); }
    void ScreenResized() override { m_log.push_back("fx screen resized"); }

    int32_t current = 3;

private:
    Log& m_log;
};

// A scene of four camera slots and some race cars with their view-fade flags.
class RecordingScene : public FrameScene {
public:
    explicit RecordingScene(Log& log) : m_log(log) {}

    int32_t GetActiveCameraIndex() override { return active; }
    // The index is stored unchecked and later picks an element of viewports, so it must be 0 to 4.
    void SetActiveCamera(int32_t index) override {
        active = index;
        m_log.push_back("camera " + std::to_string(index));
    }
    bool GetActiveViewport(zorvik::core::recti& out) override {
        out = viewports[active];
        return true;
    }
    // Writes the active camera's own slot, so GetActiveViewport reads the new rect back until
    // another camera is made active.
    void SetActiveViewport(const zorvik::core::recti& viewport) override {
        viewports[active] = viewport;
        m_log.push_back("viewport " + rectText(viewport));
    }
    void UpdateAspectRatios() override { m_log.push_back("aspect"); }
    bool IsPauseLookOn() override { return pauseLook; }
    void SetOverlayVisible(bool visible) override { m_log.push_back(visible ? "overlay on" : "overlay off"); }
    void StopColorFade() override { m_log.push_back("scene fade stop"); }
    // View, a, b and the three colours follow in decimal: view 1, a 0, b 500 and colours 7, 8, 9
    // give "fade start 1 0 500 7 8 9". The pointer must lead to at least three values.
    void StartViewFade(int32_t view, int32_t a, int32_t b, const uint32_t colours[3]) override {
        m_log.push_back("fade start " + std::to_string(view) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(colours[0]) + " " + std::to_string(colours[1]) + " " +
                        std::to_string(colours[2]));
    }
    void AdvanceViewFade(int32_t view, int32_t dtMs) override {
        m_log.push_back("fade advance " + std::to_string(view) + " " + std::to_string(dtMs));
    }
    void UpdateViewFade(int32_t view) override { m_log.push_back("fade update " + std::to_string(view)); }
    void RestoreViewFade(int32_t view) override { m_log.push_back("fade restore " + std::to_string(view)); }
    void StopViewFade(int32_t view) override { m_log.push_back("fade stop " + std::to_string(view)); }
    int32_t GetRaceCarCount() override { return cars; }
    // Each car has its own byte in carStorage, so different indices give different pointers. With
    // 3 cars, index 2 is valid, while 3 and -1 give null.
    RaceCar* GetRaceCar(int32_t index) override {
        // Stand-in identities: only compared, never used.
        return index >= 0 && index < cars ? reinterpret_cast<RaceCar*>(&carStorage[index]) : nullptr;
    }
    void SetMinReflection(int32_t car, bool on) override {
        m_log.push_back("min reflection " + std::to_string(car) + (on ? " on" : " off"));
    }
    // For a car out of range both outputs keep what the caller had in them; only the false result
    // tells.
    bool GetViewFade(int32_t car, bool& requested, bool& running) override {
        if (car < 0 || car >= cars) return false;
        requested = fadeRequested[car];
        running = fadeRunning[car];
        return true;
    }
    // Leaves no log entry; the change shows in the next GetViewFade or in fadeRunning itself.
    void SetViewFadeRunning(int32_t car, bool on) override { fadeRunning[car] = on; }

    int32_t active = 0;
    zorvik::core::recti viewports[5];
    bool pauseLook = false;
    // A test may change this, up to 6, the length of the flag and storage arrays below.
    int32_t cars = 3;
    bool fadeRequested[6] = {};
    bool fadeRunning[6] = {};
    char carStorage[6] = {};

private:
    Log& m_log;
};

// Enter, Exit and Update are silent, so moving these states on and off the stack adds nothing to
// the log.
class RecordingState : public BaseState {
public:
    // Only the pointer to the name is kept, so the text must live as long as the state; a string
    // literal does.
    RecordingState(const char* name, Log& log) : m_name(name), m_log(log) {}
    const char* GetName() override { return m_name; }
    void Enter() override {}
    void Exit(bool) override {}
    void Update(int) override {}
    void UpdateScene(int dtMs) override {
        // sEffectsAdvance is read at the moment of the call: 16 ms while it is false gives "update
        // scene 16 effects held".
        m_log.push_back("update scene " + std::to_string(dtMs) + (sEffectsAdvance ? "" : " effects held"));
    }
    void Render() override { m_log.push_back("top render"); }

private:
    const char* m_name;
    Log& m_log;
};

// Puts states into game-state slots (the tables must exist) and gives the slots back.
class SlotSwap {
public:
    // The old pointer is saved before it is overwritten. The swap does not own the new state,
    // which the caller must keep alive until restore.
    void put(int slot, BaseState* state) {
        m_saved.push_back({slot, sGameStates[slot].state});
        sGameStates[slot].state = state;
    }
    // The stack lets go of the states first.
    void restore() {
        if (StateStack* stack = StateStack::FindInstance()) stack->PopAll();
        // Going backwards matters when one slot was filled twice: put A then B saves the original,
        // then A, and the original must be written last. Forwards, the slot would end up holding
        // A.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) sGameStates[it->slot].state = it->state;
        // With the list empty, a second restore changes no slot and the object can be used again.
        m_saved.clear();
    }

private:
    struct Saved {
        int slot;
        BaseState* state;
    };
    std::vector<Saved> m_saved;
};

// Makes the state id current on the stack.
inline void enterState(int id) {
    StateStack* stack = StateStack::ManageInstance();
    stack->RequestChange(id, false);
    // The request alone comes first; this one Update lets the stack act on it before the caller
    // goes on.
    stack->Update();
}

} // namespace framerec
