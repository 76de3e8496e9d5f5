// Word wrapping of a label: setText of a 10 KB text (words of 1 to 9 letters) in a label 300
// pixels wide with the built-in font, against measuring the same text once with getDimension.
#include "GUIBenchSupport.h"

#include "gui/CGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIStaticText.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zorvik;
using namespace zorvik::gui;
using benchsupport::CGUIBenchDevice;

namespace {

// 10 KB with a hyphen now and then.
std::wstring text10k() { return benchsupport::wordText(10240, true); }

void BM_WrapOnSetText10KB(benchmark::State& state) {
    CGUIBenchDevice* device = new CGUIBenchDevice();
    IGUIEnvironment* env = device->getGUIEnvironment();
    IGUIStaticText* label = env->addStaticText(L"", core::recti(0, 0, 300, 700), false, true);
    const std::wstring text = text10k();
    for (auto _ : state) label->setText(text.c_str());
    state.counters["lines"] = label->getTextHeight() / (env->getSkin()->getFont()->getDimension(L"A").Height);
    device->drop();
}

void BM_MeasureOnce10KB(benchmark::State& state) {
    CGUIBenchDevice* device = new CGUIBenchDevice();
    IGUIFont* font = device->getGUIEnvironment()->getSkin()->getFont();
    const std::wstring text = text10k();
    for (auto _ : state) benchmark::DoNotOptimize(font->getDimension(text.c_str()));
    device->drop();
}

} // namespace

BENCHMARK(BM_WrapOnSetText10KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureOnce10KB)->Unit(benchmark::kMicrosecond);
