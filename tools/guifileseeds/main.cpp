// Writes GUI files as the environment saves them: a whole GUI of every widget type with the
// skin, a window's subtree alone and a GUI without a skin; then broken variants (each file cut
// at several points) and hand-made ones (unknown types and tags, empty tags, a nesting far
// deeper than the loader's limit, a skin of an unknown type, absurd attributes):
// guifileseeds <corpus dir>
#include "AttributeSeeds.h"
#include "CMemoryWriteFile.h"
#include "gui/CGUIComboBox.h"
#include "gui/CGUIContextMenu.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUISpinBox.h"
#include "gui/CGUIWindow.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIMeshViewer.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"
#include "gui/IGUIToolBar.h"

#include <boost/intrusive_ptr.hpp>
#include <filesystem>
#include <fstream>
#include <string>

using namespace zorvik;
using namespace zorvik::gui;

namespace {

const char* const kHandMade[] = {
    // A type nobody makes, with children that then go to the root, and an unknown tag.
    "<element type=\"gadget\"><attributes><int name=\"Id\" value=\"1\"/></attributes>"
    "<element type=\"button\"><attributes><string name=\"Name\" value=\"orphan\"/></attributes></element>"
    "<widget><element type=\"checkBox\"/></widget></element>",
    // Empty tags: an element without content and an empty attribute block.
    "<element type=\"button\"/><element type=\"window\"><attributes/><element type=\"listBox\"/></element>",
    // A skin of an unknown type and sizes at the integer ends, inside a nested root block.
    "<zorvik_gui><attributes><enum name=\"Skin\" value=\"chrome\"/><int name=\"ScrollBarSize\" value=\"-2147483648\"/>"
    "<int name=\"MenuHeight\" value=\"2147483647\"/></attributes><zorvik_gui><element type=\"toolBar\">"
    "<element type=\"button\"/></element></zorvik_gui></zorvik_gui>",
    // Absurd attributes of the widgets the loader makes.
    "<element type=\"table\"><attributes><int name=\"ColumnCount\" value=\"2147483647\"/>"
    "<int name=\"RowCount\" value=\"-1\"/></attributes></element><element type=\"tabControl\"><element type=\"tab\">"
    "<attributes><int name=\"TabNumber\" value=\"2147483647\"/></attributes></element></element>"
    "<element type=\"contextMenu\"><element type=\"contextMenu\"><attributes><int name=\"ParentItem\" value=\"7\"/>"
    "</attributes></element></element><element type=\"fileOpenDialog\"><element type=\"meshViewer\"/></element>",
    // Closing tags without openings and an unclosed element.
    "</element></zorvik_gui><element type=\"spinBox\"><attributes><int name=\"DecimalPlaces\" value=\"-9\"/>",
};

// Elements nested levels deep, each a tab.
std::string deepNesting(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<element type=\"tab\">";
    for (int i = 0; i < levels; ++i) text += "</element>";
    return text;
}

bool writeBytes(const std::string& bytes, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string saved(CGUIEnvironment* env, IGUIElement* start) {
    boost::intrusive_ptr<io::CMemoryWriteFile> file(new io::CMemoryWriteFile, false);
    env->saveGUI(file.get(), start);
    return std::string(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize()));
}

void buildEveryWidget(CGUIEnvironment* env) {
    env->addButton(core::recti(5, 5, 60, 25), nullptr, 1, L"Press", L"tip");
    env->addCheckBox(true, core::recti(5, 30, 90, 45), nullptr, 2, L"Check");
    CGUIComboBox* combo = env->addComboBox(core::recti(5, 50, 90, 65), nullptr, 3);
    combo->addItem(L"one");
    combo->addItem(L"two");
    combo->setSelected(1);
    env->addEditBox(L"typed", core::recti(5, 70, 90, 85), true, nullptr, 4)->setMaxChars(12);
    env->addInOutFader(nullptr, nullptr, 5);
    env->addImage(core::recti(100, 5, 140, 45), nullptr, 6, L"picture");
    IGUIListBox* list = env->addListBox(core::recti(100, 50, 160, 90), nullptr, 7, true);
    for (const wchar_t* item : {L"a", L"b", L"c"}) list->addItem(item);
    env->addMeshViewer(core::recti(170, 5, 230, 45), nullptr, 8, L"mesh");
    env->addScrollBar(true, core::recti(170, 50, 260, 65), nullptr, 9)->setMax(40);
    env->addSpinBox(L"2.5", core::recti(170, 70, 230, 85), nullptr, 10)->setDecimalPlaces(2);
    env->addStaticText(L"label", core::recti(240, 5, 300, 20), true, false, nullptr, 11, true);
    IGUITabControl* tabs = env->addTabControl(core::recti(240, 30, 400, 120), nullptr, true, false, 12);
    tabs->addTab(L"First");
    env->addButton(core::recti(2, 2, 40, 20), tabs->addTab(L"Second"), 13, L"In tab");
    IGUITable* table = env->addTable(core::recti(5, 130, 200, 200), nullptr, 14, true);
    table->addColumn(L"Name");
    table->addRow(0);
    table->setCellText(0, 0, L"cell");
    env->addToolBar(nullptr, 15)->addButton(16, L"T");
    CGUIWindow* window = env->addWindow(core::recti(210, 130, 400, 250), false, L"Window", nullptr, 17);
    env->addStaticText(L"inside", core::recti(10, 30, 100, 50), false, true, window, 18);
    env->addFileOpenDialog(L"Open", true, nullptr, 19);
    env->addColorSelectDialog(L"Colour", true, nullptr, 20);
    env->addMessageBox(L"Caption", L"Message", false, 3, nullptr, 21);
    CGUIContextMenu* menu = env->addMenu(nullptr, 22);
    menu->addItem(L"File", 1, true, true);
    menu->getSubMenu(0)->addItem(L"Quit", 2);
    CGUIContextMenu* context = env->addContextMenu(core::recti(300, 200, 360, 260), nullptr, 23);
    context->addItem(L"More", 4, true, true);
    context->getSubMenu(0)->addItem(L"Deeper", 5);
}

bool writeSeeds(const std::filesystem::path& dir) {
    bool ok = true;
    auto* env = new CGUIEnvironment(nullptr, nullptr, nullptr);
    buildEveryWidget(env);
    const std::string whole = saved(env, nullptr);
    IGUIElement* window = env->getElementFromId(17);
    const std::string subtree = saved(env, window);
    env->setSkin(nullptr);
    const std::string skinless = saved(env, nullptr);
    env->drop();

    ok = ok && writeBytes(whole, dir / "whole.xml") && writeBytes(subtree, dir / "window.xml") &&
         writeBytes(skinless, dir / "skinless.xml");
    // Each file cut at a few points (the writer's characters are 4 bytes: some cuts split one).
    for (size_t part = 1; part <= 3; ++part) {
        const size_t cut = whole.size() * part / 4 + part;
        ok = ok && writeBytes(whole.substr(0, cut), dir / ("whole_cut" + std::to_string(part) + ".xml"));
    }
    ok = ok && writeBytes(subtree.substr(0, subtree.size() / 2), dir / "window_cut.xml");
    ok = ok && writeBytes(deepNesting(3000), dir / "deep.xml");
    return ok && qxtools::writeTextSeeds(kHandMade, dir);
}

} // namespace

int main(int argc, char** argv) { return qxtools::runSeedTool(argc, argv, "guifileseeds", writeSeeds); }
