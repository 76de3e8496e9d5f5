// The interface of every menu and race page; each default does nothing.
#pragma once

namespace swfplayer {
class as_object;
}

class BaseState;
// The menu layer's mouse or drag event record.
struct MenuEvent;

class GamePage {
public:
    virtual bool NeedsReactivate() { return false; }
    // Right after the state's scene has loaded, when the page changed or re-activates.
    virtual void OnSceneLoaded() {}
    virtual void Activate() {}
    virtual void Update(int dtMs) { (void)dtMs; }
    virtual void UpdateScene(int dtMs) { (void)dtMs; }
    virtual void Render() {}
    virtual void OnFlashEvent(const char* name, swfplayer::as_object* arguments) {
        (void)name;
        (void)arguments;
    }
    // The state's Flash mouse-event record, forwarded by BaseState::OnFlashMouseEvent.
    virtual void OnFlashCall(const MenuEvent* event) { (void)event; }
    // Mouse events of the race's movies that the race state did not take.
    virtual void OnFlashMouseEvent(const MenuEvent* event) { (void)event; }
    virtual void OnTouch(int phase, int x, int y, int slot) {
        (void)phase;
        (void)x;
        (void)y;
        (void)slot;
    }
    // The race state's touch; no page overrides it.
    virtual void OnRaceTouch(int phase, int x, int y, BaseState* raceState) {
        (void)phase;
        (void)x;
        (void)y;
        (void)raceState;
    }
    virtual void OnKey(int action, int key) {
        (void)action;
        (void)key;
    }
    virtual void OnCameraEvent() {}
    virtual void Deactivate() {}

    // Pages may own members; the factory runs this before it frees the object.
    virtual ~GamePage() = default;
};
