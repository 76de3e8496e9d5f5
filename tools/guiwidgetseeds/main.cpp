// Writes the attribute blocks of a table (orderings, a line feed in a cell), a context menu
// with a separator and a sub-menu, that sub-menu, a menu bar, a tab control and its tabs, a
// window, a message box, a check box, a combo box and a spin box, plus hand-made variants with
// absurd counts, widths, paddings, tab numbers, selections, ranges and decimal places:
// guiwidgetseeds <corpus dir>
#include "AttributeSeeds.h"
#include "gui/CGUICheckBox.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUIMessageBox.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"

#include <filesystem>
#include <string>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

const char* const kHandMade[] = {
    // A table claiming more columns and rows than it holds, negative and huge sizes.
    "<attributes><int name=\"ColumnCount\" value=\"2147483647\"/><int name=\"RowCount\" value=\"2147483647\"/>"
    "<int name=\"CellWidthPadding\" value=\"-2147483648\"/><int name=\"CellHeightPadding\" value=\"2147483647\"/>"
    "<enum name=\"CurrentOrdering\" value=\"sideways\"/><int name=\"DrawFlags\" value=\"-1\"/>"
    "<bool name=\"Visible\" value=\"true\"/><bool name=\"Enabled\" value=\"true\"/>"
    "<rect name=\"Rect\" value=\"0, 0, 300, 200\"/></attributes>",
    // A menu of far too many items, a parent item out of range.
    "<attributes><int name=\"ItemCount\" value=\"2147483647\"/><int name=\"ParentItem\" value=\"-5\"/>"
    "<bool name=\"Visible\" value=\"true\"/><rect name=\"Rect\" value=\"10, 10, 20, 20\"/></attributes>",
    // A tab of an absurd number, a tab control with negative heights and an unknown alignment.
    "<attributes><int name=\"TabNumber\" value=\"2147483647\"/><int name=\"ActiveTab\" value=\"-2147483648\"/>"
    "<int name=\"TabHeight\" value=\"-40\"/><enum name=\"TabVerticalAlignment\" value=\"middle\"/>"
    "<bool name=\"Visible\" value=\"true\"/><rect name=\"Rect\" value=\"0, 0, 200, 100\"/></attributes>",
    // A combo box claiming far more entries than it holds, a selection out of range.
    "<attributes><int name=\"ItemCount\" value=\"2147483647\"/><int name=\"Selected\" value=\"-7\"/>"
    "<enum name=\"HTextAlign\" value=\"sideways\"/><stringw name=\"Item\x01" "0;Text\" value=\"x\"/>"
    "<bool name=\"Visible\" value=\"true\"/><rect name=\"Rect\" value=\"0, 0, 100, 20\"/></attributes>",
    // A spin box with its minimum above its maximum and absurd decimal places.
    "<attributes><float name=\"Min\" value=\"5\"/><float name=\"Max\" value=\"-5\"/>"
    "<float name=\"Step\" value=\"3e38\"/><int name=\"DecimalPlaces\" value=\"2147483647\"/>"
    "<stringw name=\"Caption\" value=\"1e39\"/><rect name=\"Rect\" value=\"0, 0, 100, 20\"/></attributes>",
    // A message box with every button, an empty message and a rectangle at the coordinate limits.
    "<attributes><bool name=\"OkayButton\" value=\"true\"/><bool name=\"CancelButton\" value=\"true\"/>"
    "<bool name=\"YesButton\" value=\"true\"/><bool name=\"NoButton\" value=\"true\"/>"
    "<stringw name=\"MessageText\" value=\"\"/>"
    "<rect name=\"Rect\" value=\"-2147483648, -2147483648, 2147483647, 2147483647\"/></attributes>",
    // One item and a rectangle as wide as the coordinate range: sub-menus placed beside their
    // items must not overflow.
    "<attributes><bool name=\"ItemCount\" value=\"true\"/>"
    "<rect name=\"Rect\" value=\"-1653051326, -2147483648, 2147483647, 2147483647\"/></attributes>",
};

bool writeSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    auto* env = new CGUIEnvironment(nullptr, nullptr, nullptr);
    auto write = [&](IGUIElement* e, const std::string& name) {
        ok = ok && qxtools::writeSerializedSeed([&](io::IAttributes* out) { e->serializeAttributes(out); },
                                                dir / (name + ".xml"));
    };

    IGUITable* table = env->addTable(core::recti(0, 0, 200, 120), nullptr, 30, true);
    table->addColumn(L"name");
    table->addColumn(L"score", 0);
    table->setColumnOrdering(0, EGCO_FLIP_ASCENDING_DESCENDING);
    table->setColumnOrdering(1, EGCO_CUSTOM);
    table->setColumnWidth(1, 90);
    for (u32 r = 0; r < 12; ++r) {
        table->addRow(r);
        table->setCellText(r, 0, std::to_wstring(r * 7 % 13).c_str(), video::SColor(r % 256, 0, 0, 255));
        table->setCellText(r, 1, r == 3 ? L"two\nlines" : L"cell");
    }
    table->setActiveColumn(0, true);
    write(table, "table");

    CGUIContextMenu* menu = env->addContextMenu(core::recti(5, 5, 50, 50), nullptr, 31);
    menu->addItem(L"open", 1, true, false, true);
    menu->addSeparator();
    menu->addItem(L"more", 2, false, true);
    menu->getSubMenu(2)->addItem(L"deep", 3);
    write(menu, "contextMenu");
    write(menu->getSubMenu(2), "subMenu");

    CGUIContextMenu* bar = env->addMenu(nullptr, 32);
    bar->addItem(L"File", 1, true, true);
    bar->addSeparator();
    bar->addItem(L"Help", 2);
    write(bar, "menu");

    IGUITabControl* tabs = env->addTabControl(core::recti(0, 0, 200, 100), nullptr, true, true, 33);
    for (const wchar_t* caption : {L"one", L"two", L"three"}) tabs->addTab(caption);
    tabs->setActiveTab(1);
    tabs->getTab(2)->setDrawBackground(true);
    tabs->setTabVerticalAlignment(EGUIA_LOWERRIGHT);
    write(tabs, "tabControl");
    for (s32 i = 0; i < 3; ++i) write(tabs->getTab(i), "tab" + std::to_string(i));

    CGUIWindow* window = env->addWindow(core::recti(0, 0, 300, 200), false, L"window", nullptr, 34);
    write(window, "window");
    auto* box = new CGUIMessageBox(env, L"caption", L"Are you sure?\nAll is lost.", EMBF_YES | EMBF_NO, window, 35,
                                   core::recti(0, 0, 200, 100));
    write(box, "messageBox");
    box->drop();
    CGUICheckBox* check = env->addCheckBox(true, core::recti(0, 0, 100, 20), nullptr, 36, L"check");
    write(check, "checkBox");
    CGUIComboBox* combo = env->addComboBox(core::recti(0, 0, 100, 20), nullptr, 37);
    for (const wchar_t* item : {L"red", L"green", L"blue"}) combo->addItem(item);
    combo->setSelected(2);
    combo->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    write(combo, "comboBox");
    CGUISpinBox* spin = env->addSpinBox(L"0.75", core::recti(0, 0, 100, 20), nullptr, 38);
    spin->setRange(0.f, 1.f);
    spin->setStepSize(0.5f);
    spin->setDecimalPlaces(2);
    write(spin, "spinBox");

    env->drop();
    return ok && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "guiwidgetseeds", writeSeeds); }
