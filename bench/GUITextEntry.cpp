// Edit box and list box costs with the built-in font on the null driver: typing one character at
// the end of a 10,000-character word-wrapped text (the lines are broken again per keystroke)
// against breaking the same text once; drawing a list of 10,000 items against ones of 20 (all
// rows inside, no scroll bar) and 40 (a scroll bar and as many rows as the long list): only the
// rows inside the list may cost.
#include "GUIBenchSupport.h"

#include "gui/CGUIEditBox.h"
#include "gui/CGUIEnvironment.h"
#include "gui/IGUIListBox.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zorvik;
using namespace zorvik::gui;
using benchsupport::CGUIBenchDevice;

namespace {

std::wstring text10k() { return benchsupport::wordText(10000, false); }

SEvent typed(wchar_t c) {
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput = {static_cast<u32>(c), KEY_KEY_X, true, false, false};
    return e;
}

SEvent key(u32 code, bool control = false) {
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput = {0, code, true, false, control};
    return e;
}

void BM_EditBoxTypeAtEndOf10K(benchmark::State& state) {
    CGUIBenchDevice* device = new CGUIBenchDevice();
    IGUIEditBox* box = device->getGUIEnvironment()->addEditBox(L"", core::recti(0, 0, 300, 700));
    box->setWordWrap(true);
    const std::wstring text = text10k();
    box->setText(text.c_str());
    box->OnEvent(key(KEY_END, true));
    int typedSince = 0;
    for (auto _ : state) {
        box->OnEvent(typed(L'x'));
        if (++typedSince == 100) {
            state.PauseTiming();
            box->setText(text.c_str());
            box->OnEvent(key(KEY_END, true));
            typedSince = 0;
            state.ResumeTiming();
        }
    }
    state.counters["lines"] =
        static_cast<double>(static_cast<CGUIEditBox*>(box)->getBrokenText().size());
    device->drop();
}

void BM_EditBoxBreakOnce10K(benchmark::State& state) {
    CGUIBenchDevice* device = new CGUIBenchDevice();
    IGUIEditBox* box = device->getGUIEnvironment()->addEditBox(L"", core::recti(0, 0, 300, 700));
    const std::wstring text = text10k();
    box->setText(text.c_str());
    for (auto _ : state) box->setWordWrap(true);
    device->drop();
}

void BM_ListBoxDraw(benchmark::State& state) {
    CGUIBenchDevice* device = new CGUIBenchDevice();
    IGUIListBox* list = device->getGUIEnvironment()->addListBox(core::recti(0, 0, 200, 300), nullptr, -1, true);
    const int items = static_cast<int>(state.range(0));
    // Texts of one length, so each drawn row costs the same.
    for (int i = 0; i < items; ++i) {
        std::wstring number = std::to_wstring(i);
        list->addItem((L"item " + std::wstring(5 - number.size(), L'0') + number).c_str());
    }
    list->setSelected(items / 2);
    for (auto _ : state) list->draw();
    device->drop();
}

} // namespace

BENCHMARK(BM_EditBoxTypeAtEndOf10K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditBoxBreakOnce10K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListBoxDraw)->Arg(20)->Arg(40)->Arg(10000)->Unit(benchmark::kMicrosecond);
