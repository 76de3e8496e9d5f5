// The table element with 100 and with 10,000 rows of three columns on the null driver: ordering
// every row by a column (ascending, then descending, so each run orders a table not yet in that
// order), and one draw of the table scrolled to its middle, which must cost the same for both
// sizes since only the rows on screen are drawn.
#include "GUIBenchSupport.h"

#include "gui/CGUIEnvironment.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUITable.h"
#include "video/IVideoDriver.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace zorvik;
using namespace zorvik::gui;
using benchsupport::CGUIBenchDevice;

namespace {

struct STableBench {
    explicit STableBench(u32 rows) : Device(new CGUIBenchDevice(core::dimension2di(640, 480))) {
        IGUIEnvironment* env = Device->getGUIEnvironment();
        Table = env->addTable(core::recti(10, 10, 630, 470), nullptr, -1, true);
        for (const wchar_t* caption : {L"Driver", L"Car", L"Time"}) Table->addColumn(caption);
        std::mt19937 random(5);
        for (u32 r = 0; r < rows; ++r) {
            Table->addRow(r);
            Table->setCellText(r, 0, (L"driver " + std::to_wstring(random() % 5000)).c_str());
            Table->setCellText(r, 1, (L"car " + std::to_wstring(random() % 40)).c_str());
            Table->setCellText(r, 2, std::to_wstring(60000 + random() % 100000).c_str());
        }
        IGUIScrollBar* bar = nullptr;
        for (IGUIElement* child : Table->getChildren())
            if (child->getType() == EGUIET_SCROLL_BAR && child->isVisible()) bar = static_cast<IGUIScrollBar*>(child);
        if (bar) bar->setPos(bar->getMax() / 2);
    }
    ~STableBench() { Device->drop(); }

    CGUIBenchDevice* Device;
    IGUITable* Table;
};

void GUITableOrder(benchmark::State& state) {
    STableBench bench(static_cast<u32>(state.range(0)));
    s32 mode = 1;
    for (auto _ : state) {
        bench.Table->orderRows(0, mode);
        mode = 3 - mode;
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(GUITableOrder)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void GUITableDraw(benchmark::State& state) {
    STableBench bench(static_cast<u32>(state.range(0)));
    video::IVideoDriver* driver = bench.Device->getVideoDriver();
    for (auto _ : state) {
        driver->begin2D();
        bench.Table->draw();
        driver->end2D();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(GUITableDraw)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
