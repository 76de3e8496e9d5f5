// Word wrapping of a label: setText of a 10 KB text (words of 1 to 9 letters) in a label 300
// pixels wide with the built-in font, against measuring the same text once with getDimension.
#include "IDevice.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIStaticText.h"
#include "video/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

class CBenchDevice : public IDevice {
public:
    CBenchDevice() : IDevice(SDeviceCreationParameters()) {
        setVideoDriver(new video::CNullDriver(this, core::dimension2di(1024, 768)));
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

// 10,240 characters: words of 1 to 9 letters between single spaces, a hyphen now and then.
std::wstring text10k() {
    std::wstring s;
    for (int i = 0; s.size() < 10240; ++i) {
        const int length = 1 + (i * 5) % 9;
        for (int c = 0; c < length; ++c) s.push_back(static_cast<wchar_t>(L'a' + (i + c) % 26));
        s.push_back(i % 11 == 10 ? L'-' : L' ');
    }
    s.resize(10240);
    return s;
}

void BM_WrapOnSetText10KB(benchmark::State& state) {
    CBenchDevice* device = new CBenchDevice();
    IGUIEnvironment* env = device->getGUIEnvironment();
    IGUIStaticText* label = env->addStaticText(L"", core::recti(0, 0, 300, 700), false, true);
    const std::wstring text = text10k();
    for (auto _ : state) label->setText(text.c_str());
    state.counters["lines"] = label->getTextHeight() / (env->getSkin()->getFont()->getDimension(L"A").Height);
    device->drop();
}

void BM_MeasureOnce10KB(benchmark::State& state) {
    CBenchDevice* device = new CBenchDevice();
    IGUIFont* font = device->getGUIEnvironment()->getSkin()->getFont();
    const std::wstring text = text10k();
    for (auto _ : state) benchmark::DoNotOptimize(font->getDimension(text.c_str()));
    device->drop();
}

} // namespace

BENCHMARK(BM_WrapOnSetText10KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureOnce10KB)->Unit(benchmark::kMicrosecond);
