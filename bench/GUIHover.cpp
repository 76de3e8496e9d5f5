// The GUI environment's input cost against its drawing cost on one tree of 2,000 elements, eight
// levels deep (250 nested chains in a grid on a 1000 x 480 screen): 1,000 pointer moves, each
// hit-testing the tree and updating the hovered element, against one drawAll of the same tree,
// each element drawing a raised button pane through the skin and the device's 2D renderer on
// the null driver.
#include "IDevice.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "video/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

constexpr s32 ScreenWidth = 1000;
constexpr s32 ScreenHeight = 480;
constexpr s32 Columns = 25;
constexpr s32 Rows = 10;
constexpr s32 Depth = 8;

class CPaneElement : public IGUIElement {
public:
    CPaneElement(IGUIEnvironment* env, IGUIElement* parent, const core::recti& r)
        : IGUIElement(EGUIET_ELEMENT, env, parent, -1, r) {}
    void draw() override {
        if (!isVisible()) return;
        if (IGUISkin* skin = Environment->getSkin()) skin->draw3DButtonPaneStandard(this, AbsoluteRect, &ClipRect);
        IGUIElement::draw();
    }
};

// A device on the null driver with its 2D renderer and GUI environment.
class CBenchDevice : public IDevice {
public:
    CBenchDevice() : IDevice(SDeviceCreationParameters()) {
        setVideoDriver(new video::CNullDriver(this, core::dimension2di(ScreenWidth, ScreenHeight)));
        createGuiAndScene();
    }
    void yieldThread() override {}
    void sleepFor(u32, bool) override {}
    void setWindowTitle(const wchar_t*) override {}
    bool queryWindowActive() const override { return true; }
    bool queryWindowFocused() const override { return true; }
    bool queryWindowMinimized() const override { return false; }
    void requestClose() override {}
    void setWindowResizable(bool) override {}
    bool stepPlatform() override { return true; }
};

struct SBenchTree {
    SBenchTree() : Device(new CBenchDevice()) {
        IGUIEnvironment* env = Device->getGUIEnvironment();
        const s32 w = ScreenWidth / Columns, h = ScreenHeight / Rows;
        for (s32 row = 0; row < Rows; ++row)
            for (s32 column = 0; column < Columns; ++column) {
                IGUIElement* parent = env->getRootGUIElement();
                core::recti r(column * w, row * h, column * w + w - 1, row * h + h - 1);
                for (s32 level = 0; level < Depth; ++level) {
                    auto* e = new CPaneElement(env, parent, r);
                    e->drop();
                    parent = e;
                    r = core::recti(2, 2, r.getWidth() - 2, r.getHeight() - 2);
                    ++Count;
                }
            }
        env->drawAll();
    }
    ~SBenchTree() { Device->drop(); }
    IGUIEnvironment* env() const { return Device->getGUIEnvironment(); }

    CBenchDevice* Device;
    int Count = 0;
};

SBenchTree& tree() {
    static SBenchTree t;
    return t;
}

void GUIHoverMoves(benchmark::State& state) {
    IGUIEnvironment* env = tree().env();
    std::mt19937 random(17);
    std::vector<SEvent> moves(1000);
    for (SEvent& e : moves) {
        e.EventType = EET_MOUSE_INPUT_EVENT;
        e.MouseInput = {static_cast<s32>(random() % ScreenWidth), static_cast<s32>(random() % ScreenHeight), 0.f,
                        EMIE_MOUSE_MOVED};
    }
    for (auto _ : state)
        for (const SEvent& e : moves) benchmark::DoNotOptimize(env->postEventFromUser(e));
    state.counters["elements"] = tree().Count;
    state.counters["moves"] = static_cast<double>(moves.size());
}
BENCHMARK(GUIHoverMoves)->Unit(benchmark::kMicrosecond);

void GUIDrawAll(benchmark::State& state) {
    IGUIEnvironment* env = tree().env();
    for (auto _ : state) env->drawAll();
    state.counters["elements"] = tree().Count;
}
BENCHMARK(GUIDrawAll)->Unit(benchmark::kMicrosecond);

} // namespace
